// CompositeFont: a Type 0 font with one CID-keyed descendant (CIDFontType0
// or CIDFontType2). Its CMap turns string bytes into CIDs; it holds the CID
// widths ("W", "DW"), the vertical metrics ("W2", "DW2"), the Unicode values
// of its CIDs and, for TrueType descendants, the CID-to-glyph map.
//
// Construction leaves the font invalid when the descendant or the CMap is
// unusable; makeFont then builds a simple font from the same dictionary.
#pragma once

#include <memory>
#include <vector>

#include "pdf/content/pdf_font.h"

class FontCMap;
class FontUnicodeMap;

class CompositeFont : public PdfFont {
public:
  CompositeFont(ObjectResolver* doc, const ByteString& tag, ObjectRef identity, const PdfDict& dict);
  ~CompositeFont() override;

  bool isComposite() const override { return true; }
  int32_t writingMode() const override;
  int32_t decodeNextChar(const char* bytes, int32_t length, DecodedChar* out) const override;

  // The CIDToGIDMap (TrueType descendants); empty means identity.
  const std::vector<uint16_t>& cidToGlyph() const { return cidToGid_; }
  // Registry-Ordering of the descendant's CIDSystemInfo.
  const ByteString& collection() const { return collection_; }
  const FontUnicodeMap* unicodeMap() const { return unicode_.get(); }

  struct WidthRange {
    uint32_t first, last;
    double width;
  };
  struct VerticalRange {
    uint32_t first, last;
    double height, originX, originY;
  };

private:
  void readWidths(const PdfDict& desc);
  void readCidToGid(const PdfDict& desc);

  std::shared_ptr<const FontCMap> cMap_;
  std::shared_ptr<FontUnicodeMap> unicode_;
  ByteString collection_;
  double defaultWidth_ = 1.0;
  double defaultHeight_ = -1.0;
  double defaultOriginY_ = 0.88;
  std::vector<WidthRange> widths_;
  std::vector<VerticalRange> heights_;
  std::vector<uint16_t> cidToGid_;
};
