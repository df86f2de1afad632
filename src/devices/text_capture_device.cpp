/*
 * Turns glyph calls into text: beginPage resets a TextCapturePage, onFontChanged and drawGlyph
 * feed it, and finishPage groups the page and, when a stream is open, writes it out as UTF-8.
 */
#include "devices/text_capture_device.h"

#include <cstring>
#include <string>

#include "pdf/content/graphics_state.h"

namespace {

void appendUtf8(std::string& out, uint32_t u) {
  // Surrogates and values past U+10FFFF become U+FFFD; for example, U+00E9 encodes as 0xC3 0xA9.
  if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) u = 0xFFFD;
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

TextCaptureDevice::TextCaptureDevice(const char* outputFileName, bool physicalLayout, bool rawOrder,
                                     bool append)
    : page_(rawOrder), physicalLayout_(physicalLayout) {
  // With no name, output_ stays null and ok_ stays true, so pages are grouped but never written.
  if (!outputFileName) return;
  if (std::strcmp(outputFileName, "-") == 0) {
    // Standard output is borrowed; ownsOutput_ stays false, so the destructor leaves it open.
    output_ = stdout;
  } else {
    output_ = std::fopen(outputFileName, append ? "ab" : "wb");
    // A failed open leaves output_ null and ok_ false, so finishPage writes nothing.
    ownsOutput_ = output_ != nullptr;
    ok_ = ownsOutput_;
  }
}

TextCaptureDevice::~TextCaptureDevice() {
  if (ownsOutput_) std::fclose(output_);
}

void TextCaptureDevice::beginPage(int32_t, GraphicsState* state) {
  page_.start(state->pageWidth(), state->pageHeight());
}

void TextCaptureDevice::finishPage() {
  page_.finish();
  if (output_) writePage();
}

void TextCaptureDevice::onFontChanged(GraphicsState* state) { page_.updateFont(*state); }

void TextCaptureDevice::drawGlyph(GraphicsState* state, double x, double y, double dx, double dy,
                                  double, double, uint32_t code, int32_t byteCount,
                                  const uint32_t* unicode, int32_t unicodeCount) {
  // Without Unicode values the count is 0, so the page adds no characters but still moves its byte
  // position on.
  page_.addChar(*state, x, y, dx, dy, code, byteCount, unicode, unicode ? unicodeCount : 0);
}

void TextCaptureDevice::writePage() {
  std::string text;
  for (const TextCaptureFlow& flow : page_.flows()) {
    for (const TextCaptureBlock& block : flow) {
      for (const TextCaptureLine& line : block) {
        for (size_t i = 0; i < line.size(); ++i) {
          // One space between words; a blank line after each block only in physical layout.
          if (i > 0) text += ' ';
          for (uint32_t u : line[i].text) appendUtf8(text, u);
        }
        text += '\n';
      }
      if (physicalLayout_) text += '\n';
    }
  }
  // Every page, even an empty one, ends with a form feed, flushed so each page appears as it
  // finishes.
  text += '\f';
  std::fwrite(text.data(), 1, text.size(), output_);
  std::fflush(output_);
}
