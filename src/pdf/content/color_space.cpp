/*
 * Turns a color space name or array into a ColorSpace object by dispatching on the family name.
 * Families that hold other spaces receive a nesting depth, so definitions that refer to themselves
 * stop once limits::kMaxColorSpaceNesting is passed. The Pattern family is parsed here as well.
 */
#include "pdf/content/color_space.h"

#include "pdf/content/calibrated_color_space.h"
#include "pdf/content/device_color_space.h"
#include "pdf/content/device_n_color_space.h"
#include "pdf/content/icc_color_space.h"
#include "pdf/content/indexed_color_space.h"
#include "pdf/content/lab_color_space.h"
#include "pdf/content/pattern_color_space.h"
#include "pdf/content/separation_color_space.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_object.h"
#include "util/limits.h"

namespace {

// Accepts both the full device names and the abbreviations. Any other name gives null, so callers
// can go on to try the other families.
std::unique_ptr<ColorSpace> deviceSpace(const PdfObject& name) {
  if (name.isName("DeviceGray") || name.isName("G")) return std::make_unique<GrayColorSpace>();
  if (name.isName("DeviceRGB") || name.isName("RGB")) return std::make_unique<RgbColorSpace>();
  if (name.isName("DeviceCMYK") || name.isName("CMYK")) return std::make_unique<CmykColorSpace>();
  return nullptr;
}

}  // namespace

std::unique_ptr<ColorSpace> PatternColorSpace::parse(const PdfArray& array, int32_t depth) {
  // [/Pattern] has no underlying space. [/Pattern base] needs base to parse one level deeper, or
  // the whole pattern space fails.
  if (array.size() != 1 && array.size() != 2) return nullptr;
  std::unique_ptr<ColorSpace> under;
  if (array.size() == 2) {
    under = parseColorSpace(array.at(1), depth + 1);
    if (!under) return nullptr;
  }
  return std::make_unique<PatternColorSpace>(std::move(under));
}

std::unique_ptr<ColorSpace> parseColorSpace(const PdfObject& object) { return parseColorSpace(object, 0); }

std::unique_ptr<ColorSpace> parseColorSpace(const PdfObject& object, int32_t depth) {
  if (depth > limits::kMaxColorSpaceNesting) return nullptr;
  if (object.isName()) {
    // A bare name can only be Pattern (with no underlying space) or a device space. A name such as
    // CalRGB needs its array form and gives null here.
    if (object.isName("Pattern")) return std::make_unique<PatternColorSpace>(nullptr);
    return deviceSpace(object);
  }
  if (!object.isArray()) return nullptr;
  const PdfArray& array = *object.getArray();
  PdfObject family = array.at(0);
  if (!family.isName()) return nullptr;
  // An array headed by a device name gives that device space and ignores any further elements, so
  // [/DeviceRGB] works like /DeviceRGB.
  if (auto space = deviceSpace(family)) return space;
  if (family.isName("CalGray")) return CalibratedGrayColorSpace::parse(array);
  if (family.isName("CalRGB")) return CalibratedRgbColorSpace::parse(array);
  if (family.isName("Lab")) return LabColorSpace::parse(array);
  // Only the families that contain other spaces receive depth; the calibrated and Lab families are
  // given none.
  if (family.isName("ICCBased")) return IccColorSpace::parse(array, depth);
  if (family.isName("Indexed") || family.isName("I")) return IndexedColorSpace::parse(array, depth);
  if (family.isName("Separation")) return SeparationColorSpace::parse(array, depth);
  if (family.isName("DeviceN")) return DeviceNColorSpace::parse(array, depth);
  if (family.isName("Pattern")) return PatternColorSpace::parse(array, depth);
  return nullptr;
}
