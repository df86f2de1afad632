// Shadings and patterns under hostile input, painted by the content
// interpreter onto the raster device. The first byte picks the kind (a
// tiling pattern or shading type 1 to 7) and how it is used ("sh", a
// pattern fill or a pattern stroke); the second and third pick the mesh bit
// widths, the color space and whether functions are used. The rest is, for
// a tiling pattern and shading types 1 to 3, dictionary text inserted into
// the pattern or shading, and for meshes the binary vertex or patch data.
// Pages are small (12 dpi) so that each input runs quickly: mesh pieces
// stop splitting below a pixel.
#include <cstdint>
#include <string>

#include "devices/raster_output_device.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/object/pdf_dict.h"
#include "test_objects.h"

namespace {

const char* kSpaces[] = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "[/Indexed /DeviceRGB 1 <ff000000ff00>]",
                         ("[/Separation /A /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0 1] "
                          "/N 1 >>]")};
const int kCoordBits[] = {1, 2, 4, 8, 12, 16, 24, 32};
const int kCompBits[] = {1, 2, 4, 8, 12, 16};
const int kFlagBits[] = {2, 4, 8};
const char* kFunction = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0.5 1 1] /N 2 >>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int kind = data[0] % 8;  // 0 tiling, 1..7 shading types
  const int use = (data[0] >> 3) % 3;  // sh, fill, stroke
  const char* space = kSpaces[(data[2] >> 2) % 5];
  const bool withFunction = (data[2] & 1) != 0;
  const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);

  TestObjects objs;
  std::string shading;
  if (kind >= 1 && kind <= 3) {
    shading = "<< /ShadingType " + std::to_string(kind) + " /ColorSpace " + space + " /Function " + kFunction +
              " " + rest + " >>";
  } else if (kind >= 4) {
    const std::string entries =
        "/ShadingType " + std::to_string(kind) + " /ColorSpace " + space +
        " /BitsPerCoordinate " + std::to_string(kCoordBits[data[1] & 7]) +
        " /BitsPerComponent " + std::to_string(kCompBits[(data[1] >> 3) % 6]) +
        " /BitsPerFlag " + std::to_string(kFlagBits[(data[1] >> 6) % 3]) + " /VerticesPerRow " +
        std::to_string(1 + data[2] % 5) + " /Decode [-20 220 -10 160 0 1 0 1 0 1 0 1]" +
        (withFunction ? std::string(" /Function ") + kFunction : "");
    objs.define(1, objs.stream(rest, entries));
    shading = "1 0 R";
  }
  std::string resources = "<< /ColorSpace << /U [/Pattern /DeviceRGB] >> ";
  if (kind == 0) {
    // The cell paints and then uses the pattern itself.
    objs.define(1, objs.stream("0 0 1 rg 0 0 5 5 re f /Pattern cs /P scn 0 0 3 3 re f",
                               "/PatternType 1 /PaintType " + std::string(withFunction ? "2" : "1") + " " + rest));
    resources += "/Pattern << /P 1 0 R >> >>";
  } else {
    resources += "/Shading << /S " + shading + " >> /Pattern << /P << /PatternType 2 /Matrix [1 0.2 0 1 3 4] "
                 "/Shading " + shading + " >> >> >>";
  }
  const char* contents[] = {"/S sh 2 0 0 2 10 10 cm /S sh",
                            "/U cs 1 0 0 /P scn 10 10 150 100 re f 0.5 0 0 0.5 0 0 cm 0 0 100 100 re f*",
                            "/U CS 0 1 0 /P SCN 8 w 10 10 m 180 120 l 20 100 l S"};

  RasterOutputDevice device(RasterColorMode::Rgb8, 1, false, RasterColor::gray(255), true, true);
  device.startDocument(nullptr);
  PdfObject res = objs.parse(resources);
  if (!res.isDict()) return 0;
  {
    ContentInterpreter interp(&objs, &device, 1, res.getDict(), 12, 12, BoxRect{0, 0, 200, 150}, nullptr, 0,
                              nullptr, nullptr);
    const std::string content = contents[use];
    interp.runContent(objs.stream(content, ""), true);
  }
  const RasterBitmap* bitmap = device.bitmap();
  if (!bitmap || bitmap->width() < 1 || bitmap->height() < 1) __builtin_trap();
  return 0;
}
