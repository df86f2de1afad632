// FakeFont: a stand-in PdfFont for interpreter tests, built from the font
// dictionary: "Subtype" Type1, Type3, Type0 (two-byte codes) or anything
// else (TrueType); "Width" is every glyph's advance (default 0.5);
// "WMode" 1 makes a vertical font; Type 3 fonts take "FontMatrix",
// "CharProcs" (glyph names are the one-character code) and "Resources".
#pragma once

#include "pdf/content/font_dictionary.h"
#include "pdf/content/pdf_font.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"

// A PdfFont whose advances, writing mode and Type 3 glyph procedures come from a few dictionary
// keys, so interpreter tests can control them without a font program.
class FakeFont : public PdfFont {
public:
  FakeFont(const ByteString& tag, ObjectRef identity, const PdfDict& dict) : PdfFont(tag, identity) {
    // The inherited valid_ flag is always set: a constructed FakeFont always reports itself
    // usable, and only make() can refuse a dictionary.
    valid_ = true;
    PdfObject subtype = dict.find("Subtype");
    if (subtype.isName("Type1")) kind_ = FontKind::Type1;
    else if (subtype.isName("Type3")) kind_ = FontKind::Type3;
    else if (subtype.isName("Type0")) kind_ = FontKind::CidType0;
    else kind_ = FontKind::TrueType;
    PdfObject base = dict.find("BaseFont");
    if (base.isName()) {
      hasName_ = true;
      name_ = ByteString(base.getName());
    }
    dict.findNum("Width", &width_);
    int32_t wmode = 0;
    dict.findInt("WMode", &wmode);
    // Only a WMode of exactly 1 gives vertical writing; 0, 2 or an absent key all give horizontal.
    vertical_ = wmode == 1;
    PdfObject matrix = dict.find("FontMatrix");
    // At most six numbers are copied; a shorter array leaves the remaining fontMatrix_ entries
    // unchanged, and entries past the sixth are ignored.
    if (matrix.isArray())
      for (int32_t i = 0; i < 6 && i < matrix.getArray()->size(); ++i) matrix.getArray()->getNum(i, &fontMatrix_[i]);
    // Both are kept whatever their type; glyphProcedure and glyphResources check for a dictionary
    // only when asked.
    charProcs_ = dict.find("CharProcs");
    resources_ = dict.find("Resources");
  }

  static std::unique_ptr<PdfFont> make(ObjectResolver*, const ByteString& tag, ObjectRef identity,
                                       const PdfDict& dict) {
    // An "Invalid" entry holding any boolean, true or false, makes the factory return null, so
    // tests can reach the path where a font cannot be built.
    if (dict.find("Invalid").isBool()) return nullptr;
    return std::make_unique<FakeFont>(tag, identity, dict);
  }

  bool isComposite() const override { return kind_ == FontKind::CidType0; }
  int32_t writingMode() const override { return vertical_ ? 1 : 0; }

  int32_t decodeNextChar(const char* bytes, int32_t length, DecodedChar* out) const override {
    // Two-byte codes are read only by a composite font with at least two bytes left; a lone last
    // byte decodes as a one-byte code. Example: bytes 0x01 0x02 in a Type0 fake give code 0x0102
    // and return 2.
    int32_t n = isComposite() && length >= 2 ? 2 : 1;
    uint32_t code = static_cast<uint8_t>(bytes[0]);
    if (n == 2) code = code << 8 | static_cast<uint8_t>(bytes[1]);
    out->code = code;
    out->unicode[0] = code;
    out->unicodeCount = 1;
    // A vertical glyph moves down one unit, and its origin sits at half the advance width and 0.88
    // up; with width 0.5 that gives originX 0.25.
    if (vertical_) {
      out->dx = 0;
      out->dy = -1;
      out->originX = width_ / 2;
      out->originY = 0.88;
    } else {
      out->dx = width_;
      out->dy = 0;
    }
    return n;
  }

  // The code is cut to one char to form the key, so 0x41 looks up "A", and a two-byte code keeps
  // only its low byte.
  PdfObject glyphProcedure(uint32_t code) const override {
    if (!charProcs_.isDict()) return PdfObject::makeNull();
    char name[2] = {static_cast<char>(code), 0};
    return charProcs_.getDict()->find(name);
  }
  const PdfDict* glyphResources() const override { return resources_.isDict() ? resources_.getDict() : nullptr; }

private:
  double width_ = 0.5;
  bool vertical_ = false;
  PdfObject charProcs_;
  PdfObject resources_;
};
