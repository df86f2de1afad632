/*
 * Implements Separation colour spaces: the single tint component goes through the tint function to
 * a colour in the alternate space, which then does the gray, RGB and CMYK conversion.
 * applyTintFunction is the shared step that turns fixed-point components into reals, evaluates,
 * and turns the outputs back.
 */
#include "pdf/content/separation_color_space.h"

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_object.h"

ColorValue applyTintFunction(const PdfFunction& tint, const ColorValue& color, int32_t count) {
  // Zero-initialised, so inputs past count read 0 and any output the function does not write
  // converts as 0.
  double in[kMaxFunctionValues] = {};
  double out[kMaxFunctionValues] = {};
  for (int32_t i = 0; i < count; ++i) in[i] = fromFixed(color.c[i]);
  tint.evaluate(in, out);
  ColorValue result;
  for (int32_t i = 0; i < kMaxColorComponents; ++i) result.c[i] = toFixed(out[i]);
  return result;
}

SeparationColorSpace::SeparationColorSpace(ByteString name, std::unique_ptr<ColorSpace> alternate,
                                           std::unique_ptr<PdfFunction> tint)
    : name_(std::move(name)),
      alternate_(std::move(alternate)),
      tint_(std::move(tint)),
      paintsNothing_(name_ == "None") {}

SeparationColorSpace::SeparationColorSpace(const SeparationColorSpace& other)
    : ColorSpace(other),
      name_(other.name_),
      alternate_(other.alternate_->clone()),
      tint_(other.tint_->clone()),
      paintsNothing_(other.paintsNothing_) {}

std::unique_ptr<ColorSpace> SeparationColorSpace::parse(const PdfArray& array, int32_t depth) {
  // Exactly four elements: family name, colorant name, alternate space and tint function; the
  // family name is not checked here.
  if (array.size() != 4) return nullptr;
  PdfObject name = array.at(1);
  if (!name.isName()) return nullptr;
  // depth grows by one so nested alternates stay bounded.
  std::unique_ptr<ColorSpace> alternate = parseColorSpace(array.at(2), depth + 1);
  if (!alternate) return nullptr;
  // The tint is parsed with the one-argument overload, so its nesting count starts at 0.
  std::unique_ptr<PdfFunction> tint = parseFunction(array.at(3));
  if (!tint) return nullptr;
  return std::make_unique<SeparationColorSpace>(ByteString(name.getName()), std::move(alternate),
                                                std::move(tint));
}

std::unique_ptr<ColorSpace> SeparationColorSpace::clone() const {
  return std::make_unique<SeparationColorSpace>(*this);
}

ColorValue SeparationColorSpace::mapColor(const ColorValue& color) const {
  // A Separation colour has one component, the tint.
  return applyTintFunction(*tint_, color, 1);
}

int32_t SeparationColorSpace::toGray(const ColorValue& color) const { return alternate_->toGray(mapColor(color)); }
RgbColor SeparationColorSpace::toRgb(const ColorValue& color) const { return alternate_->toRgb(mapColor(color)); }
CmykColor SeparationColorSpace::toCmyk(const ColorValue& color) const {
  return alternate_->toCmyk(mapColor(color));
}
