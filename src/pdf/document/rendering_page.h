// The number of the page being rendered on this thread: renderPage sets it
// and the text extraction device reads it. 0 before any page.
#pragma once

#include <cstdint>

int32_t renderingPageNumber();
void setRenderingPageNumber(int32_t pageNumber);
