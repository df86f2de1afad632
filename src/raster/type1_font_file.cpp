#include "raster/type1_font_file.h"

const char* const kType1StandardEncoding[256] = {};
Type1FontFile::Type1FontFile(const uint8_t* data, int32_t length) : data_(data), length_(length) {}
Type1FontFile::Type1FontFile(std::vector<uint8_t> data)
    : owned_(std::move(data)), data_(owned_.data()), length_(static_cast<int32_t>(owned_.size())) {}
const char* Type1FontFile::name() { return nullptr; }
const char* const* Type1FontFile::encoding() { return nullptr; }
bool Type1FontFile::encodingIsStandard() { return false; }
std::unique_ptr<Type1FontFile> loadType1FontFile(const char*) { return nullptr; }
