#include "raster/compact_font_file.h"

CompactFontFile::CompactFontFile(const uint8_t* data, int32_t length) : FontDataReader(data, length) {}
CompactFontFile::CompactFontFile(std::vector<uint8_t> data) : FontDataReader(std::move(data)) {}
CompactFontFile::~CompactFontFile() = default;
const char* const* CompactFontFile::encoding() const { return nullptr; }
std::string CompactFontFile::glyphName(int) const { return {}; }
int CompactFontFile::charsetEntry(int) const { return 0; }
std::vector<int32_t> CompactFontFile::cidToGlyphMap() const { return {}; }
void CompactFontFile::writeAsType1(const char*, const char* const*, bool, const FontByteSink&) const {}
std::vector<uint8_t> CompactFontFile::writeAsType1(const char*, const char* const*, bool) const { return {}; }
std::unique_ptr<CompactFontFile> loadCompactFontFile(const char*) { return nullptr; }
std::unique_ptr<CompactFontFile> makeCompactFontFile(const uint8_t*, int32_t) { return nullptr; }
