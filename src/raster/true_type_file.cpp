#include "raster/true_type_file.h"

TrueTypeFile::TrueTypeFile(const uint8_t* data, int32_t length) : FontDataReader(data, length) {}
TrueTypeFile::TrueTypeFile(std::vector<uint8_t> data) : FontDataReader(std::move(data)) {}
TrueTypeFile::~TrueTypeFile() = default;
int TrueTypeFile::cmapPlatform(int) const { return 0; }
int TrueTypeFile::cmapEncoding(int) const { return 0; }
int TrueTypeFile::findCmap(int, int) const { return -1; }
int TrueTypeFile::glyphForCode(int, uint32_t) const { return 0; }
int TrueTypeFile::glyphForName(std::string_view) const { return 0; }
std::vector<int32_t> TrueTypeFile::compactCidToGlyphMap() const { return {}; }
void TrueTypeFile::writeRepaired(const FontByteSink&) const {}
std::vector<uint8_t> TrueTypeFile::writeRepaired() const { return {}; }
std::unique_ptr<TrueTypeFile> loadTrueTypeFile(const char*) { return nullptr; }
std::unique_ptr<TrueTypeFile> makeTrueTypeFile(const uint8_t*, int32_t) { return nullptr; }
