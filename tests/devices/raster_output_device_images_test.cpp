// Images, image masks and forms through the content interpreter and the
// raster output device: small pages built in code, checked on the pixels.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/process_options.h"
#include "devices/raster_output_device.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/content/graphics_state.h"
#include "device_pixels.h"
#include "test_objects.h"

namespace {

// The paper color given to the device, so untouched pixels read 255,255,255.
const RasterColor kWhite = RasterColor::gray(255);

// Runs content on a size x size point page at 72 dpi (one pixel a point,
// device y downwards).
void renderPage(RasterOutputDevice& device, TestObjects& objs, const std::string& content,
                const std::string& resources = "", double size = 10) {
  // An empty resource string gives a null object, and the interpreter then gets no resource
  // dictionary.
  PdfObject res = resources.empty() ? PdfObject::makeNull() : objs.parse(resources);
  // Passing 72 both ways with a size x size box gives the one-pixel-a-point page described above.
  ContentInterpreter interp(&objs, &device, 1, res.isDict() ? res.getDict() : nullptr, 72, 72,
                            BoxRect{0, 0, size, size}, nullptr, 0, nullptr, nullptr);
  interp.runContent(objs.stream(content), true);
}

// Per-component check with a tolerance, for conversions that may round differently.
bool near(const RasterColor& a, const RasterColor& b, int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

// Packs sample values (rows of perRow values, each row padded to a byte)
// most significant bits first.
std::string pack(const std::vector<int>& values, int bits, int perRow) {
  std::string out;
  uint32_t acc = 0;
  int accBits = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    // Each value is masked to its bit depth and shifted in below the bits already held, so earlier
    // values end up in higher bits.
    acc = (acc << bits) | static_cast<uint32_t>(values[i] & ((1 << bits) - 1));
    accBits += bits;
    // A byte is emitted as soon as eight bits are pending, taken from the top of those pending
    // bits.
    while (accBits >= 8) {
      out.push_back(static_cast<char>((acc >> (accBits - 8)) & 0xFF));
      accBits -= 8;
    }
    // At a row end the leftover bits are left-aligned into a final zero-padded byte. For example,
    // the 1-bit row {0, 1} leaves acc = 1 with 2 bits, written as 0x40.
    if ((i + 1) % perRow == 0 && accBits > 0) {
      out.push_back(static_cast<char>((acc << (8 - accBits)) & 0xFF));
      accBits = 0;
    }
  }
  return out;
}

std::string deflate(const std::string& data) {
  // compressBound is the most compress2 can produce. size is updated to the real length, and the
  // string is cut to it.
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(data.data()), data.size(), 9),
            Z_OK);
  out.resize(size);
  return out;
}

std::string hex(const std::string& data) {
  // Two uppercase digits a byte, closed by ">", the end marker that ASCIIHexDecode expects.
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : data) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out + ">";
}

class ImageTest : public ::testing::Test {
protected:
  // A Bgr8 page on white paper, shared by every case of a test.
  ImageTest() { device = std::make_unique<RasterOutputDevice>(RasterColorMode::Bgr8, 1, false, kWhite, true, true); }
  // Draws image object 10 over the whole page, on a red background when
  // asked (to see what is transparent).
  void drawImage(bool redBackground = false) {
    // The cm maps the image's unit square onto the whole 10-point page. A 2-pixel-wide image then
    // covers device x 0-4 and 5-9, and the probes at x 2 and 7 sit well inside each half.
    renderPage(*device, objs, std::string(redBackground ? "1 0 0 rg 0 0 10 10 re f " : "") + "10 0 0 10 0 0 cm /Im Do",
               "<< /XObject << /Im 10 0 R >> >>");
  }
  std::unique_ptr<RasterOutputDevice> device;
  TestObjects objs;
};

// A two-pixel image (left and right halves of the page) in each space and
// depth.
struct SpaceCase {
  const char* name;
  const char* space;  // the ColorSpace entry
  int bits;
  int components;
  // Values for both pixels in order, as raw samples of the given depth.
  std::vector<int> samples;  // both pixels
  RasterColor left, right;
  int tolerance;
};

