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

#include "config/cmap_table.h"
#include "config/code_to_unicode_map.h"
#include "pdf/content/pdf_font.h"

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
  // The Unicode values of the CIDs (the ToUnicode map, else the collection's
  // table); null when the font has none.
  const CodeToUnicodeMap* unicodeMap() const { return unicode_.get(); }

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

  SharedRef<CMapTable> cMap_;
  SharedRef<CodeToUnicodeMap> unicode_;
  ByteString collection_;
  double defaultWidth_ = 1.0;
  double defaultHeight_ = -1.0;
  double defaultOriginY_ = 0.88;
  std::vector<WidthRange> widths_;
  std::vector<VerticalRange> heights_;
  std::vector<uint16_t> cidToGid_;
};
