#include "pdf/content/font_dictionary.h"

#include <cstring>

#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"

namespace {
FontDictionary::FontFactory gFactory = makeFont;
}

FontDictionary::FontFactory FontDictionary::setFontFactory(FontFactory factory) {
  FontFactory old = gFactory;
  gFactory = factory ? factory : makeFont;
  return old;
}

FontDictionary::FontDictionary(ObjectResolver* doc, const ObjectRef* fontDictRef, const PdfDict& dict) {
  for (int32_t i = 0; i < dict.size(); ++i) {
    const PdfObject& raw = dict.valueAtRaw(i);
    PdfObject value = dict.valueAt(i);
    std::unique_ptr<PdfFont> font;
    if (value.isDict()) {
      ObjectRef identity;
      if (raw.isRef()) identity = raw.getRef();
      else if (fontDictRef) identity = ObjectRef{i, 100000 + fontDictRef->num};
      else identity = ObjectRef{i, 999999};
      font = gFactory(doc, ByteString(dict.keyAt(i)), identity, *value.getDict());
      if (font && !font->isValid()) font.reset();
    }
    fonts_.push_back(std::move(font));
  }
}

FontDictionary::~FontDictionary() = default;

PdfFont* FontDictionary::findFont(const char* tag) const {
  for (const auto& f : fonts_)
    if (f && std::strcmp(f->tag().chars(), tag) == 0) return f.get();
  return nullptr;
}
