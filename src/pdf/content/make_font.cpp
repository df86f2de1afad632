// Font construction. Until font programs are read, no font can be built:
// every "Tf" finds no font and text is skipped.
#include "pdf/content/pdf_font.h"

PdfObject PdfFont::glyphProcedure(uint32_t) const { return PdfObject::makeNull(); }

std::unique_ptr<PdfFont> makeFont(ObjectResolver*, const ByteString&, ObjectRef, const PdfDict&) {
  return nullptr;
}
