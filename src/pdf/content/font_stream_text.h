// Reading a font's ToUnicode stream as text for the CMap parser.
#pragma once

#include <string>

#include "pdf/object/pdf_object.h"

// The decoded bytes of the stream obj, cut off before they would pass
// limits::kMaxFontProgramBytes; empty when obj is not a stream.
std::string readFontStreamText(const PdfObject& obj);
