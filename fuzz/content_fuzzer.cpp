// Content streams from arbitrary bytes through the content interpreter,
// with a fixed page resource dictionary that offers every kind of color
// space, graphics state parameters, XObjects, fonts (stand-ins, including a
// Type 3 font whose glyph draws with the same font) and shadings, and a
// device that reads the state the way a real device does.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "filters/memory_source.h"
#include "pdf/content/color_space.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/content/font_dictionary.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/pdf_font.h"
#include "pdf/object/object_resolver.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"

namespace {

// Numbered objects written in PDF syntax, parsed once.
class Objects : public ObjectResolver {
public:
  // Keeps the text, with a newline appended, in texts_ and parses one object from it at once. The
  // parser gets this resolver, and a repeated number replaces both the text and the object.
  void define(int32_t num, const std::string& text) {
    texts_[num] = text + "\n";
    const std::string& t = texts_[num];
    auto source = std::make_unique<MemorySource>(reinterpret_cast<const uint8_t*>(t.data()), 0,
                                                 static_cast<int64_t>(t.size()));
    PdfParser parser(this, std::make_unique<PdfLexer>(std::move(source)), true);
    objects_[num] = parser.readObject();
  }
  // The generation number is ignored, and a number that was never defined gives a null object.
  PdfObject fetch(int32_t num, int32_t) override {
    auto it = objects_.find(num);
    return it == objects_.end() ? PdfObject::makeNull() : it->second;
  }

private:
  std::map<int32_t, std::string> texts_;
  std::map<int32_t, PdfObject> objects_;
};

// Length is the byte count of data, so "{ 2 copy mul }" gets /Length 14; the data sits between
// "stream\n" and "\nendstream".
std::string stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One byte per character (two for Type0), fixed advances; Type 3 glyph
// procedures from "CharProcs".
class FuzzFont : public PdfFont {
public:
  // Any Subtype other than Type3, Type0 or Type1, including none, counts as TrueType, and only
  // WMode 1 makes the font vertical. For Type3, each entry of the inherited fontMatrix_ is scaled
  // by 0.001, and CharProcs and Resources are kept for glyph drawing.
  FuzzFont(const ByteString& tag, ObjectRef id, const PdfDict& dict) : PdfFont(tag, id) {
    valid_ = true;
    PdfObject subtype = dict.find("Subtype");
    kind_ = subtype.isName("Type3") ? FontKind::Type3
          : subtype.isName("Type0") ? FontKind::CidType0
          : subtype.isName("Type1") ? FontKind::Type1
                                    : FontKind::TrueType;
    int32_t wmode = 0;
    dict.findInt("WMode", &wmode);
    vertical_ = wmode == 1;
    if (kind_ == FontKind::Type3) {
      for (double& v : fontMatrix_) v *= 0.001;
      procs_ = dict.find("CharProcs");
      resources_ = dict.find("Resources");
    }
  }
  bool isComposite() const override { return kind_ == FontKind::CidType0; }
  int32_t writingMode() const override { return vertical_ ? 1 : 0; }
  // A composite font takes two bytes, high byte first, when at least two remain, so 0x01 0x41
  // gives code 0x0141; a trailing single byte is taken alone. The Unicode value is the code
  // itself. The horizontal advance is 0.6, and the vertical advance is -1 with origin (0.3, 0.88).
  int32_t decodeNextChar(const char* bytes, int32_t length, DecodedChar* out) const override {
    int32_t n = isComposite() && length >= 2 ? 2 : 1;
    out->code = static_cast<uint8_t>(bytes[0]);
    if (n == 2) out->code = out->code << 8 | static_cast<uint8_t>(bytes[1]);
    out->unicode[0] = out->code;
    out->unicodeCount = 1;
    out->dx = vertical_ ? 0 : 0.6;
    out->dy = vertical_ ? -1 : 0;
    out->originX = vertical_ ? 0.3 : 0;
    out->originY = vertical_ ? 0.88 : 0;
    return n;
  }
  // Odd codes use procedure "a" and even codes use "b". In object 31 the string "(b)" has code 98,
  // so glyph a draws glyph b of the same font, whose procedure in object 32 only fills a
  // rectangle.
  PdfObject glyphProcedure(uint32_t code) const override {
    if (!procs_.isDict()) return PdfObject::makeNull();
    return procs_.getDict()->find(code % 2 ? "a" : "b");
  }
  const PdfDict* glyphResources() const override { return resources_.isDict() ? resources_.getDict() : nullptr; }

