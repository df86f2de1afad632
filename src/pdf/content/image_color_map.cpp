/*
 * Converts unpacked image samples to gray, RGB or CMYK through tables that hold one fixed-point
 * value for each possible sample value. The constructor first settles the decode ranges (the
 * space's defaults or a decode array) and then fills tables_. For Indexed and Separation spaces
 * the single sample indexes tables that hold a color in the secondary space; for other spaces each
 * component has its own table of decoded values. pixelToColor only looks values up. The three
 * pixelTo* methods return fixed fallbacks while the map is invalid and otherwise convert through
 * the secondary space when one is set, else through the image's space.
 */
#include "pdf/content/image_color_map.h"

#include <algorithm>

#include "pdf/content/indexed_color_space.h"
#include "pdf/content/separation_color_space.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_object.h"

ImageColorMap::ImageColorMap(int32_t bits, const PdfObject* decode, std::unique_ptr<ColorSpace> space)
    : space_(std::move(space)), bits_(bits) {
  if (!space_ || bits < 1 || bits > 16) return;
  // Deeper samples arrive reduced to their top 8 bits (SampleReader).
  const int32_t max = (1 << std::min(bits, 8)) - 1;
  tableSize_ = max + 1;

  if (!decode || decode->isNull() || decode->isNone()) {
    components_ = space_->componentCount();
    for (int32_t i = 0; i < kMaxColorComponents; ++i) {
      decodeLow_[i] = 0;
      decodeRange_[i] = 1;
    }
    // The space may replace the 0..1 presets; Indexed sets low 0 and range max, so samples decode
    // to palette indices.
    space_->defaultDecodeRanges(decodeLow_, decodeRange_, max);
  } else if (decode->isArray()) {
    const PdfArray& array = *decode->getArray();
    // An odd-length array drops its last number, and a count that differs from the space's leaves
    // the map invalid.
    components_ = array.size() / 2;
    if (components_ != space_->componentCount() || components_ > kMaxColorComponents) return;
    for (int32_t i = 0; i < components_; ++i) {
      double d0, d1;
      if (!array.getNum(2 * i, &d0) || !array.getNum(2 * i + 1, &d1)) return;
      decodeLow_[i] = d0;
      // A reversed pair such as [1 0] gives range -1, which inverts the samples.
      decodeRange_[i] = d1 - d0;
    }
  } else {
    return;
  }

  if (space_->kind() == ColorSpaceKind::Indexed) {
    const auto* indexed = static_cast<const IndexedColorSpace*>(space_.get());
    secondary_ = indexed->base();
    secondaryComponents_ = secondary_->componentCount();
    tables_.assign(static_cast<size_t>(secondaryComponents_) * static_cast<size_t>(tableSize_), 0);
    for (int32_t i = 0; i <= max; ++i) {
      // Adding 0.5 before truncation rounds to the nearest index: with 8 bits and the default
      // decode, i = 37 gives 37.5 and so index 37; the result is clamped to 0..highestIndex.
      double x = decodeLow_[0] + i * decodeRange_[0] / max + 0.5;
      int32_t j = x <= 0 ? 0 : x >= indexed->highestIndex() ? indexed->highestIndex() : static_cast<int32_t>(x);
      ColorValue base;
      indexed->baseColor(j, &base);
      for (int32_t k = 0; k < secondaryComponents_; ++k) tables_[static_cast<size_t>(k * tableSize_ + i)] = base.c[k];
    }
  } else if (space_->kind() == ColorSpaceKind::Separation) {
    const auto* separation = static_cast<const SeparationColorSpace*>(space_.get());
    secondary_ = separation->alternate();
    secondaryComponents_ = secondary_->componentCount();
    tables_.assign(static_cast<size_t>(secondaryComponents_) * static_cast<size_t>(tableSize_), 0);
    for (int32_t i = 0; i <= max; ++i) {
      double in[kMaxFunctionValues] = {};
      double out[kMaxFunctionValues] = {};
      // The tint function runs once per possible sample value here instead of once per pixel; only
      // its first secondaryComponents_ outputs are stored.
      in[0] = decodeLow_[0] + i * decodeRange_[0] / max;
      separation->tintFunction()->evaluate(in, out);
      for (int32_t k = 0; k < secondaryComponents_; ++k)
        tables_[static_cast<size_t>(k * tableSize_ + i)] = toFixed(out[k]);
    }
  } else {
    tables_.assign(static_cast<size_t>(components_) * static_cast<size_t>(tableSize_), 0);
    for (int32_t k = 0; k < components_; ++k)
      for (int32_t i = 0; i <= max; ++i)
        tables_[static_cast<size_t>(k * tableSize_ + i)] = toFixed(decodeLow_[k] + i * decodeRange_[k] / max);
  }
  valid_ = true;
}

ImageColorMap::ImageColorMap(const ImageColorMap& other)
    : valid_(other.valid_),
      space_(other.space_ ? other.space_->clone() : nullptr),
      bits_(other.bits_),
      components_(other.components_),
      secondaryComponents_(other.secondaryComponents_),
      tableSize_(other.tableSize_),
      tables_(other.tables_) {
  // The copy's secondary_ is taken again from its own cloned space, because other's pointer points
  // into the space that other owns.
  if (other.secondary_ && space_) {
    if (space_->kind() == ColorSpaceKind::Indexed)
      secondary_ = static_cast<const IndexedColorSpace*>(space_.get())->base();
    else if (space_->kind() == ColorSpaceKind::Separation)
      secondary_ = static_cast<const SeparationColorSpace*>(space_.get())->alternate();
  }
  std::copy(std::begin(other.decodeLow_), std::end(other.decodeLow_), decodeLow_);
  std::copy(std::begin(other.decodeRange_), std::end(other.decodeRange_), decodeRange_);
}

void ImageColorMap::pixelToColor(const uint8_t* samples, ColorValue* color) const {
  const int32_t max = tableSize_ - 1;
  if (secondary_) {
    // The clamp keeps lookups inside the table, so a 4-bit map given byte 200 reads entry 15.
    int32_t s = std::min<int32_t>(samples[0], max);
    for (int32_t k = 0; k < secondaryComponents_; ++k) color->c[k] = tables_[static_cast<size_t>(k * tableSize_ + s)];
  } else {
    for (int32_t k = 0; k < components_; ++k) {
      int32_t s = std::min<int32_t>(samples[k], max);
      color->c[k] = tables_[static_cast<size_t>(k * tableSize_ + s)];
    }
  }
}

int32_t ImageColorMap::pixelToGray(const uint8_t* samples) const {
  if (!valid_) return 0;
  ColorValue color;
  pixelToColor(samples, &color);
  // For Indexed and Separation images the looked-up color is already in the secondary space, so it
  // converts there and not through space_.
  return secondary_ ? secondary_->toGray(color) : space_->toGray(color);
}

RgbColor ImageColorMap::pixelToRgb(const uint8_t* samples) const {
  if (!valid_) return {0, 0, 0};
  ColorValue color;
  pixelToColor(samples, &color);
  return secondary_ ? secondary_->toRgb(color) : space_->toRgb(color);
}

CmykColor ImageColorMap::pixelToCmyk(const uint8_t* samples) const {
  // The invalid-map fallback is CMYK black: no cyan, magenta or yellow and full black.
  if (!valid_) return {0, 0, 0, kFixedOne};
  ColorValue color;
  pixelToColor(samples, &color);
  return secondary_ ? secondary_->toCmyk(color) : space_->toCmyk(color);
}