TEST_F(ImageTest, ColorSpacesAndDepths) {
  // Object 3 is the ICCBased stream: empty data with /N 3, and the iccbased case still expects its
  // RGB samples unchanged.
  objs.define(3, objs.stream("", "/N 3"));
  const char* indexed = "[/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF FFFFFF>]";
  const char* separation =
      "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 1] /N 1 >>]";
  // Samples are scaled from their depth's range to 0..255: 2-bit 1 and 2 give 85 and 170, and
  // 4-bit 5 gives 5 * 17 = 85. Indexed samples pick palette entries. The Separation function goes
  // from white at 0 to blue at 1. CMYK and Lab are checked with wide tolerances.
  const SpaceCase cases[] = {
      {"gray 1", "/DeviceGray", 1, 1, {0, 1}, RasterColor::gray(0), kWhite, 0},
      {"gray 2", "/DeviceGray", 2, 1, {1, 2}, RasterColor::gray(85), RasterColor::gray(170), 1},
      {"gray 4", "/DeviceGray", 4, 1, {0, 5}, RasterColor::gray(0), RasterColor::gray(85), 1},
      {"gray 8", "/DeviceGray", 8, 1, {64, 200}, RasterColor::gray(64), RasterColor::gray(200), 1},
      {"gray 16", "/DeviceGray", 16, 1, {0x4000, 0xFFFF}, RasterColor::gray(64), kWhite, 1},
      {"rgb 1", "/DeviceRGB", 1, 3, {1, 0, 0, 0, 1, 1}, RasterColor::rgb(255, 0, 0), RasterColor::rgb(0, 255, 255), 0},
      {"rgb 2", "/DeviceRGB", 2, 3, {3, 0, 0, 0, 0, 3}, RasterColor::rgb(255, 0, 0), RasterColor::rgb(0, 0, 255), 0},
      {"rgb 4", "/DeviceRGB", 4, 3, {15, 0, 15, 0, 15, 0}, RasterColor::rgb(255, 0, 255), RasterColor::rgb(0, 255, 0), 0},
      {"rgb 8", "/DeviceRGB", 8, 3, {10, 20, 30, 250, 128, 0}, RasterColor::rgb(10, 20, 30), RasterColor::rgb(250, 128, 0), 1},
      {"rgb 16", "/DeviceRGB", 16, 3, {0xFFFF, 0, 0x8000, 0, 0xFFFF, 0}, RasterColor::rgb(255, 0, 128), RasterColor::rgb(0, 255, 0), 1},
      {"cmyk 8", "/DeviceCMYK", 8, 4, {0, 0, 0, 0, 0, 0, 0, 255}, kWhite, RasterColor::gray(35), 40},
      {"indexed 1", "[/Indexed /DeviceRGB 1 <FF0000 0000FF>]", 1, 1, {0, 1}, RasterColor::rgb(255, 0, 0), RasterColor::rgb(0, 0, 255), 0},
      {"indexed 2", indexed, 2, 1, {1, 2}, RasterColor::rgb(0, 255, 0), RasterColor::rgb(0, 0, 255), 0},
      {"indexed 4", indexed, 4, 1, {0, 3}, RasterColor::rgb(255, 0, 0), kWhite, 0},
      {"indexed 8", indexed, 8, 1, {2, 1}, RasterColor::rgb(0, 0, 255), RasterColor::rgb(0, 255, 0), 0},
      {"lab 8", "[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>]", 8, 3,
       {255, 128, 128, 0, 128, 128}, kWhite, RasterColor::gray(0), 12},
      {"iccbased 8", "[/ICCBased 3 0 R]", 8, 3, {255, 0, 0, 0, 0, 255}, RasterColor::rgb(255, 0, 0), RasterColor::rgb(0, 0, 255), 1},
      {"separation 1", separation, 1, 1, {0, 1}, kWhite, RasterColor::rgb(0, 0, 255), 1},
      {"separation 8", separation, 8, 1, {0, 255}, kWhite, RasterColor::rgb(0, 0, 255), 1},
      {"separation 16", separation, 16, 1, {0, 0xFFFF}, kWhite, RasterColor::rgb(0, 0, 255), 1},
  };
  for (const SpaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // perRow is every component of both pixels, so the one row is padded only at its end.
    const std::string data = pack(c.samples, c.bits, 2 * c.components);
    // Redefining object 10 changes what the next drawImage draws.
    objs.define(10, objs.stream(data, "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace " +
                                          std::string(c.space) + " /BitsPerComponent " + std::to_string(c.bits)));
    drawImage();
    EXPECT_TRUE(near(pixel(*device, 2, 5), c.left, c.tolerance)) << show(pixel(*device, 2, 5));
    EXPECT_TRUE(near(pixel(*device, 7, 5), c.right, c.tolerance)) << show(pixel(*device, 7, 5));
  }
}

