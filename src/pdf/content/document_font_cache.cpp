/*
 * Caches the fonts of one document in two maps: one keyed by the (number, generation) pair of a
 * font's identity, one keyed by the address of a direct font dictionary, whose PdfObject is stored
 * with the font. On a miss, both lookups build the font with the given factory, drop it if it
 * reports itself invalid, and store the result. A stored null means a failed font is never
 * rebuilt.
 */
#include "pdf/content/document_font_cache.h"

#include <atomic>

#include "pdf/object/pdf_dict.h"

DocumentFontCache::DocumentFontCache() = default;
DocumentFontCache::~DocumentFontCache() = default;

ObjectRef DocumentFontCache::newDirectIdentity() {
  static std::atomic<int32_t> counter{0};
  // Relaxed ordering is enough here, because only the uniqueness of each fetched value matters,
  // not its order relative to other memory.
  int32_t n = counter.fetch_add(1, std::memory_order_relaxed);
  // Wraps only after two billion direct fonts in one process.
  return ObjectRef{-2 - (n & 0x3FFFFFFF), 0};
}

PdfFont* DocumentFontCache::fontFor(ObjectResolver* doc, const ByteString& tag, ObjectRef identity,
                                    const PdfDict& dict, FontFactory factory) {
  // Only num and gen form the key. A later call with the same identity but another tag or
  // dictionary gets the first font built.
  auto key = std::make_pair(identity.num, identity.gen);
  auto it = byIdentity_.find(key);
  if (it != byIdentity_.end()) return it->second.get();
  std::unique_ptr<PdfFont> font = factory(doc, tag, identity, dict);
  if (font && !font->isValid()) font.reset();
  PdfFont* result = font.get();
  byIdentity_.emplace(key, std::move(font));
  return result;
}

PdfFont* DocumentFontCache::fontForDirect(ObjectResolver* doc, const ByteString& tag, const PdfObject& fontDict,
                                          FontFactory factory) {
  // The key is the dictionary's address. It stays valid because the entry stores fontDict itself,
  // which keeps that dictionary alive.
  const PdfDict* key = fontDict.getDict();
  auto it = direct_.find(key);
  if (it != direct_.end()) return it->second.font.get();
  std::unique_ptr<PdfFont> font = factory(doc, tag, newDirectIdentity(), *key);
  if (font && !font->isValid()) font.reset();
  PdfFont* result = font.get();
  direct_.emplace(key, DirectFont{fontDict, std::move(font)});
  return result;
}
