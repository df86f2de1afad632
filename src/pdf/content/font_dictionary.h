// FontDictionary: the fonts built from one "Font" resource dictionary, in
// entry order; entries that are not dictionaries or whose font cannot be
// built stay empty. Owns its fonts. Lookup by resource tag compares tags
// exactly and returns the first match.
#pragma once

#include <memory>
#include <vector>

#include "pdf/content/pdf_font.h"

class PdfDict;

class FontDictionary {
public:
  // The function that builds one font: makeFont, or a stand-in set with
  // setFontFactory (tests and tools that need fonts without font programs).
  using FontFactory = std::unique_ptr<PdfFont> (*)(ObjectResolver* doc, const ByteString& tag,
                                                   ObjectRef identity, const PdfDict& dict);

  // fontDictRef: the reference the "Font" dictionary was reached through, or
  // null when it is a direct object. Font identities are the entries'
  // references; a direct entry gets (entry index, 100000 + the "Font"
  // dictionary's object number) or, without one, (entry index, 999999).
  FontDictionary(ObjectResolver* doc, const ObjectRef* fontDictRef, const PdfDict& dict);
  ~FontDictionary();

  PdfFont* findFont(const char* tag) const;
  int32_t count() const { return static_cast<int32_t>(fonts_.size()); }
  PdfFont* font(int32_t i) const { return fonts_[static_cast<size_t>(i)].get(); }

  // Replaces the font factory for every dictionary built afterwards; returns
  // the previous one. Null restores makeFont.
  static FontFactory setFontFactory(FontFactory factory);

private:
  std::vector<std::unique_ptr<PdfFont>> fonts_;
};
