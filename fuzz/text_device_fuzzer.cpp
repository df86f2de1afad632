// The text capture device under hostile content: arbitrary bytes run as a
// content stream by the content interpreter onto the device, with stand-in
// fonts (simple, Type 3 with its own matrix, vertical two-byte, one without
// Unicode values, one giving two values per code) and a resolution chosen
// by the first byte (0 included, as the hidden-text gate uses without
// "-r"). After the page the grouped words must be well formed.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/text_capture_device.h"
#include "filters/memory_source.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/content/font_dictionary.h"
#include "pdf/content/pdf_font.h"
#include "pdf/object/object_resolver.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"
#include "test_objects.h"

namespace {

// "K" picks the behaviour: 0 simple, 1 Type 3, 2 vertical two-byte, 3 no
// Unicode, 4 two Unicode values per code.
class StandInFont : public PdfFont {
public:
  StandInFont(const ByteString& tag, ObjectRef id, const PdfDict& dict) : PdfFont(tag, id) {
    valid_ = true;
    dict.findInt("K", &behaviour_);
    kind_ = behaviour_ == 1 ? FontKind::Type3 : behaviour_ == 2 ? FontKind::CidType0 : FontKind::Type1;
    PdfObject matrix = dict.find("FontMatrix");
    if (matrix.isArray())
      for (int32_t i = 0; i < 6 && i < matrix.getArray()->size(); ++i) matrix.getArray()->getNum(i, &fontMatrix_[i]);
    dict.findNum("Ascent", &ascent_);
  }
  static std::unique_ptr<PdfFont> make(ObjectResolver*, const ByteString& tag, ObjectRef id,
                                       const PdfDict& dict) {
    return std::make_unique<StandInFont>(tag, id, dict);
  }
  bool isComposite() const override { return behaviour_ == 2; }
  int32_t writingMode() const override { return behaviour_ == 2 ? 1 : 0; }
  int32_t decodeNextChar(const char* bytes, int32_t length, DecodedChar* out) const override {
    const int32_t n = behaviour_ == 2 && length >= 2 ? 2 : 1;
    uint32_t code = static_cast<uint8_t>(bytes[0]);
    if (n == 2) code = code << 8 | static_cast<uint8_t>(bytes[1]);
    out->code = code;
    out->unicode[0] = code;
    out->unicode[1] = code + 1;
    out->unicodeCount = behaviour_ == 3 ? 0 : behaviour_ == 4 ? 2 : 1;
    if (behaviour_ == 2) {
      out->dy = -1;
      out->originX = 0.5;
      out->originY = 0.88;
    } else {
      out->dx = (code % 7) * 0.15 - 0.2;  // some advances run backwards
    }
    return n;
  }

private:
  int32_t behaviour_ = 0;
};

const double kResolutions[] = {0, 24, 72, 300};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const FontDictionary::FontFactory previous = FontDictionary::setFontFactory(&StandInFont::make);
  TextCaptureDevice device(nullptr, true, (data[0] & 4) != 0, false);
  {
    TestObjects objs;
    PdfObject resources = objs.parse(
        "<< /Font << /F << /K 0 >> /T << /K 1 /FontMatrix [0.01 0 0.002 -0.02 0 0] >> "
        "/V << /K 2 >> /N << /K 3 >> /U << /K 4 /Ascent 0 >> >> >>");
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    PdfObject content = objs.parse("<< /Length " + std::to_string(size - 1) + " >>\nstream\n" +
                                   text + "\nendstream");
    const double dpi = kResolutions[data[0] & 3];
    ContentInterpreter interp(&objs, &device, 1, resources.getDict(), dpi, dpi,
                              BoxRect{0, 0, 200, 150}, nullptr, (data[0] >> 3 & 3) * 90, nullptr,
                              nullptr);
    interp.runContent(content, true);
  }
  FontDictionary::setFontFactory(previous);
  // Every grouped line holds words, each with characters and one more edge.
  bool any = false;
  for (const TextCaptureFlow& flow : device.page().flows())
    for (const TextCaptureBlock& block : flow)
      for (const TextCaptureLine& line : block) {
        if (line.empty()) __builtin_trap();
        any = true;
        for (const TextCaptureWord& word : line)
          if (word.text.empty() || word.edges.size() != word.text.size() + 1 || word.rotation < 0 ||
              word.rotation > 3)
            __builtin_trap();
      }
  if (any != device.containsText()) __builtin_trap();
  return 0;
}
