// TextCaptureDevice: the output device that collects a page's text instead
// of drawing it. It receives glyphs one by one with their Unicode values,
// joins them into words, lines, blocks and flows (TextCapturePage), and
// answers whether the page holds any text: the conversion run's
// hidden-text gate renders a page into a fresh device and asks
// containsText().
//
//   TextCaptureDevice text(nullptr, true, false, false);
//   doc.renderPage(&text, p, 150, 150, 0, false, true, false);
//   bool skip = text.isOk() && text.containsText();
//
// It draws no images, ignores vector graphics and does not run Type 3
// glyph procedures (their glyphs arrive through drawGlyph). Text in any
// rendering mode counts, invisible text included. With an output file name
// ("-" is the standard output stream) each finished page's lines are
// written there as UTF-8, one line per text line and a form feed after the
// page; isOk() is false when that file cannot be opened. The device owns
// that file and closes it on destruction.
#pragma once

#include <cstdint>
#include <cstdio>

#include "devices/text_capture_page.h"
#include "pdf/content/output_device.h"

class TextCaptureDevice : public OutputDevice {
public:
  // outputFileName may be null (no output). append opens an existing file
  // for appending instead of replacing it.
  TextCaptureDevice(const char* outputFileName, bool physicalLayout, bool rawOrder, bool append);
  ~TextCaptureDevice() override;
  TextCaptureDevice(const TextCaptureDevice&) = delete;
  TextCaptureDevice& operator=(const TextCaptureDevice&) = delete;

  bool isOk() const { return ok_; }
  // True when the finished page holds at least one line with a word.
  bool containsText() const { return page_.containsText(); }
  const TextCapturePage& page() const { return page_; }

  bool flipsYAxis() override { return true; }
  bool drawsGlyphsOneByOne() override { return true; }
  bool wantsType3GlyphProcs() override { return false; }
  bool wantsNonTextContent() override { return false; }

  void beginPage(int32_t pageNumber, GraphicsState* state) override;
  void finishPage() override;
  void onFontChanged(GraphicsState* state) override;
  void drawGlyph(GraphicsState* state, double x, double y, double dx, double dy, double originX,
                 double originY, uint32_t code, int32_t byteCount, const uint32_t* unicode,
                 int32_t unicodeCount) override;

private:
  void writePage();

  std::FILE* output_ = nullptr;
  bool ownsOutput_ = false;
  TextCapturePage page_;
  bool physicalLayout_;
  bool ok_ = true;
};
