// Image dictionaries under hostile input, drawn by the content interpreter
// onto the raster output device. A header of bytes picks the color mode,
// the size (small, or absurd for the data), the depth, the color space, a
// decode array, the mask kind (none, color key, stencil stream, soft mask
// with or without Matte, image mask of either polarity), inline or XObject,
// and the image matrix (including quarter turns, shear, mirroring and
// singular ones); the rest of the input is the sample data.
#include <cmath>
#include <cstdint>
#include <string>

#include "devices/raster_output_device.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/object/pdf_dict.h"
#include "test_objects.h"

namespace {

// Header reader: bytes are consumed in a fixed order, and once the input runs out every further
// byte reads as 0, so a short input still yields a full header (for example width and height
// kSizes[0] = 1).
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t byte() { return pos < size ? data[pos++] : 0; }
  // A matrix entry: small numbers mostly, some extremes.
  std::string number() {
    // Bytes 0xfd to 0xff give extreme or tiny entries; any other byte is read as a signed value
    // and halved, so 0x03 gives "1.500000" and 0x81 (-127) gives "-63.500000".
    const uint8_t b = byte();
    if (b == 0xff) return "1e30";
    if (b == 0xfe) return "-1e30";
    if (b == 0xfd) return "0.0000001";
    return std::to_string(static_cast<int8_t>(b) / 2.0);
  }
};

// "/RGB" only resolves through the ColorSpace entry of the page resources built below, "[/ICCBased
// 5 0 R]" refers to object 5 defined below, and the plain number and unknown name are not color
// spaces at all.
const char* const kSpaces[] = {
    "/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/G", "/RGB", "/CalGray",
    "[/Indexed /DeviceRGB 3 <FF000000FF000000FFFFFFFF>]", "[/Indexed /DeviceGray 300 <00FF>]",
    "[/Lab << /WhitePoint [0.95 1 1.09] >>]", "[/ICCBased 5 0 R]",
    "[/Separation /S /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 1] /N 1 >>]",
    "[/DeviceN [/A /B] /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>]",
    "/Pattern", "[/CalGray << /WhitePoint [1 1 1] >>]", "42", "/Nonsense",
};
// Depths and sizes mix valid values with 0, negative, odd and huge ones; 100000 and 2147483647 are
// far larger than any sample data the input can carry.
const int kBits[] = {1, 2, 4, 8, 16, 0, 3, 12, 32, -1};
const int kSizes[] = {1, 2, 3, 7, 16, 33, 100000, 0, -5, 2147483647};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const uint8_t flags = in.byte();
  const RasterColorMode modes[] = {RasterColorMode::Mono1, RasterColorMode::Mono8, RasterColorMode::Bgr8,
                                   RasterColorMode::Rgb8};
  // The low two flag bits pick the color mode, bit 2 goes to the device, and bits 3 and up pick
  // the soft mask depth below, limited to kBits[0..4].
  RasterOutputDevice device(modes[flags & 3], 1, (flags & 4) != 0, RasterColor::gray(255), true, true);
  device.startDocument(nullptr);

  const int width = kSizes[in.byte() % 10];
  const int height = kSizes[in.byte() % 10];
  const int bits = kBits[in.byte() % 10];
  const char* space = kSpaces[in.byte() % (sizeof(kSpaces) / sizeof(kSpaces[0]))];
  const uint8_t maskKind = in.byte() % 7;
  const bool isInline = in.byte() & 1;
  std::string decode;
  // Between 0 and 9 decode entries; 0 leaves the Decode key out, and odd counts are allowed.
  if (const int n = in.byte() % 10) {
    decode = "/Decode [";
    for (int i = 0; i < n; ++i) decode += in.number() + " ";
    decode += "]";
  }
  std::string matrix;
  for (int i = 0; i < 6; ++i) matrix += in.number() + " ";
  // pos never passes size because byte() stops advancing at the end, so this length cannot wrap.
  std::string samples(reinterpret_cast<const char*>(data) + in.pos, size - in.pos);

  TestObjects objs;
  objs.define(5, objs.stream("", "/N 3"));
  std::string dict = "/Width " + std::to_string(width) + " /Height " + std::to_string(height) +
                     " /BitsPerComponent " + std::to_string(bits) + " " + decode;
  // The soft mask swaps the image's height and width modulo 9, clamped to at least 1: width -5 and
  // height 33 give a 6 by 1 mask.
  const std::string smaskDict = "/Width " + std::to_string(std::max(1, height % 9)) + " /Height " +
                                std::to_string(std::max(1, width % 9)) + " /BitsPerComponent " +
                                std::to_string(kBits[(flags >> 3) % 5]) + " /ColorSpace /DeviceGray";
  // Cases 4 to 6 build object 6 from the first half of the samples, while the image itself still
  // reads all of them.
  switch (maskKind) {
    case 0: dict += " /ColorSpace " + std::string(space); break;
    case 1: dict += " /ColorSpace " + std::string(space) + " /Mask [0 1 2 3 4 5 6 7]"; break;
    case 2: dict += " /ImageMask true"; break;
    case 3: dict += " /ImageMask true /Decode [1 0]"; break;
    case 4:
      objs.define(6, objs.stream(samples.substr(0, samples.size() / 2), smaskDict + " /Matte [0.5 0.5 0.5]"));
      dict += " /ColorSpace " + std::string(space) + " /SMask 6 0 R";
      break;
    case 5:
      objs.define(6, objs.stream(samples.substr(0, samples.size() / 2), smaskDict));
      dict += " /ColorSpace " + std::string(space) + " /SMask 6 0 R";
      break;
    case 6:
      objs.define(6, objs.stream(samples.substr(0, samples.size() / 2),
                                 "/Width " + std::to_string(std::max(1, width % 40)) + " /Height " +
                                     std::to_string(std::max(1, height % 40)) + " /ImageMask true"));
      dict += " /ColorSpace " + std::string(space) + " /Mask 6 0 R";
      break;
  }
  std::string content = "q 0.5 0.2 0.1 rg " + matrix + "cm ";
  PdfObject resources;
  if (isInline) {
    // Inline data is written as ASCIIHex and closed by '>'; the fill after Q checks that drawing
    // carries on once the image is done.
    content += "BI " + dict + " /F /AHx ID ";
    static const char* digits = "0123456789ABCDEF";
    for (unsigned char c : samples) {
      content.push_back(digits[c >> 4]);
      content.push_back(digits[c & 15]);
    }
    content += "> EI Q 0 0 1 rg 0 0 5 5 re f";
    resources = objs.parse("<< /ColorSpace << /RGB /DeviceRGB >> >>");
  } else {
    objs.define(10, objs.stream(samples, "/Subtype /Image " + dict));
    content += "/Im Do Q";
    resources = objs.parse("<< /XObject << /Im 10 0 R >> /ColorSpace << /RGB /DeviceRGB >> >>");
  }
  // The page is a 200 by 150 box at 18 in both resolution arguments.
  ContentInterpreter interp(&objs, &device, 1, resources.getDict(), 18, 18, BoxRect{0, 0, 200, 150}, nullptr, 0,
                            nullptr, nullptr);
  interp.runContent(objs.stream(content, ""), true);
  return 0;
}
