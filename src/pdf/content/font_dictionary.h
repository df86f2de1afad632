// FontDictionary: the fonts built from one "Font" resource dictionary, in
// entry order; entries that are not dictionaries or whose font cannot be
// built stay empty. Lookup by resource tag compares tags exactly and returns
// the first match.
//
// With a DocumentFontCache the fonts belong to the cache (built once per
// document and shared between scopes); without one the dictionary owns the
// fonts it builds.
#pragma once

#include <memory>
#include <vector>

#include "pdf/content/pdf_font.h"
#include "util/byte_string.h"

class DocumentFontCache;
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
  // dictionary's object number) or, without one, a fresh identity that no
  // other font of the process has (DocumentFontCache::newDirectIdentity).
  // cache may be null.
  FontDictionary(ObjectResolver* doc, const ObjectRef* fontDictRef, const PdfDict& dict,
                 DocumentFontCache* cache = nullptr);
  ~FontDictionary();

  PdfFont* findFont(const char* tag) const;
  int32_t count() const { return static_cast<int32_t>(entries_.size()); }
  PdfFont* font(int32_t i) const { return entries_[static_cast<size_t>(i)].font; }

  // Replaces the font factory for every dictionary built afterwards; returns
  // the previous one. Null restores makeFont.
  static FontFactory setFontFactory(FontFactory factory);

private:
  struct Entry {
    ByteString tag;
    PdfFont* font = nullptr;  // owned by owned_ or by the cache
  };
  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<PdfFont>> owned_;
};
