#include "pdf/document/rendering_page.h"

namespace {
// Per thread: pages rendered on several threads each have their own.
thread_local int32_t gRenderingPage = 0;
}  // namespace

int32_t renderingPageNumber() { return gRenderingPage; }
void setRenderingPageNumber(int32_t pageNumber) { gRenderingPage = pageNumber; }
