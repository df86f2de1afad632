// Font construction under hostile font dictionaries: the input is a font
// dictionary in PDF syntax, then (after a 0 byte) the bytes of a shown
// string, then (after another 0 byte) the data of a stream that the
// dictionary can reach as "1 0 R" (a font program, a ToUnicode CMap, a
// CIDToGIDMap, a glyph procedure). The font is built, every code of the
// string decoded, and the string read as a ToUnicode CMap of 8- and 16-bit
// codes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filters/memory_source.h"
#include "config/code_to_unicode_map.h"
#include "pdf/content/pdf_font.h"
#include "pdf/object/object_resolver.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"

namespace {

class Objects : public ObjectResolver {
public:
  PdfObject parse(const std::string& text) {
    texts_.push_back(text + "\n");
    const std::string& t = texts_.back();
    auto source = std::make_unique<MemorySource>(reinterpret_cast<const uint8_t*>(t.data()), 0,
                                                 static_cast<int64_t>(t.size()));
    PdfParser parser(this, std::make_unique<PdfLexer>(std::move(source)), true);
    return parser.readObject();
  }
  PdfObject fetch(int32_t num, int32_t) override { return num == 1 ? stream_ : PdfObject::makeNull(); }
  void setStream(const std::string& data) {
    stream_ = parse("<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  }

private:
  std::vector<std::string> texts_;
  PdfObject stream_ = PdfObject::makeNull();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t first = input.find('\0');
  std::string dictText = input.substr(0, first);
  std::string shown, streamData;
  if (first != std::string::npos) {
    size_t second = input.find('\0', first + 1);
    shown = input.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) streamData = input.substr(second + 1);
  }
  Objects objs;
  objs.setStream(streamData);
  PdfObject dict = objs.parse(dictText);
  if (dict.isDict()) {
    std::unique_ptr<PdfFont> font = makeFont(&objs, ByteString("F"), ObjectRef{9, 0}, *dict.getDict());
    if (font && font->isValid()) {
      const char* p = shown.data();
      int32_t left = static_cast<int32_t>(shown.size());
      while (left > 0) {
        DecodedChar ch;
        int32_t n = font->decodeNextChar(p, left, &ch);
        n = n < 1 ? 1 : n > left ? left : n;
        font->glyphProcedure(ch.code);
        p += n;
        left -= n;
      }
      font->readEmbeddedProgram();
    }
  }
  SharedRef<CodeToUnicodeMap> map8 = CodeToUnicodeMap::fromToUnicodeText(shown, 8, nullptr);
  SharedRef<CodeToUnicodeMap> map16 = CodeToUnicodeMap::fromToUnicodeText(shown, 16, nullptr);
  uint32_t values[8];
  map8->unicodeForCode(0x41, values, 8);
  map16->unicodeForCode(0x41, values, 8);
  return 0;
}
