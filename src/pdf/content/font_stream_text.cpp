/*
 * Reads the whole decoded stream in 4 KB chunks, restarting it first and finishing it afterwards.
 */
#include "pdf/content/font_stream_text.h"

#include <cstdint>

#include "pdf/object/pdf_stream.h"
#include "util/limits.h"

std::string readFontStreamText(const PdfObject& obj) {
  std::string all;
  if (!obj.isStream()) return all;
  PdfStream* stream = obj.getStream();
  stream->restart();
  uint8_t buf[4096];
  for (;;) {
    const int32_t n = stream->readBytes(buf, sizeof buf);
    // Stops at the end of the data, or before a chunk that would pass the limit. That whole chunk
    // is dropped, not cut to fit.
    if (n <= 0 || static_cast<int64_t>(all.size()) + n > limits::kMaxFontProgramBytes) break;
    all.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
  }
  stream->finish();
  return all;
}
