// CMap and ToUnicode parsing over arbitrary text. The first byte picks the
// code width of the ToUnicode parse (8, 16 or 32 bits); the rest is parsed
// both as a CMap (whose "usecmap" names come back as the same text, so
// chains and self-references are exercised) and as a ToUnicode map, then
// looked up.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "config/cmap_table.h"
#include "config/code_to_unicode_map.h"
#include "config/ps_tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int kBits[3] = {8, 16, 32};
  const int nBits = kBits[data[0] % 3];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  // As the settings' cache does: a used CMap is read once, and one that is
  // still being read (a cycle) gives nothing.
  std::map<std::string, SharedRef<CMapTable>> done;
  std::set<std::string> reading;
  CMapTable::UsedCMapSource used = [&](const ByteString& c, const ByteString& n, int depth) {
    const std::string name(n.chars(), static_cast<size_t>(n.length()));
    if (auto it = done.find(name); it != done.end()) return it->second;
    if (!reading.insert(name).second) return SharedRef<CMapTable>();
    PsTokenizer tokens(PsTokenizer::fromText(text));
    SharedRef<CMapTable> cmap = CMapTable::parseTokens(c, n, tokens, used, depth);
    reading.erase(name);
    done[name] = cmap;
    return cmap;
  };
  PsTokenizer tokens(PsTokenizer::fromText(text));
  SharedRef<CMapTable> cmap = CMapTable::parseTokens(ByteString("Fuzz"), ByteString("Fuzz-H"), tokens, used);
  int32_t consumed = 0;
  for (size_t i = 0; i < text.size(); i += static_cast<size_t>(consumed > 0 ? consumed : 1)) {
    cmap->lookupCid(text.data() + i, static_cast<int32_t>(text.size() - i), &consumed);
  }

  SharedRef<CodeToUnicodeMap> map = CodeToUnicodeMap::fromToUnicodeText(text, nBits, nullptr);
  uint32_t out[CodeToUnicodeMap::kMaxValues];
  for (uint32_t code = 0; code < 512; ++code) map->unicodeForCode(code, out, CodeToUnicodeMap::kMaxValues);
  return 0;
}
