// SimpleFont: a font whose strings are one byte per character (Type 1,
// Type 1C, Type 3, TrueType and their OpenType forms, and fonts of unknown
// subtype). It holds a 256-entry encoding of glyph names, the Unicode values
// and the widths of the 256 codes, and for Type 3 fonts the glyph procedures
// and their resources.
//
// Construction never fails (malformed entries fall back to defaults); the
// font is always valid.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "config/code_to_unicode_map.h"
#include "pdf/content/pdf_font.h"

class TrueTypeFile;
struct StandardFontMetrics;

class SimpleFont : public PdfFont {
public:
  SimpleFont(ObjectResolver* doc, const ByteString& tag, ObjectRef identity, FontKind kind, const PdfDict& dict);
  ~SimpleFont() override;

  bool isComposite() const override { return false; }
  int32_t decodeNextChar(const char* bytes, int32_t length, DecodedChar* out) const override;
  PdfObject glyphProcedure(uint32_t code) const override;
  const PdfDict* glyphResources() const override;

  // The glyph name of code; null when the encoding names none.
  const char* glyphName(int32_t code) const {
    return encoding_[static_cast<size_t>(code & 255)].empty() ? nullptr : encoding_[static_cast<size_t>(code & 255)].c_str();
  }
  // The encoding as 256 strings ("" where none), as the font engine takes it.
  std::vector<std::string> encodingNames() const { return {encoding_.begin(), encoding_.end()}; }
  const double* widths() const { return widths_; }
  bool hasEncoding() const { return hasEncoding_; }
  bool usesMacRoman() const { return usesMacRoman_; }
  const StandardFontMetrics* standardMetrics() const { return standard_; }
  const CodeToUnicodeMap* unicodeMap() const { return unicode_.get(); }

  // The glyph index of each code in a TrueType program, from its cmap
  // tables and glyph names.
  std::vector<int> trueTypeCodeToGlyph(const TrueTypeFile& file) const;

private:
  void readEncoding(ObjectResolver* doc, const PdfDict& dict);
  void readUnicode(const PdfDict& dict);
  void readWidths(const PdfDict& dict);

  std::array<std::string, 256> encoding_;
  bool hasEncoding_ = false;
  bool usesMacRoman_ = false;
  SharedRef<CodeToUnicodeMap> unicode_;
  double widths_[256];
  const StandardFontMetrics* standard_ = nullptr;
  PdfObject charProcs_;
  PdfObject resources_;
};