  // Matches the factory signature given to FontDictionary::setFontFactory; the resolver argument
  // is not used.
  static std::unique_ptr<PdfFont> make(ObjectResolver*, const ByteString& tag, ObjectRef id, const PdfDict& dict) {
    return std::make_unique<FuzzFont>(tag, id, dict);
  }

private:
  bool vertical_ = false;
  PdfObject procs_;
  PdfObject resources_;
};

// Adds values read from the state into sink, so color conversions, dash arrays and path points are
// actually computed on each call.
class FuzzDevice : public OutputDevice {
public:
  double sink = 0;
  bool flipsYAxis() override { return true; }
  bool drawsGlyphsOneByOne() override { return oneByOne; }
  bool wantsType3GlyphProcs() override { return true; }
  void onFillColorChanged(GraphicsState* s) override { read(s->fillColorSpace(), s->fillColor()); }
  void onStrokeColorChanged(GraphicsState* s) override { read(s->strokeColorSpace(), s->strokeColor()); }
  void fillPath(GraphicsState* s) override { walk(s); }
  void strokePath(GraphicsState* s) override { walk(s); }
  void clipToPath(GraphicsState* s) override { walk(s); }
  void onDashChanged(GraphicsState* s) override {
    for (double d : s->dashArray()) sink += d;
  }
  bool oneByOne = true;

private:
  void read(const ColorSpace* space, const ColorValue& c) {
    RgbColor rgb = space->toRgb(c);
    CmykColor cmyk = space->toCmyk(c);
    sink += rgb.r + rgb.g + rgb.b + cmyk.k + space->toGray(c);
  }
  // Sums the x coordinate of every point in every subpath of the current path.
  void walk(GraphicsState* s) {
    const GraphicsPath& p = s->path();
    for (int32_t i = 0; i < p.subpathCount(); ++i)
      for (int32_t j = 0; j < p.subpath(i).pointCount(); ++j) sink += p.subpath(i).x(j);
  }
};

// Called once, from the static in LLVMFuzzerTestOneInput. Object 1 is the page resource
// dictionary, which offers color spaces, graphics states, XObjects, fonts, a pattern and a shading
// that refer to objects 10 to 40 by number; object 30 names itself as font T3.
Objects* buildResources() {
  auto* o = new Objects;
  o->define(10, stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 2 copy mul }"));
  o->define(11, stream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Size [2] /BitsPerSample 8",
                       std::string("\x00\x20\x40\x60\xff\xe0\xc0\xa0", 8)));
  o->define(12, stream("/N 3", "profile"));
  o->define(13, "[/Indexed [/Separation /Spot /DeviceCMYK 11 0 R] 3 <00 40 80 ff>]");
  o->define(20, stream("/Subtype /Form /BBox [0 0 10 10]", "0 0 m 5 5 l S"));
  o->define(21, stream("/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray", "abcd"));
  o->define(22, stream("/Subtype /PS", "%!"));
  o->define(30, "<< /Subtype /Type3 /CharProcs << /a 31 0 R /b 32 0 R >> /Resources << /Font << /T3 30 0 R >> >> >>");
  o->define(31, stream("", "500 0 d0 0 0 m 100 100 l S BT /T3 1 Tf (b) Tj ET"));
  o->define(32, stream("", "500 0 0 0 500 500 d1 0 0 100 100 re f"));
  o->define(40, "<< /Type /Pattern /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0]"
                " /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >> >> >>");
  o->define(1,
            "<< /ColorSpace << /CS0 [/DeviceN [/A /B] /DeviceRGB 10 0 R] /CS1 13 0 R /CS2 [/ICCBased 12 0 R]"
            " /CS3 [/Lab << /WhitePoint [0.95 1 1.09] /Range [-50 50 -50 50] >>] /CS4 [/Pattern /DeviceRGB]"
            " /CS5 [/CalRGB << /Gamma [2.2 2.2 2.2] >>] /CS6 [/Separation /None /DeviceGray 11 0 R]"
            " /CS7 [/DeviceN [/C /M /Y /K /Spot] /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0]"
            " /C1 [1 1 1 1] /N 1 >>] >>"
            " /ExtGState << /G0 << /BM /Multiply /ca 0.5 /CA 0.5 /OP true /SA true /TR 11 0 R >>"
            " /G1 << /BM [/Foo /Screen] /op false /TR2 [/Identity /Identity /Identity /Identity] /SMask /None >>"
            " /G2 << /SMask << /S /Luminosity /G 20 0 R /BC [0.5] /TR 11 0 R >> /TR /Default >> >>"
            " /XObject << /Fm 20 0 R /Im 21 0 R /PS 22 0 R >>"
            " /Font << /F1 << /Subtype /Type1 >> /F2 << /Subtype /Type0 /WMode 1 >> /T3 30 0 R >>"
            " /Pattern << /P0 40 0 R >>"
            " /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] >> >> >>");
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  // The resources are parsed once per process and shared by all inputs, while the font factory
  // below is set again on each call.
  static Objects* objects = buildResources();
  FontDictionary::setFontFactory(&FuzzFont::make);
  PdfObject resources = objects->fetch(1, 0);
  FuzzDevice device;
  // Even sizes draw glyphs one by one, and odd sizes ask for them together.
  device.oneByOne = size % 2 == 0;
  BoxRect page{0, 0, 612, 792};
  BoxRect crop{10, 10, 600, 780};
  PdfObject contents = PdfObject::makeStream(MemorySource::copyOf(data, static_cast<int64_t>(size)));
  {
    // The interpreter is scoped so it is destroyed before the function returns. A nonzero size % 3
    // passes the crop box, and size % 4 times 90 passes 0, 90, 180 or 270; for example, size 7
    // gets the crop box and 270.
    ContentInterpreter interp(objects, &device, 1, resources.getDict(), 72, 72, page, size % 3 ? &crop : nullptr,
                              static_cast<int32_t>(size % 4) * 90, nullptr, nullptr);
    interp.saveGraphicsState();
    interp.runContent(contents, true);
    interp.restoreGraphicsState();
  }
  return 0;
}
