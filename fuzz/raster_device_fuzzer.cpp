// The raster output device under hostile input, two ways (first byte, low
// bit): content streams from arbitrary bytes run by the content interpreter
// onto the device (with transparency parameters in the resources), or a
// script of direct device calls (groups, soft masks, Type 3 glyph frames,
// state pushes and pops, fills) in any order and with any boxes. The color
// mode comes from the first byte too. Pages are small so that each input
// runs quickly.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "devices/raster_output_device.h"
#include "pdf/content/color_space.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/pdf_font.h"
#include "pdf/content/pdf_function.h"
#include "pdf/object/pdf_dict.h"
#include "test_objects.h"

namespace {

class ScriptFont : public PdfFont {
public:
  ScriptFont(int32_t num, double box) : PdfFont(ByteString("F"), ObjectRef{num, 0}) {
    valid_ = true;
    kind_ = FontKind::Type3;
    fontBox_[2] = box;
    fontBox_[3] = box;
  }
  bool isComposite() const override { return false; }
  // Each call takes one byte and yields code 0, whatever the bytes are.
  int32_t decodeNextChar(const char*, int32_t, DecodedChar* out) const override {
    out->code = 0;
    return 1;
  }
};

// Reads the script: bytes, numbers as signed bytes scaled, never past the end.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool more() const { return pos < size; }
  uint8_t byte() { return pos < size ? data[pos++] : 0; }
  // Past the end byte() gives 0, so number() gives 0.0. Otherwise 0xff gives NaN, 0xfe gives
  // 1e300, and any other byte is read as signed and doubled: 0x7f gives 254, 0x80 gives -256, 0x10
  // gives 32.
  double number() {
    const uint8_t b = byte();
    if (b == 0xff) return NAN;
    if (b == 0xfe) return 1e300;
    return (static_cast<int8_t>(b)) * 2.0;
  }
};

// Indexed by bits 1 and 2 of the first input byte: 0x05 gives (5 >> 1) & 3 = 2, so Bgr8, and its
// low bit sends the rest to runScript.
const RasterColorMode kModes[] = {RasterColorMode::Mono1, RasterColorMode::Mono8,
                                  RasterColorMode::Bgr8, RasterColorMode::Rgb8};

void runContent(RasterOutputDevice& device, const uint8_t* data, size_t size) {
  TestObjects objs;
  // Targets for gs and cs in the stream: opacities, an opacity of 2, a blend-mode array led by an
  // unrecognized name, a Separation space with a function, and DeviceCMYK.
  PdfObject resources = objs.parse(
      "<< /ExtGState << /A << /ca 0.5 /CA 0.3 /BM /Multiply >> /B << /BM /Luminosity /SMask /None >> "
      "/C << /BM [/Foo /Screen] /ca 2 >> >> /ColorSpace << /N [/Separation /None /DeviceGray "
      "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> ] /L /DeviceCMYK >> >>");
  std::string text(reinterpret_cast<const char*>(data), size);
  PdfObject content = objs.stream(text);
  ContentInterpreter interp(&objs, &device, 1, resources.getDict(), 24, 24, BoxRect{0, 0, 200, 150},
                            nullptr, 0, nullptr, nullptr);
  interp.runContent(content, true);
}

// The page is begun and all state pushed to the device before any scripted call. finishPage runs
// whatever groups, glyph frames or pushes are still open.
void runScript(RasterOutputDevice& device, Reader& in) {
  GraphicsState state(24, 24, BoxRect{0, 0, 200, 150}, 0, true);
  device.beginPage(1, &state);
  device.refreshAllState(&state);
  const std::unique_ptr<ColorSpace> rgb = parseColorSpace(PdfObject::makeName("DeviceRGB"));
  TestObjects objs;
  const std::unique_ptr<PdfFunction> transfer =
      parseFunction(objs.parse("<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>"));
  ScriptFont fonts[3] = {{1, 1}, {2, 0}, {3, 1e9}};
  int steps = 0;
  // At most 399 steps. Every step reads an op byte and four numbers, used or not, then the op's
  // own bytes: op byte 13 gives 13 % 12 = 1, endGroup.
  while (in.more() && ++steps < 400) {
    const uint8_t op = in.byte() % 12;
    double box[4] = {in.number(), in.number(), in.number(), in.number()};
    switch (op) {
      case 0:
        // Any soft mask is dropped before each new group starts.
        device.removeSoftMask(&state);
        device.beginGroup(&state, box, (in.byte() & 1) ? rgb.get() : nullptr, in.byte() & 1, false,
                          false);
        break;
      case 1: device.endGroup(&state); break;
      case 2: device.compositeGroup(&state, box); break;
      case 3: {
        ColorValue backdrop;
        // Only the first backdrop component is set, to a multiple of 256 from 0 to 65280.
        backdrop.c[0] = in.byte() * 256;
        device.applySoftMask(&state, box, in.byte() & 1, (in.byte() & 1) ? transfer.get() : nullptr,
                             backdrop);
        break;
      }
      case 4:
        state.clearPath();
        // A closed shape from the box: a line along y = box[1], then a curve back through (box[2],
        // box[3]) and (box[0], box[3]).
        state.path().moveTo(box[0], box[1]);
        state.path().lineTo(box[2], box[1]);
        state.path().curveTo(box[2], box[3], box[0], box[3], box[0], box[1]);
        state.path().closeSubpath();
        if (in.byte() & 1) device.fillPathEvenOdd(&state);
        else device.fillPath(&state);
        break;
      case 5:
        // Width, dash lengths and phase all come from the box, so NaN and 1e300 can reach the
        // stroker.
        state.setLineWidth(box[0] / 8);
        device.onLineWidthChanged(&state);
        state.setDash({box[1], box[2]}, box[3]);
        device.onDashChanged(&state);
        device.strokePath(&state);
        break;
      case 6:
        if (in.byte() & 1) device.clipToPath(&state);
        else device.clipToStrokeOutline(&state);
        break;
      // Pushes and pops come in any order, so pops can outnumber pushes.
      case 7: device.onStatePushed(&state); break;
      case 8: device.onStatePopped(&state); break;
      case 9:
        // Picks among the unit, empty and huge font boxes before the glyph frame opens.
        state.setFont(&fonts[in.byte() % 3], 1);
        state.setTransform(box[0], 0, 0, box[1], box[2], box[3]);
        device.onTransformChanged(&state, nullptr);
        device.beginType3Glyph(&state, 0, 0, 1, 0, in.byte(), nullptr, 0);
        break;
      case 10: device.endType3Glyph(&state); break;
      default:
        // Opacity runs from 0 to 1 in steps of 1/255; the blend mode is any of 0 to 19.
        state.setFillOpacity(in.byte() / 255.0);
        device.onFillAlphaChanged(&state);
        state.setBlendMode(in.byte() % 20);
        device.onBlendModeChanged(&state);
        break;
    }
  }
  // Runs after any script, including one that stopped mid-group.
  device.finishPage();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Bit 3 of the first byte sets the third argument; bits 1 and 2 pick the color mode.
  RasterOutputDevice device(kModes[(data[0] >> 1) & 3], 1, (data[0] & 8) != 0,
                            RasterColor::gray(255), true, true);
  device.startDocument(nullptr);
  if (data[0] & 1) {
    Reader in{data + 1, size - 1};
    runScript(device, in);
  } else {
    runContent(device, data + 1, size - 1);
  }
  // The page bitmap is whole after any input.
  const RasterBitmap* bitmap = device.bitmap();
  if (!bitmap || bitmap->width() < 1 || bitmap->height() < 1) __builtin_trap();
  return 0;
}
