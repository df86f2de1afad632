// The configuration keyword parser over arbitrary configuration text, then a
// few lookups over whatever it registered.
//
// The text is written to a temporary file and read the way the program reads
// its configuration. Every "/" is replaced by "_" first: "include" and
// "nameToUnicode" lines would otherwise open devices such as /dev/zero or
// /dev/stdin, which never end.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "config/global_settings.h"
#include "util/file_helpers.h"
#include "util/resource_file.h"

namespace {

class ConfigFile {
public:
  ConfigFile() {
    FILE* f = nullptr;
    if (createTempFile(&name_, &f, "wb", ".rc")) std::fclose(f);
  }
  ~ConfigFile() {
    if (!name_.empty()) unlink(name_.chars());
  }
  const ByteString& name() const { return name_; }

private:
  ByteString name_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ConfigFile configFile;
  if (configFile.name().empty()) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text) {
    if (c == '/') c = '_';
  }
  FILE* f = std::fopen(configFile.name().chars(), "wb");
  if (!f) return 0;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);

  GlobalSettings settings(configFile.name());
  // Look up the words of the text: names that may have been registered.
  size_t start = 0;
  for (int words = 0; words < 16 && start < text.size(); ++words) {
    size_t end = text.find_first_of(" \t\r\n", start);
    if (end == std::string::npos) end = text.size();
    ByteString word(text.data() + start, static_cast<int32_t>(end - start));
    settings.glyphNameToUnicode(word.view());
    settings.findDisplayFont(word);
    settings.cidToUnicodeFile(word);
    settings.unicodeToUnicodeFile(word);
    settings.searchFontDirs(word, {".pfb", ".ttf"});
    if (ResourceFile* file = settings.openCMapFile(word, word)) closeResourceFile(file);
    start = end + 1;
  }
  return 0;
}
