#include "pdf/document/rendering_page.h"

namespace {
int32_t gRenderingPage = 0;
}  // namespace

int32_t renderingPageNumber() { return gRenderingPage; }
void setRenderingPageNumber(int32_t pageNumber) { gRenderingPage = pageNumber; }
