/*
 * Implements Indexed color spaces: a base space plus a byte table of highestIndex + 1 entries,
 * each holding one byte per base component. parse checks the four-element array, parses the base
 * and reads the table from a stream or a string. baseColor scales a table byte into the base's
 * default decode range. mapColor rounds a color's first component to an index, and toGray, toRgb
 * and toCmyk then convert the resulting base color through the base space.
 */
#include "pdf/content/indexed_color_space.h"

#include <cmath>

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_object.h"
#include "pdf/object/pdf_stream.h"

IndexedColorSpace::IndexedColorSpace(std::unique_ptr<ColorSpace> base, int32_t highestIndex,
                                     std::vector<uint8_t> lookup)
    : base_(std::move(base)),
      baseComponents_(base_->componentCount()),
      highestIndex_(highestIndex),
      lookup_(std::move(lookup)) {
  for (int32_t i = 0; i < kMaxColorComponents; ++i) {
    baseLow_[i] = 0;
    baseRange_[i] = 1;
  }
  // These ranges scale table bytes in baseColor; with low 0 and range 1, byte 255 maps to 1.0.
  base_->defaultDecodeRanges(baseLow_, baseRange_, highestIndex_);
}

IndexedColorSpace::IndexedColorSpace(const IndexedColorSpace& other)
    : ColorSpace(other),
      base_(other.base_->clone()),
      baseComponents_(other.baseComponents_),
      highestIndex_(other.highestIndex_),
      lookup_(other.lookup_) {
  for (int32_t i = 0; i < kMaxColorComponents; ++i) {
    baseLow_[i] = other.baseLow_[i];
    baseRange_[i] = other.baseRange_[i];
  }
}

std::unique_ptr<ColorSpace> IndexedColorSpace::parse(const PdfArray& array, int32_t depth) {
  if (array.size() != 4) return nullptr;
  std::unique_ptr<ColorSpace> base = parseColorSpace(array.at(1), depth + 1);
  if (!base) return nullptr;
  PdfObject hival = array.at(2);
  if (!hival.isInt() || hival.getInt() < 0 || hival.getInt() > 255) return nullptr;
  int32_t highest = hival.getInt();
  int32_t components = base->componentCount();
  // The size is computed in size_t and is at most 256 times the base component count.
  size_t length = static_cast<size_t>(highest + 1) * static_cast<size_t>(components);
  std::vector<uint8_t> table(length, 0);
  PdfObject lookup = array.at(3);
  if (lookup.isStream()) {
    PdfStream* stream = lookup.getStream();
    stream->restart();
    stream->readBytes(table.data(), static_cast<int32_t>(length));
    stream->finish();
  } else if (lookup.isString()) {
    const ByteString& s = lookup.getString();
    // A string shorter than the table fails the parse, and any bytes past the table are ignored.
    if (static_cast<size_t>(s.length()) < length) return nullptr;
    for (size_t i = 0; i < length; ++i) table[i] = static_cast<uint8_t>(s.chars()[i]);
  } else {
    return nullptr;
  }
  return std::make_unique<IndexedColorSpace>(std::move(base), highest, std::move(table));
}

std::unique_ptr<ColorSpace> IndexedColorSpace::clone() const { return std::make_unique<IndexedColorSpace>(*this); }

void IndexedColorSpace::baseColor(int32_t index, ColorValue* out) const {
  if (index < 0) index = 0;
  // The clamp keeps lookup() inside the table for any index.
  if (index > highestIndex_) index = highestIndex_;
  for (int32_t i = 0; i < baseComponents_; ++i)
    out->c[i] = toFixed(lookup(index, i) / 255.0 * baseRange_[i] + baseLow_[i]);
}

ColorValue IndexedColorSpace::mapColor(const ColorValue& color) const {
  // Truncation of (index + 0.5); anything outside the table is clamped.
  double t = std::trunc(fromFixed(color.c[0]) + 0.5);
  int32_t index = t <= 0 ? 0 : t >= highestIndex_ ? highestIndex_ : static_cast<int32_t>(t);
  ColorValue base;
  baseColor(index, &base);
  return base;
}

int32_t IndexedColorSpace::toGray(const ColorValue& color) const { return base_->toGray(mapColor(color)); }
RgbColor IndexedColorSpace::toRgb(const ColorValue& color) const { return base_->toRgb(mapColor(color)); }
CmykColor IndexedColorSpace::toCmyk(const ColorValue& color) const { return base_->toCmyk(mapColor(color)); }

void IndexedColorSpace::defaultDecodeRanges(double* low, double* range, int32_t maxValue) const {
  low[0] = 0;
  // Image samples decode straight to indices, so with 8 bits a sample of 200 decodes to index 200.
  range[0] = maxValue;
}
