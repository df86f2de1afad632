/*
 * Builds one resource scope: the Font entry becomes a FontDictionary, and six other categories are
 * kept as dictionaries or Null.
 */
#include "pdf/content/resource_scope.h"

#include "pdf/object/pdf_dict.h"
#include "pdf/object/object_resolver.h"

namespace {

// A value that is not a dictionary is treated as missing, so callers only ever see a dictionary or
// Null.
PdfObject dictOrNull(const PdfDict& resources, const char* key) {
  PdfObject obj = resources.find(key);
  return obj.isDict() ? obj : PdfObject::makeNull();
}

}  // namespace

ResourceScope::ResourceScope(ObjectResolver* doc, const PdfDict* resources, DocumentFontCache* fontCache)
    : xObjects_(PdfObject::makeNull()),
      colorSpaces_(PdfObject::makeNull()),
      patterns_(PdfObject::makeNull()),
      shadings_(PdfObject::makeNull()),
      extGStates_(PdfObject::makeNull()),
      properties_(PdfObject::makeNull()) {
  // Members already hold Null, so a scope without a dictionary returns here with everything empty.
  if (!resources) return;
  const PdfObject& rawFont = resources->findRaw("Font");
  PdfObject font = resources->find("Font");
  if (font.isDict()) {
    // The reference is passed only when Font is indirect, otherwise a null pointer; ref lives only
    // for this call.
    ObjectRef ref = rawFont.isRef() ? rawFont.getRef() : ObjectRef{};
    fonts_ = std::make_unique<FontDictionary>(doc, rawFont.isRef() ? &ref : nullptr, *font.getDict(), fontCache);
  }
  xObjects_ = dictOrNull(*resources, "XObject");
  colorSpaces_ = dictOrNull(*resources, "ColorSpace");
  patterns_ = dictOrNull(*resources, "Pattern");
  shadings_ = dictOrNull(*resources, "Shading");
  extGStates_ = dictOrNull(*resources, "ExtGState");
  properties_ = dictOrNull(*resources, "Properties");
}

ResourceScope::~ResourceScope() = default;
