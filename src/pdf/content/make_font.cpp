// Font kind detection: which PdfFont a font dictionary becomes.
#include "pdf/content/composite_font.h"
#include "pdf/content/pdf_font.h"
#include "pdf/content/simple_font.h"
#include "pdf/object/pdf_dict.h"

std::unique_ptr<PdfFont> makeFont(ObjectResolver* doc, const ByteString& tag, ObjectRef identity,
                                  const PdfDict& dict) {
  // MMType1 is read as Type1. A missing or unrecognised Subtype stays Unknown and still produces a
  // SimpleFont.
  PdfObject subtype = dict.find("Subtype");
  FontKind kind = FontKind::Unknown;
  if (subtype.isName("Type1") || subtype.isName("MMType1")) kind = FontKind::Type1;
  else if (subtype.isName("Type1C")) kind = FontKind::Type1C;
  else if (subtype.isName("Type3")) kind = FontKind::Type3;
  else if (subtype.isName("TrueType")) kind = FontKind::TrueType;
  else if (subtype.isName("Type0")) {
    // If CompositeFont rejects a Type0 dictionary as invalid, the dictionary falls back to a
    // simple font read as TrueType.
    auto font = std::make_unique<CompositeFont>(doc, tag, identity, dict);
    if (font->isValid()) return font;
    kind = FontKind::TrueType;
  }
  return std::make_unique<SimpleFont>(doc, tag, identity, kind, dict);
}
