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

#include "config/code_to_unicode_map.h"
#include "pdf/content/pdf_font.h"
#include "pdf/object/pdf_dict.h"
#include "test_objects.h"

namespace {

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
  TestObjects objs;
  objs.define(1, objs.stream(streamData));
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
