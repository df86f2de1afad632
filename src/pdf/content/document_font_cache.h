// DocumentFontCache: the fonts of one document, built once and shared by
// every resource scope that names them, so a font used on many pages (or in
// many forms) is read once. It lives as long as the document; graphics
// states and font dictionaries only point to its fonts.
//
// Fonts reached through a reference are cached by that reference; fonts
// written directly into a referenced "Font" dictionary by their identity
// (entry index, 100000 + the dictionary's number). Fonts of direct "Font"
// dictionaries are cached by the dictionary object itself (kept alive here,
// so its address is never reused) and get identities from a process-wide
// counter: (-2 - n, 0), which no indirect reference can have, so caches keyed
// by identity (loaded font files, Type 3 glyphs) never mix two fonts.
//
// A font that cannot be built is remembered as null and not built again.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "pdf/content/pdf_font.h"

class DocumentFontCache {
public:
  using FontFactory = std::unique_ptr<PdfFont> (*)(ObjectResolver* doc, const ByteString& tag,
                                                   ObjectRef identity, const PdfDict& dict);

  DocumentFontCache();
  ~DocumentFontCache();
  DocumentFontCache(const DocumentFontCache&) = delete;
  DocumentFontCache& operator=(const DocumentFontCache&) = delete;

  // The font known by identity, built with factory on first use (null when it
  // cannot be built).
  PdfFont* fontFor(ObjectResolver* doc, const ByteString& tag, ObjectRef identity, const PdfDict& dict,
                   FontFactory factory);
  // The font of a direct font dictionary (fontDict holds it), with a fresh
  // identity on first use.
  PdfFont* fontForDirect(ObjectResolver* doc, const ByteString& tag, const PdfObject& fontDict,
                         FontFactory factory);

  int32_t size() const { return static_cast<int32_t>(byIdentity_.size() + direct_.size()); }

  // A fresh identity for a font without a reference: unique in the process.
  static ObjectRef newDirectIdentity();

private:
  struct DirectFont {
    PdfObject dict;  // keeps the dictionary (and so its address) alive
    std::unique_ptr<PdfFont> font;
  };
  std::map<std::pair<int32_t, int32_t>, std::unique_ptr<PdfFont>> byIdentity_;
  std::map<const PdfDict*, DirectFont> direct_;
};
