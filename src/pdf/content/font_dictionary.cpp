/*
 * Turns each entry of a "Font" resource dictionary into a font through a swappable process-wide
 * factory. Each entry gets an identity, and its font comes either from the shared
 * DocumentFontCache or is built here and kept in owned_. findFont then scans the entries in order.
 */
#include "pdf/content/font_dictionary.h"

#include <cstring>

#include "pdf/content/document_font_cache.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"

namespace {
// Shared by every FontDictionary in the process and read when each one is constructed.
FontDictionary::FontFactory gFactory = makeFont;
}

FontDictionary::FontFactory FontDictionary::setFontFactory(FontFactory factory) {
  FontFactory old = gFactory;
  // A null argument restores makeFont, so gFactory is never null.
  gFactory = factory ? factory : makeFont;
  return old;
}

FontDictionary::FontDictionary(ObjectResolver* doc, const ObjectRef* fontDictRef, const PdfDict& dict,
                               DocumentFontCache* cache) {
  for (int32_t i = 0; i < dict.size(); ++i) {
    // The raw value shows whether the entry was a reference. The resolved value gives the
    // dictionary itself.
    const PdfObject& raw = dict.valueAtRaw(i);
    PdfObject value = dict.valueAt(i);
    Entry entry;
    entry.tag = ByteString(dict.keyAt(i));
    if (value.isDict()) {
      // An identity is stable when it comes from a reference, or from the entry's place in a
      // referenced "Font" dictionary. Only then can it serve as the cache key.
      const bool stable = raw.isRef() || fontDictRef;
      ObjectRef identity;
      if (raw.isRef()) identity = raw.getRef();
      else if (fontDictRef) identity = ObjectRef{i, 100000 + fontDictRef->num};
      if (cache) {
        entry.font = stable ? cache->fontFor(doc, entry.tag, identity, *value.getDict(), gFactory)
                            : cache->fontForDirect(doc, entry.tag, value, gFactory);
      } else {
        // Direct fonts built without a cache still get a process-unique identity, so
        // identity-keyed caches never confuse them.
        if (!stable) identity = DocumentFontCache::newDirectIdentity();
        std::unique_ptr<PdfFont> font = gFactory(doc, entry.tag, identity, *value.getDict());
        // An invalid font is destroyed here, and its entry keeps a null font.
        if (font && font->isValid()) {
          entry.font = font.get();
          owned_.push_back(std::move(font));
        }
      }
    }
    // Every entry is pushed, fonts or not, so font(i) follows the dictionary's entry order.
    entries_.push_back(std::move(entry));
  }
}

FontDictionary::~FontDictionary() = default;

PdfFont* FontDictionary::findFont(const char* tag) const {
  for (const Entry& e : entries_)
    if (e.font && std::strcmp(e.tag.chars(), tag) == 0) return e.font;
  return nullptr;
}