TEST_F(ImageTest, DecodeArraysAndFilters) {
  // A Decode of [1 0] flips a component's range. In the partly inverted case only red flips, so
  // black becomes red and white becomes cyan. For an indexed image it flips the index, so bit 0
  // picks entry 1 (blue).
  struct Case {
    const char* name;
    std::string data;
    const char* extra;
    RasterColor left, right;
  } cases[] = {
      {"gray inverted", pack({0, 255}, 8, 2), "/Decode [1 0]", kWhite, RasterColor::gray(0)},
      {"rgb partly inverted", pack({0, 0, 0, 255, 255, 255}, 8, 6), "/Decode [1 0 0 1 0 1]",
       RasterColor::rgb(255, 0, 0), RasterColor::rgb(0, 255, 255)},
      {"indexed decode", pack({0, 1}, 1, 2), "/Decode [1 0] /ColorSpace [/Indexed /DeviceRGB 1 <FF0000 0000FF>]",
       RasterColor::rgb(0, 0, 255), RasterColor::rgb(255, 0, 0)},
      {"flate", deflate(pack({0, 255}, 8, 2)), "/Filter /FlateDecode", RasterColor::gray(0), kWhite},
      {"hex then flate", hex(deflate(pack({255, 0}, 8, 2))), "/Filter [/ASCIIHexDecode /FlateDecode]", kWhite,
       RasterColor::gray(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the indexed case has 1-bit samples.
    std::string dict = "/Subtype /Image /Width 2 /Height 1 /BitsPerComponent " +
                       std::string(std::string(c.name) == "indexed decode" ? "1" : "8") + " " + c.extra;
    // Cases without their own ColorSpace get DeviceRGB when their name mentions rgb, and
    // DeviceGray otherwise.
    if (std::string(c.extra).find("ColorSpace") == std::string::npos) {
      dict += std::string(c.name).find("rgb") != std::string::npos ? " /ColorSpace /DeviceRGB" : " /ColorSpace /DeviceGray";
    }
    objs.define(10, objs.stream(c.data, dict));
    drawImage();
    EXPECT_EQ(show(pixel(*device, 2, 5)), show(c.left));
    EXPECT_EQ(show(pixel(*device, 7, 5)), show(c.right));
  }
}

TEST_F(ImageTest, UnusableDictionariesSkipTheImage) {
  // Each dictionary differs from a usable image in one entry or in its size. Examples are a
  // four-number Decode for one gray component, a mask with a ColorSpace or 8 bits, an SMask whose
  // space is CalGray, a fractional Mask range, and a zero or negative size.
  const char* cases[] = {
      "/Width 2.5 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
      "/Width 2 /Height 1 /ColorSpace /DeviceGray",                           // no depth
      "/Width 2 /Height 1 /BitsPerComponent 8",                              // no space
      "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Decode [0 1 0 1]",
      "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /ImageMask 1",
      "/Width 2 /Height 1 /BitsPerComponent 8 /ImageMask true",              // mask of 8 bits
      "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 11 0 R",  // CalGray SMask
      "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Mask [0 5.5]",
      "/Width 0 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
      "/Width -3 /Height -1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
  };
  // The SMask target for the CalGray case.
  objs.define(11, objs.stream(std::string(2, '\0'), "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/CalGray << /WhitePoint [1 1 1] >>]"));
  for (const char* dict : cases) {
    SCOPED_TRACE(dict);
    objs.define(10, objs.stream(std::string(2, '\0'), std::string("/Subtype /Image ") + dict));
    // The two zero samples would paint black, so red at the probe shows the image was skipped.
    drawImage(true);
    EXPECT_EQ(show(pixel(*device, 2, 5)), "255,0,0");
  }
}

// A /Mask array gives a min and max for each component, compared with raw samples. A pixel is
// hidden only when every component is inside its range. The indexed range [2 3] applies to the
// index itself, and 16-bit 0x1000 = 4096 falls within 0..8191.
TEST_F(ImageTest, ColorKeyRangesMakeSamplesTransparent) {
  struct Case {
    const char* name;
    std::string data;
    const char* dict;
    bool leftShown, rightShown;
  } cases[] = {
      {"gray range", pack({5, 200}, 8, 2), "/ColorSpace /DeviceGray /BitsPerComponent 8 /Mask [0 10]", false, true},
      {"rgb needs every component inside", pack({5, 5, 5, 5, 5, 50}, 8, 6),
       "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 10 0 10 0 10]", false, true},
      {"indexed by raw index", pack({1, 2}, 8, 2),
       "/ColorSpace [/Indexed /DeviceRGB 3 <000000 00FF00 0000FF FFFFFF>] /BitsPerComponent 8 /Mask [2 3]", true, false},
      {"16-bit samples", pack({0x1000, 0xF000}, 16, 2), "/ColorSpace /DeviceGray /BitsPerComponent 16 /Mask [0 8191]",
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objs.define(10, objs.stream(c.data, std::string("/Subtype /Image /Width 2 /Height 1 ") + c.dict));
    drawImage(true);
    // Red at a probe means that pixel was keyed out.
    EXPECT_EQ(show(pixel(*device, 2, 5)) == "255,0,0", !c.leftShown) << show(pixel(*device, 2, 5));
    EXPECT_EQ(show(pixel(*device, 7, 5)) == "255,0,0", !c.rightShown) << show(pixel(*device, 7, 5));
  }
}

TEST_F(ImageTest, StencilMasksPaintTheFillColorInBothPolarities) {
  for (bool inverted : {false, true}) {
    SCOPED_TRACE(inverted);
    // Bits 0 1: by default 0 paints.
    objs.define(10, objs.stream(pack({0, 1}, 1, 2), std::string("/Subtype /Image /Width 2 /Height 1 /ImageMask true") +
                                                        (inverted ? " /Decode [1 0]" : "")));
    renderPage(*device, objs, "0 0 1 rg 10 0 0 10 0 0 cm /Im Do", "<< /XObject << /Im 10 0 R >> >>");
    // With /Decode [1 0] bit 1 paints, so the left stays paper white and the right turns blue.
    EXPECT_EQ(show(pixel(*device, 2, 5)), inverted ? "255,255,255" : "0,0,255");
    EXPECT_EQ(show(pixel(*device, 7, 5)), inverted ? "0,0,255" : "255,255,255");
  }
  // In a gray page and a halftoned Mono1 page too.
  for (RasterColorMode mode : {RasterColorMode::Mono8, RasterColorMode::Mono1}) {
    // A fresh device for each mode. With a pure black fill, exact 0 and 255 are expected even in
    // the 1-bit mode.
    RasterOutputDevice gray(mode, 1, false, kWhite, true, true);
    objs.define(10, objs.stream(pack({0, 1}, 1, 2), "/Subtype /Image /Width 2 /Height 1 /ImageMask true"));
    renderPage(gray, objs, "0 g 10 0 0 10 0 0 cm /Im Do", "<< /XObject << /Im 10 0 R >> >>");
    EXPECT_EQ(pixel(gray, 2, 5)[0], 0);
    EXPECT_EQ(pixel(gray, 7, 5)[0], 255);
  }
}

TEST_F(ImageTest, ExplicitMaskStreamsHideTheImage) {
  // A 2 x 2 image; the mask's set samples hide (0 shows by default).
  const std::string image = pack({0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 255}, 8, 6);
  struct Case {
    const char* name;
    std::string mask;
    const char* maskDict;
    bool shown[4];  // top-left, top-right, bottom-left, bottom-right
  } cases[] = {
      {"same size", pack({0, 1, 1, 0}, 1, 2), "/Width 2 /Height 2 /ImageMask true", {true, false, false, true}},
      {"inverted", pack({0, 1, 1, 0}, 1, 2), "/Width 2 /Height 2 /ImageMask true /Decode [1 0]",
       {false, true, true, false}},
      {"coarser mask, one sample", pack({1}, 1, 1), "/Width 1 /Height 1 /ImageMask true", {false, false, false, false}},
      {"finer mask", pack({0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0}, 1, 4), "/Width 4 /Height 4 /ImageMask true",
       {true, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objs.define(11, objs.stream(c.mask, c.maskDict));
    objs.define(10, objs.stream(image, "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                                       "/BitsPerComponent 8 /Mask 11 0 R"));
    // The green background shows wherever the mask hides the image.
    renderPage(*device, objs, "0 1 0 rg 0 0 10 10 re f 10 0 0 10 0 0 cm /Im Do", "<< /XObject << /Im 10 0 R >> >>");
    const int probes[4][2] = {{2, 2}, {7, 2}, {2, 7}, {7, 7}};
    const char* colors[4] = {"0,0,255", "255,0,0", "255,0,0", "0,0,255"};
    for (int i = 0; i < 4; ++i) {
      const std::string got = show(pixel(*device, probes[i][0], probes[i][1]));
      EXPECT_EQ(got, c.shown[i] ? colors[i] : "0,255,0") << i;
    }
  }
}

TEST_F(ImageTest, SoftMasksAndMatte) {
  // White image at alpha 0, 128, 255 over green.
  objs.define(11, objs.stream(pack({0, 128, 255}, 8, 3), "/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray"));
  objs.define(10, objs.stream(pack({255, 255, 255}, 8, 3),
                              "/Subtype /Image /Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 11 0 R"));
  renderPage(*device, objs, "0 1 0 rg 0 0 9 9 re f 9 0 0 9 0 0 cm /Im Do", "<< /XObject << /Im 10 0 R >> >>", 9);
  EXPECT_EQ(show(pixel(*device, 1, 4)), "0,255,0");
  EXPECT_TRUE(near(pixel(*device, 4, 4), RasterColor::rgb(128, 255, 128), 2)) << show(pixel(*device, 4, 4));
  EXPECT_EQ(show(pixel(*device, 7, 4)), "255,255,255");

  // Matte: colors pre-blended with black by alpha 128 come out white again.
  objs.define(11, objs.stream(pack({128, 128, 128}, 8, 3),
                              "/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Matte [0]"));
  objs.define(10, objs.stream(pack({128, 128, 128}, 8, 3),
                              "/Subtype /Image /Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 11 0 R"));
  // With Matte [0] the stored 128 is first un-premultiplied: 128 / (128/255) = 255. That result is
  // composited at alpha 128/255 over black, giving about 128.
  renderPage(*device, objs, "0 0 0 rg 0 0 9 9 re f 9 0 0 9 0 0 cm /Im Do", "<< /XObject << /Im 10 0 R >> >>", 9);
  // 255 at half alpha over black.
  EXPECT_TRUE(near(pixel(*device, 4, 4), RasterColor::gray(128), 2)) << show(pixel(*device, 4, 4));
  // Without the Matte the same data gives a quarter.
  objs.define(11, objs.stream(pack({128, 128, 128}, 8, 3), "/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray"));
  renderPage(*device, objs, "0 0 0 rg 0 0 9 9 re f 9 0 0 9 0 0 cm /Im Do", "<< /XObject << /Im 10 0 R >> >>", 9);
  // Taken as plain color, 128 at alpha 128/255 gives about 64.
  EXPECT_TRUE(near(pixel(*device, 4, 4), RasterColor::gray(64), 2)) << show(pixel(*device, 4, 4));

  // An image's own soft mask replaces the graphics state's one (which here
  // hides everything) for that image only.
  objs.define(11, objs.stream(pack({0, 128, 255}, 8, 3), "/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray"));
  objs.define(10, objs.stream(pack({255, 255, 255}, 8, 3),
                              "/Subtype /Image /Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 11 0 R"));
  // Form 12 paints nothing, so the luminosity mask from /M stays at its black backdrop. Everything
  // painted under /M is hidden, which includes the blue fill after Q, since /M was set outside the
  // q.
  objs.define(12, objs.stream("", "/Subtype /Form /BBox [0 0 9 9] /Group << /S /Transparency /CS /DeviceGray >>"));
  renderPage(*device, objs, "0 1 0 rg 0 0 9 9 re f /M gs q 9 0 0 9 0 0 cm /Im Do Q 0 0 1 rg 0 0 9 9 re f",
             "<< /XObject << /Im 10 0 R >> /ExtGState << /M << /SMask << /S /Luminosity /G 12 0 R >> >> >> >>", 9);
  // Only the image, with its own mask, shows over the green.
  EXPECT_EQ(show(pixel(*device, 1, 4)), "0,255,0");
  EXPECT_TRUE(near(pixel(*device, 4, 4), RasterColor::rgb(128, 255, 128), 2)) << show(pixel(*device, 4, 4));
  EXPECT_EQ(show(pixel(*device, 7, 4)), "255,255,255");
}

TEST_F(ImageTest, InlineImages) {
  struct Case {
    const char* name;
    std::string content;
    const char* left;
    bool after;  // the operators after the image ran
  } cases[] = {
      {"abbreviated keys", "BI /W 2 /H 1 /BPC 8 /CS /G ID " + pack({0, 255}, 8, 2) + " EI", "0,0,0", true},
      {"rgb, full keys", "BI /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB ID " +
                             pack({255, 0, 0, 0, 0, 0}, 8, 6) + " EI", "255,0,0", true},
      {"hex filter", "BI /W 2 /H 1 /BPC 8 /CS /G /F /AHx ID " + hex(pack({0, 255}, 8, 2)) + " EI", "0,0,0", true},
      {"filter array, flate", "BI /W 2 /H 1 /BPC 8 /CS /G /F [/AHx /Fl] ID " + hex(deflate(pack({0, 255}, 8, 2))) + " EI",
       "0,0,0", true},
      {"indexed with a resource space", "BI /W 2 /H 1 /BPC 8 /CS /P ID " + pack({1, 0}, 8, 2) + " EI",
       "0,255,0", true},
      {"mask", "BI /W 2 /H 1 /IM true ID " + pack({0, 1}, 1, 2) + " EI", "255,0,255", true},
      {"mask stream not allowed inline", "BI /W 2 /H 1 /BPC 8 /CS /G /Mask 11 0 R ID " + pack({0, 255}, 8, 2) + " EI",
       "255,255,255", true},
      // Its data looks like "EI" and operators: only consuming exactly the
      // data keeps them from running.
      {"mask outside the clip", "1 0 0 1 100 100 cm BI /W 208 /H 1 /IM true ID EI Q 1 0 0 rg 0 0 9 9 re f  EI",
       "255,255,255", true},
      {"missing EI", "BI /W 2 /H 1 /BPC 8 /CS /G ID " + pack({0, 255}, 8, 2) + " 0 0 1 rg 0 0 10 2 re f", "0,0,0", false},
  };
  // Object 11 gives the inline /Mask reference a target, and that case still expects nothing
  // drawn.
  objs.define(11, objs.stream(pack({0, 1}, 1, 2), "/Width 2 /Height 1 /ImageMask true"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fill is magenta for the mask case. After Q, a blue strip over user y 0..1 (device row 9)
    // shows whether later operators ran.
    renderPage(*device, objs, "1 0 1 rg q 10 0 0 10 0 0 cm " + c.content + " Q 0 0 1 rg 0 0 10 1 re f",
               "<< /ColorSpace << /P [/Indexed /DeviceRGB 255 <" + hex(std::string(768, '\0').replace(3, 3, "\x00\xFF\x00", 3)) +
                   "] >> >>");
    EXPECT_EQ(show(pixel(*device, 2, 5)), c.left);
    // Without EI the data swallows the rest of the content. This comparison then matches the pixel
    // with itself, and the check below tests that no blue strip appeared.
    EXPECT_EQ(show(pixel(*device, 5, 9)), c.after ? "0,0,255" : show(pixel(*device, 5, 9)));
    if (!c.after) {
      EXPECT_NE(show(pixel(*device, 5, 9)), "0,0,255");
    }
  }
}

TEST_F(ImageTest, AbsurdImageSizeForItsDataEndsQuickly) {
  // 100000 x 100000 gray from a kilobyte of data: the rows past the data
  // repeat, so the work is the page area.
  objs.define(10, objs.stream(deflate(std::string(2000, '\x40')),
                              "/Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceGray "
                              "/BitsPerComponent 8 /Filter /FlateDecode"));
  // A 100-point page, so only 100 x 100 device pixels receive the image.
  renderPage(*device, objs, "100 0 0 100 0 0 cm /Im Do", "<< /XObject << /Im 10 0 R >> >>", 100);
  // The first row block averages data and padding (0xFF), lower rows are
  // padding only.
  EXPECT_EQ(show(pixel(*device, 50, 90)), "255,255,255");
  // An inline image of absurd size takes the rest of the content as its
  // data, and ends as quickly.
  renderPage(*device, objs, "q 100 0 0 100 0 0 cm BI /W 100000 /H 100000 /BPC 8 /CS /G ID \x10\x10 EI Q", "", 100);
}

TEST_F(ImageTest, ImageAntialiasOptionTurnsClipEdgesHard) {
  objs.define(10, objs.stream(pack({0}, 8, 1), "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8"));
  // A clip circle-ish diagonal: a triangle, so edge pixels are partly covered.
  const std::string content = "0 0 m 10 0 l 0 10 l h W n 10 0 0 10 0 0 cm /Im Do";
  const std::string resources = "<< /XObject << /Im 10 0 R >> >>";
  auto edgeValues = [&]() {
    int partial = 0;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        // Counts pixels that are neither black nor white, meaning partly covered.
        const int v = pixel(*device, x, y)[0];
        if (v != 0 && v != 255) ++partial;
      }
    return partial;
  };
  renderPage(*device, objs, content, resources);
  EXPECT_GT(edgeValues(), 0);
  // The process-wide option is set to "NO" for one render and restored to "yes" before checking,
  // so later tests see it back.
  gProcessOptions.imageAntialias = "NO";
  renderPage(*device, objs, content, resources);
  gProcessOptions.imageAntialias = "yes";
  EXPECT_EQ(edgeValues(), 0);
}

// ---- forms ----

TEST_F(ImageTest, FormsClipToTheirBoxAndUseTheirMatrixAndResources) {
  // The form's own /Resources supply /Cs, whose entry 1 is red. Its 0..5 box, moved by the matrix
  // to 2..7, clips the 100 x 100 fill to device x 2-6 and rows 3-7.
  objs.define(20, objs.stream("/Cs cs 1 sc 0 0 100 100 re f",
                              "/Subtype /Form /BBox [0 0 5 5] /Matrix [1 0 0 1 2 2] "
                              "/Resources << /ColorSpace << /Cs [/Indexed /DeviceRGB 1 <000000 FF0000>] >> >>"));
  // The blue 1 x 1 square at user (0, 9) is device pixel (0, 0). It is drawn after the form.
  renderPage(*device, objs, "/F Do 0 0 1 rg 0 9 1 1 re f", "<< /XObject << /F 20 0 R >> >>");
  EXPECT_EQ(show(pixel(*device, 4, 5)), "255,0,0");   // inside the box moved by the matrix
  EXPECT_EQ(show(pixel(*device, 1, 8)), "255,255,255");  // left of the box
  EXPECT_EQ(show(pixel(*device, 8, 1)), "255,255,255");  // above it
  // The page's state is back after the form: its fill color and no clip.
  EXPECT_EQ(show(pixel(*device, 0, 0)), "0,0,255");
}

TEST_F(ImageTest, FormsNestUpToTheLimitAndSelfReferenceEnds) {
  // Form n draws form n + 1 and then a 1-point square at x = n: with 22
  // forms the innermost (number 21 counting from 0) is not drawn.
  for (int i = 0; i < 22; ++i) {
    const std::string next = i + 1 < 22 ? "/N Do " : "";
    // Square i covers user x i % 10 + 0.2 to + 0.8, and y i / 10 + 0.2 likewise, so it stays
    // inside one pixel.
    objs.define(100 + i, objs.stream(next + "0 g " + std::to_string(i % 10) + ".2 " + std::to_string(i / 10) + ".2 0.6 0.6 re f",
                                     "/Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /N " +
                                         std::to_string(101 + i) + " 0 R >> >>"));
  }
  renderPage(*device, objs, "/F Do", "<< /XObject << /F 100 0 R >> >>");
  // Square i is at x = i % 10, device row 9 - i / 10.
  EXPECT_LT(pixel(*device, 0, 7)[0], 200);  // form 20: the 21st level
  EXPECT_EQ(pixel(*device, 1, 7)[0], 255);  // form 21: the 22nd level
  // Form 19, at x 9 and device row 8, is drawn too.
  EXPECT_LT(pixel(*device, 9, 8)[0], 200);

  // A form that draws itself twice: without a guard 2^21 runs.
  objs.define(30, objs.stream("/Me Do /Me Do 0 g 0 0 1 1 re f",
                              "/Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Me 30 0 R >> >>"));
  // Form 30 calls itself twice at every level. Black at device (0, 9), user (0, 0), shows its own
  // square was still drawn, so the recursion was cut rather than the form dropped.
  renderPage(*device, objs, "/F Do", "<< /XObject << /F 30 0 R >> >>");
  EXPECT_EQ(pixel(*device, 0, 9)[0], 0);
  // Two forms drawing each other end as well.
  objs.define(31, objs.stream("/B Do /B Do", "/Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /B 32 0 R >> >>"));
  objs.define(32, objs.stream("/A Do /A Do 0 g 0 0 2 2 re f",
                              "/Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /A 31 0 R >> >>"));
  renderPage(*device, objs, "/F Do", "<< /XObject << /F 31 0 R >> >>");
  // Pixel (1, 8) is inside the 2 x 2 square that form 32 draws at user 0..2.
  EXPECT_EQ(pixel(*device, 1, 8)[0], 0);
  // 21 distinct forms, each drawing the next ten times: the page budget
  // ends it.
  for (int i = 0; i < 21; ++i) {
    std::string content;
    for (int k = 0; k < 10; ++k) content += "/N Do ";
    objs.define(200 + i, objs.stream(content + "0 g 4 4 1 1 re f", "/Subtype /Form /BBox [0 0 10 10] /Resources "
                                     "<< /XObject << /N " + std::to_string(201 + i) + " 0 R >> >>"));
  }
  renderPage(*device, objs, "/F Do", "<< /XObject << /F 200 0 R >> >>");
  EXPECT_EQ(pixel(*device, 4, 5)[0], 0);
  // A soft-mask group that sets itself as its mask, twice.
  const std::string gs = "<< /ExtGState << /M << /SMask << /S /Luminosity /G 40 0 R >> >> >> >>";
  // The group sets /M, its own mask, twice, then paints white. That makes the mask fully opaque,
  // so the page's blue square shows unchanged.
  objs.define(40, objs.stream("/M gs /M gs 1 g 0 0 10 10 re f",
                              "/Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >> /Resources " + gs));
  renderPage(*device, objs, "/M gs 0 0 1 rg 0 0 10 10 re f", gs);
  EXPECT_EQ(show(pixel(*device, 5, 5)), "0,0,255");
}

TEST_F(ImageTest, FormContentCannotRestoreTheCallersState) {
  // An extra Q in the form must not pop the page's saved color.
  objs.define(20, objs.stream("Q Q 1 0 0 rg 0 0 1 1 re f", "/Subtype /Form /BBox [0 0 10 10]"));
  // In the form the extra Qs are ignored, and red fills user (0, 0). After the form the blue from
  // q is still in force, and the page's Q brings back green.
  renderPage(*device, objs, "0 1 0 rg q 0 0 1 rg /F Do 2 0 1 1 re f Q 4 0 1 1 re f",
             "<< /XObject << /F 20 0 R >> >>");
  EXPECT_EQ(show(pixel(*device, 0, 9)), "255,0,0");
  EXPECT_EQ(show(pixel(*device, 2, 9)), "0,0,255");
  EXPECT_EQ(show(pixel(*device, 4, 9)), "0,255,0");
}

// An isolated group (/I true) composited once at 0.5 over white. Blue at half gives about 127,
// 127, 255 everywhere it painted.
TEST_F(ImageTest, TransparencyGroupFormsAndSoftMasks) {
  // A group form at opacity 0.5: two overlapping opaque squares inside it
  // composite once, so the overlap is not darker than the rest.
  objs.define(20, objs.stream("0 0 1 rg 0 0 6 6 re f 4 4 6 6 re f",
                              "/Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency /I true >>"));
  renderPage(*device, objs, "/Half gs /F Do",
             "<< /XObject << /F 20 0 R >> /ExtGState << /Half << /ca 0.5 >> >> >>");
  // (5, 5) is covered by both squares, while (2, 8), at user x 2..3 and y 1..2, is covered only by
  // the first.
  EXPECT_EQ(show(pixel(*device, 5, 5)), show(pixel(*device, 2, 8)));
  EXPECT_TRUE(near(pixel(*device, 5, 5), RasterColor::rgb(127, 127, 255), 2)) << show(pixel(*device, 5, 5));

  // A luminosity soft mask: white on the left half only.
  objs.define(21, objs.stream("1 g 0 0 5 10 re f",
                              "/Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency /CS /DeviceGray >>"));
  // Group 21 whitens user x 0..5 over a black backdrop. The left half shows red, and the right
  // half is masked back to the paper.
  renderPage(*device, objs, "/M gs 1 0 0 rg 0 0 10 10 re f",
             "<< /ExtGState << /M << /SMask << /S /Luminosity /G 21 0 R >> >> >> >>");
  EXPECT_EQ(show(pixel(*device, 2, 5)), "255,0,0");
  EXPECT_EQ(show(pixel(*device, 7, 5)), "255,255,255");
}

}  // namespace

namespace {

TEST_F(ImageTest, AnnotationAppearanceFillsItsRectangle) {
  // BBox 0 0 10 20 into the rectangle 100 100 120 140: scaled by 2 and
  // moved to 100, 100.
  PdfObject appearance = objs.stream("0 g 0 0 10 20 re f", "/BBox [0 0 10 20]");
  {
    // A 200-point page, so user y maps to device row 200 - y.
    ContentInterpreter interp(&objs, device.get(), 1, nullptr, 72, 72, BoxRect{0, 0, 200, 200}, nullptr, 0,
                              nullptr, nullptr);
    // Mapping the BBox onto the rectangle scales by 20/10 = 2 in x and 40/20 = 2 in y, then moves
    // the origin to (100, 100).
    interp.drawAnnotationAppearance(appearance, nullptr, 100, 100, 120, 140);
    // Without a BBox nothing is drawn.
    interp.drawAnnotationAppearance(objs.stream("0 g 0 0 200 200 re f", ""), nullptr, 0, 0, 200, 200);
  }
  EXPECT_EQ(pixel(*device, 101, 99)[0], 0);   // user (101, 101)
  EXPECT_EQ(pixel(*device, 119, 61)[0], 0);   // user (119, 139)
  // x 121 is past the right edge at 120, and device row 58 covers user y 141..142, above the top
  // at 140.
  EXPECT_EQ(pixel(*device, 121, 80)[0], 255);
  EXPECT_EQ(pixel(*device, 110, 58)[0], 255);
  // Far outside the rectangle, where the no-BBox appearance would have painted if it had run.
  EXPECT_EQ(pixel(*device, 10, 10)[0], 255);
}

TEST_F(ImageTest, ImagesAddTheirSampleCountToTheWorkCounterUpTo1000) {
  for (int side : {10, 100}) {
    SCOPED_TRACE(side);
    objs.define(10, objs.stream(std::string(static_cast<size_t>(side) * side, '\0'),
                                "/Subtype /Image /Width " + std::to_string(side) + " /Height " +
                                    std::to_string(side) + " /ColorSpace /DeviceGray /BitsPerComponent 8"));
    PdfObject res = objs.parse("<< /XObject << /Im 10 0 R >> >>");
    ContentInterpreter interp(&objs, device.get(), 1, res.getDict(), 72, 72, BoxRect{0, 0, 10, 10}, nullptr, 0,
                              nullptr, nullptr);
    interp.runContent(objs.stream("/Im Do"), true);
    // One for the operator.
    EXPECT_EQ(interp.workCounter(), 1 + std::min(side * side, 1000));
  }
}

}  // namespace
