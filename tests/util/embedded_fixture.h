// Builds compiled-in resource rows in tests: each text is deflated with zlib
// and scrambled with the key, as the real table stores them.
#pragma once

#include <zlib.h>

#include <deque>
#include <string>
#include <vector>

#include "util/resource_file.h"

class EmbeddedFixture {
public:
  static constexpr unsigned char kKey = 0x5a;

  void add(const char* name, const std::string& text) {
    uLongf size = compressBound(text.size());
    std::vector<unsigned char> packed(size);
    compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9);
    packed.resize(size);
    for (auto& b : packed) b ^= kKey;
    blocks_.push_back(std::move(packed));
    rows_.push_back({name, static_cast<uint32_t>(blocks_.back().size()), blocks_.back().data()});
  }
  void addAbsent(const char* name) { rows_.push_back({name, 0, nullptr}); }
  void install() { setEmbeddedResources(rows_.data(), static_cast<int>(rows_.size()), kKey); }
  ~EmbeddedFixture() { setEmbeddedResources(nullptr, 0, 0); }

private:
  std::deque<std::vector<unsigned char>> blocks_;
  std::vector<EmbeddedResource> rows_;
};
