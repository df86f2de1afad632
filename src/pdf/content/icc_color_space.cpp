/*
 * Builds ICCBased color spaces from a [/ICCBased stream] array: the stream's dictionary supplies
 * the component count N, an optional Alternate space and an optional Range, while the profile
 * itself is kept only as an object reference. Each instance owns its alternate and hands every
 * gray, RGB and CMYK conversion to it, so the color that comes out depends on the alternate alone.
 * parse is the only path that checks the input; the public constructor takes its arguments as
 * given.
 */
#include "pdf/content/icc_color_space.h"

#include "pdf/content/calibrated_color_space.h"
#include "pdf/content/device_color_space.h"
#include "pdf/content/lab_color_space.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"

IccColorSpace::IccColorSpace(int32_t n, std::unique_ptr<ColorSpace> alternate, ObjectRef profile)
    : n_(n), alternate_(std::move(alternate)), profile_(profile) {}

// The alternate is cloned so each copy owns its own, and all four range slots are copied even when
// N is smaller.
IccColorSpace::IccColorSpace(const IccColorSpace& other)
    : ColorSpace(other), n_(other.n_), alternate_(other.alternate_->clone()), profile_(other.profile_) {
  for (int i = 0; i < 4; ++i) {
    rangeMin_[i] = other.rangeMin_[i];
    rangeMax_[i] = other.rangeMax_[i];
  }
}

std::unique_ptr<ColorSpace> IccColorSpace::parse(const PdfArray& array, int32_t depth) {
  PdfObject stream = array.at(1);
  if (!stream.isStream() || !stream.getStreamDict()) return nullptr;
  // {-1, -1} stays when the stream is given directly in the array instead of by reference.
  ObjectRef profile{-1, -1};
  if (array.atRaw(1).isRef()) profile = array.atRaw(1).getRef();
  const PdfDict& dict = *stream.getStreamDict();
  int32_t n;
  if (!dict.findInt("N", &n) || n < 1) return nullptr;
  // An N above kMaxColorComponents is capped rather than rejected, so later loops over n_ stay
  // within arrays sized by that constant.
  if (n > kMaxColorComponents) n = kMaxColorComponents;

  std::unique_ptr<ColorSpace> alternate;
  PdfObject altObj = dict.find("Alternate");
  if (!altObj.isNull()) alternate = parseColorSpace(altObj, depth + 1);
  // A missing or unparsable Alternate falls back to the device space matching N; N = 2, for
  // example, has no fallback and makes parse fail.
  if (!alternate) {
    if (n == 1) alternate = std::make_unique<GrayColorSpace>();
    else if (n == 3) alternate = std::make_unique<RgbColorSpace>();
    else if (n == 4) alternate = std::make_unique<CmykColorSpace>();
    else return nullptr;
  }
  auto space = std::make_unique<IccColorSpace>(n, std::move(alternate), profile);
  double range[2 * kMaxColorComponents];
  // Only the first four pairs are kept: N = 3 with Range [0 100 -128 127 -128 127] gives minimums
  // 0, -128, -128 and maximums 100, 127, 127.
  if (readNumberArray(dict.find("Range"), 2 * n, range)) {
    for (int32_t i = 0; i < n && i < 4; ++i) {
      space->rangeMin_[i] = range[2 * i];
      space->rangeMax_[i] = range[2 * i + 1];
    }
  }
  return space;
}

std::unique_ptr<ColorSpace> IccColorSpace::clone() const { return std::make_unique<IccColorSpace>(*this); }

void IccColorSpace::defaultColor(ColorValue* color) const {
  for (int32_t i = 0; i < n_; ++i) color->c[i] = toFixed(defaultInRange(rangeMin(i), rangeMax(i)));
}

// Every component is preset to 0..1 before the alternate writes its own defaults over these slots.
void IccColorSpace::defaultDecodeRanges(double* low, double* range, int32_t maxValue) const {
  for (int32_t i = 0; i < n_; ++i) {
    low[i] = 0;
    range[i] = 1;
  }
  alternate_->defaultDecodeRanges(low, range, maxValue);
}
