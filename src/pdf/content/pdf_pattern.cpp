// Pattern resources. Tiling and shading patterns are not built yet: every
// pattern lookup finds nothing, so pattern colors leave the state unchanged.
#include "pdf/content/pdf_pattern.h"

std::unique_ptr<PdfPattern> parsePattern(const PdfObject&) { return nullptr; }
