/*
 * Implements a DeviceN color space. parse accepts an array of 4 or 5 entries: names, an alternate
 * space parsed recursively with depth + 1, and a tint function. Each conversion runs the tint
 * function on the components and passes the result to the alternate space. Copies clone both the
 * alternate space and the function, so each instance owns its own.
 */
#include "pdf/content/device_n_color_space.h"

#include "pdf/content/separation_color_space.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_object.h"

DeviceNColorSpace::DeviceNColorSpace(std::vector<ByteString> names, std::unique_ptr<ColorSpace> alternate,
                                     std::unique_ptr<PdfFunction> tint)
    : names_(std::move(names)), alternate_(std::move(alternate)), tint_(std::move(tint)), paintsNothing_(true) {
  // paintsNothing_ stays true only when every name is "None"; any other name clears it. An empty
  // list leaves it true.
  for (const auto& n : names_)
    if (!(n == "None")) paintsNothing_ = false;
}

// The copy clones the alternate space and the tint function, so both must be present in other.
DeviceNColorSpace::DeviceNColorSpace(const DeviceNColorSpace& other)
    : ColorSpace(other),
      names_(other.names_),
      alternate_(other.alternate_->clone()),
      tint_(other.tint_->clone()),
      paintsNothing_(other.paintsNothing_) {}

std::unique_ptr<ColorSpace> DeviceNColorSpace::parse(const PdfArray& array, int32_t depth) {
  // The array must have 4 or 5 entries.
  if (array.size() != 4 && array.size() != 5) return nullptr;
  PdfObject namesObj = array.at(1);
  if (!namesObj.isArray()) return nullptr;
  const PdfArray& namesArray = *namesObj.getArray();
  std::vector<ByteString> names;
  // Names past kMaxColorComponents are ignored, but a non-name among the names read rejects the
  // space.
  for (int32_t i = 0; i < namesArray.size() && i < kMaxColorComponents; ++i) {
    PdfObject name = namesArray.at(i);
    if (!name.isName()) return nullptr;
    names.emplace_back(name.getName());
  }
  if (names.empty()) return nullptr;  // a space without components has no colors
  // depth + 1 passes the nesting level to parseColorSpace for the alternate space.
  std::unique_ptr<ColorSpace> alternate = parseColorSpace(array.at(2), depth + 1);
  if (!alternate) return nullptr;
  std::unique_ptr<PdfFunction> tint = parseFunction(array.at(3));
  if (!tint) return nullptr;
  return std::make_unique<DeviceNColorSpace>(std::move(names), std::move(alternate), std::move(tint));
}

std::unique_ptr<ColorSpace> DeviceNColorSpace::clone() const { return std::make_unique<DeviceNColorSpace>(*this); }

void DeviceNColorSpace::defaultColor(ColorValue* color) const {
  // Every component starts at full tint, kFixedOne, one for each name.
  for (size_t i = 0; i < names_.size(); ++i) color->c[i] = kFixedOne;
}

int32_t DeviceNColorSpace::toGray(const ColorValue& color) const {
  // The tint function maps the componentCount inputs to the alternate space's components, which
  // that space then converts.
  return alternate_->toGray(applyTintFunction(*tint_, color, componentCount()));
}
RgbColor DeviceNColorSpace::toRgb(const ColorValue& color) const {
  return alternate_->toRgb(applyTintFunction(*tint_, color, componentCount()));
}
CmykColor DeviceNColorSpace::toCmyk(const ColorValue& color) const {
  return alternate_->toCmyk(applyTintFunction(*tint_, color, componentCount()));
}
