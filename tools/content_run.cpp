// content_run: renders every page of PDF files into a device that only
// counts what it is told (and reads the state the way a real device does:
// colors converted to RGB, paths walked), to check the content interpreter
// over a corpus for crashes, hangs and slow pages. One line per page:
//   <file> TAB <page> TAB <ms> TAB <fills> TAB <strokes> TAB <clips> TAB <glyphs> TAB <flushes>
// then a line per file with its open error when it does not open.
//
//   content_run [-p password] [-r dpi] file...
// The password, when given, is tried as the owner and as the user password.
// It is never printed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pdf/content/color_space.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/output_device.h"
#include "pdf/document/pdf_document.h"

namespace {

class CountingDevice : public OutputDevice {
public:
  long fills = 0, strokes = 0, clips = 0, glyphs = 0, flushes = 0;
  double sink = 0;

  bool flipsYAxis() override { return true; }
  bool drawsGlyphsOneByOne() override { return true; }
  bool wantsType3GlyphProcs() override { return true; }

  void flushPending() override { ++flushes; }
  void onFillColorChanged(GraphicsState* s) override {
    RgbColor c = s->fillColorSpace()->toRgb(s->fillColor());
    sink += c.r + s->fillColorSpace()->toGray(s->fillColor());
  }
  void onStrokeColorChanged(GraphicsState* s) override {
    RgbColor c = s->strokeColorSpace()->toRgb(s->strokeColor());
    sink += c.g + s->strokeColorSpace()->toCmyk(s->strokeColor()).k;
  }
  void strokePath(GraphicsState* s) override {
    ++strokes;
    walk(s);
  }
  void fillPath(GraphicsState* s) override {
    ++fills;
    walk(s);
  }
  void fillPathEvenOdd(GraphicsState* s) override {
    ++fills;
    walk(s);
  }
  void clipToPath(GraphicsState* s) override {
    ++clips;
    walk(s);
  }
  void clipToPathEvenOdd(GraphicsState* s) override {
    ++clips;
    walk(s);
  }
  void drawGlyph(GraphicsState*, double x, double y, double, double, double, double, uint32_t, int32_t,
                 const uint32_t*, int32_t) override {
    ++glyphs;
    sink += x + y;
  }

private:
  void walk(GraphicsState* s) {
    const GraphicsPath& p = s->path();
    for (int32_t i = 0; i < p.subpathCount(); ++i)
      for (int32_t j = 0; j < p.subpath(i).pointCount(); ++j) {
        double x, y;
        s->transform(p.subpath(i).x(j), p.subpath(i).y(j), &x, &y);
        sink += x - y;
      }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const char* password = nullptr;
  double dpi = 150;
  int first = 1;
  while (first + 1 < argc && argv[first][0] == '-') {
    if (std::strcmp(argv[first], "-p") == 0) password = argv[first + 1];
    else if (std::strcmp(argv[first], "-r") == 0) dpi = std::atof(argv[first + 1]);
    else break;
    first += 2;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: content_run [-p password] [-r dpi] file...\n");
    return 99;
  }
  for (int i = first; i < argc; ++i) {
    ByteString pw(password ? password : "");
    PdfDocument doc(ByteString(argv[i]), password ? &pw : nullptr, password ? &pw : nullptr);
    if (!doc.isValid()) {
      std::printf("%s\topen-error\t%d\n", argv[i], doc.openError());
      continue;
    }
    for (int32_t page = 1; page <= doc.pageCount(); ++page) {
      CountingDevice device;
      auto t0 = std::chrono::steady_clock::now();
      doc.renderPage(&device, page, dpi, dpi, 0, false, true, false);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      std::printf("%s\t%d\t%.1f\t%ld\t%ld\t%ld\t%ld\t%ld\n", argv[i], page, ms, device.fills, device.strokes,
                  device.clips, device.glyphs, device.flushes);
      std::fflush(stdout);
    }
  }
  return 0;
}
