// Helpers shared by the filter tests: memory-backed streams, whole-stream
// reads through both the byte and the bulk interfaces, and small encoders
// (zlib, LZW, PNG/TIFF predictors) that produce test input.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filters/filter_chain.h"
#include "filters/memory_source.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"
#include "pdf/object/pdf_stream.h"

namespace filtertest {

using Bytes = std::string;

inline std::unique_ptr<PdfStream> memoryStream(const Bytes& data) {
  return MemorySource::copyOf(data.data(), static_cast<int64_t>(data.size()));
}

// Every byte through nextByte(), checking peekByte() agrees on the way.
inline Bytes readByBytes(PdfStream* s, size_t limit = 1u << 26) {
  Bytes out;
  s->restart();
  for (;;) {
    int p = s->peekByte();
    int c = s->nextByte();
    if (p != c) ADD_FAILURE() << "peekByte " << p << " != nextByte " << c;
    if (c < 0 || out.size() >= limit) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// Every byte through readSome() in chunks of varying size.
inline Bytes readInChunks(PdfStream* s, size_t limit = 1u << 26) {
  Bytes out;
  s->restart();
  static const int32_t kChunks[] = {1, 7, 4096, 3, 65536, 250};
  uint8_t buf[65536];
  for (int i = 0;; ++i) {
    int32_t want = kChunks[i % 6];
    int32_t got = s->readSome(buf, want);
    if (got < 0 || got > want) ADD_FAILURE() << "readSome returned " << got << " for " << want;
    if (got <= 0 || out.size() >= limit) break;
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(got));
  }
  return out;
}

inline PdfObject paramsDict(std::initializer_list<std::pair<const char*, int32_t>> entries) {
  PdfObject d = PdfObject::makeDict(nullptr);
  for (const auto& [key, value] : entries) d.getDict()->insert(key, PdfObject::makeInt(value));
  return d;
}

// Decodes data with one filter through both interfaces; they must agree.
inline Bytes decode(const char* filter, const Bytes& data, const PdfObject& params = PdfObject::makeNull()) {
  std::unique_ptr<PdfStream> s = makeDecoder(filter, memoryStream(data), params);
  Bytes a = readByBytes(s.get());
  Bytes b = readInChunks(s.get());
  EXPECT_EQ(a, b) << "byte and bulk reads differ for " << filter;
  return a;
}

inline Bytes zlibCompress(const Bytes& data, int level, int flushEvery = 0) {
  z_stream z{};
  deflateInit(&z, level);
  Bytes out;
  std::vector<unsigned char> buf(1 << 16);
  size_t pos = 0;
  for (;;) {
    size_t chunk = flushEvery > 0 ? static_cast<size_t>(flushEvery) : data.size();
    size_t n = std::min(chunk, data.size() - pos);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + pos));
    z.avail_in = static_cast<uInt>(n);
    pos += n;
    int flush = pos >= data.size() ? Z_FINISH : Z_SYNC_FLUSH;
    do {
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  return out;
}

// Text-like and image-like test data of a given size, deterministic.
inline Bytes sampleData(size_t n, uint32_t seed) {
  Bytes out;
  out.reserve(n);
  uint32_t x = seed * 2654435761u + 1;
  static const char* kWords[] = {"BT ", "/F1 12 Tf ", "(Hello) Tj ", "ET\n", "0 0 m 10 20 l S\n", "q 1 0 0 1 ", "Q\n"};
  while (out.size() < n) {
    x = x * 1103515245u + 12345u;
    if ((x >> 28) < 10) {
      out += kWords[(x >> 8) % 7];
    } else {
      int run = static_cast<int>((x >> 4) % 40);
      for (int i = 0; i < run; ++i) out.push_back(static_cast<char>((x >> 16) + i * ((x >> 24) & 3)));
    }
  }
  out.resize(n);
  return out;
}

// MSB-first bit writer (LZW).
class MsbBitWriter {
public:
  void put(uint32_t code, int bits) {
    for (int b = bits - 1; b >= 0; --b) {
      acc_ = static_cast<uint8_t>(acc_ << 1 | ((code >> b) & 1));
      if (++n_ == 8) {
        out_.push_back(static_cast<char>(acc_));
        acc_ = 0;
        n_ = 0;
      }
    }
  }
  Bytes finish() {
    if (n_ > 0) out_.push_back(static_cast<char>(acc_ << (8 - n_)));
    n_ = 0;
    acc_ = 0;
    return out_;
  }

private:
  Bytes out_;
  uint8_t acc_ = 0;
  int n_ = 0;
};

// LSB-first bit writer (deflate).
class LsbBitWriter {
public:
  void put(uint32_t value, int bits) {
    for (int b = 0; b < bits; ++b) {
      acc_ |= static_cast<uint8_t>(((value >> b) & 1) << n_);
      if (++n_ == 8) flushByte();
    }
  }
  // A Huffman code is written most significant bit first.
  void putCode(uint32_t code, int len) {
    for (int b = len - 1; b >= 0; --b) put((code >> b) & 1, 1);
  }
  void alignToByte() {
    if (n_ > 0) flushByte();
  }
  void putByte(uint8_t b) {
    alignToByte();
    out_.push_back(static_cast<char>(b));
  }
  Bytes finish() {
    alignToByte();
    return out_;
  }

private:
  void flushByte() {
    out_.push_back(static_cast<char>(acc_));
    acc_ = 0;
    n_ = 0;
  }
  Bytes out_;
  uint8_t acc_ = 0;
  int n_ = 0;
};

// PDF LZW encoder; the code width follows the decoder's table size so that
// earlyChange 0 and 1 streams are both exact.
inline Bytes lzwEncode(const Bytes& in, int earlyChange) {
  MsbBitWriter w;
  std::vector<std::vector<int>> next;  // next[code][byte] = code of the extension
  int encNext = 258;
  int codesSinceClear = 0;
  auto width = [&]() {
    int decNext = 258 + (codesSinceClear > 0 ? codesSinceClear - 1 : 0) + earlyChange;
    return decNext >= 2048 ? 12 : decNext >= 1024 ? 11 : decNext >= 512 ? 10 : 9;
  };
  auto emit = [&](int code) {
    w.put(static_cast<uint32_t>(code), width());
    ++codesSinceClear;
  };
  auto reset = [&]() {
    next.assign(4096, std::vector<int>());
    encNext = 258;
    codesSinceClear = 0;
  };
  w.put(256, 9);
  reset();
  int cur = -1;
  for (unsigned char c : in) {
    if (cur < 0) {
      cur = c;
      continue;
    }
    std::vector<int>& ext = next[static_cast<size_t>(cur)];
    if (!ext.empty() && ext[c] != 0) {
      cur = ext[c];
      continue;
    }
    emit(cur);
    if (ext.empty()) ext.assign(256, 0);
    ext[c] = encNext++;
    cur = c;
    if (encNext >= 4093) {
      emit(256);
      reset();
    }
  }
  if (cur >= 0) emit(cur);
  emit(257);
  return w.finish();
}

inline uint8_t paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

// PNG-filters rows of rowBytes bytes with bpp bytes per pixel; row i uses
// filter type tags[i % tags.size()].
inline Bytes pngEncode(const Bytes& data, int rowBytes, int bpp, const std::vector<int>& tags) {
  Bytes out;
  Bytes prev(static_cast<size_t>(rowBytes), '\0');
  for (size_t r = 0; r * rowBytes < data.size(); ++r) {
    Bytes row = data.substr(r * rowBytes, static_cast<size_t>(rowBytes));
    row.resize(static_cast<size_t>(rowBytes), '\0');
    int tag = tags[r % tags.size()];
    out.push_back(static_cast<char>(tag));
    for (int i = 0; i < rowBytes; ++i) {
      int x = static_cast<uint8_t>(row[i]);
      int a = i >= bpp ? static_cast<uint8_t>(row[i - bpp]) : 0;
      int b = static_cast<uint8_t>(prev[i]);
      int c = i >= bpp ? static_cast<uint8_t>(prev[i - bpp]) : 0;
      int pred = tag == 1 ? a : tag == 2 ? b : tag == 3 ? (a + b) / 2 : tag == 4 ? paeth(a, b, c) : 0;
      out.push_back(static_cast<char>(x - pred));
    }
    prev = row;
  }
  return out;
}

// TIFF predictor 2 for 8-bit samples: each byte minus the byte one pixel
// (colors bytes) to its left in the same row.
inline Bytes tiffEncode8(const Bytes& data, int rowBytes, int colors) {
  Bytes out = data;
  for (size_t r = 0; r * rowBytes < data.size(); ++r)
    for (int i = rowBytes - 1; i >= colors; --i) {
      size_t k = r * rowBytes + static_cast<size_t>(i);
      if (k < data.size()) out[k] = static_cast<char>(data[k] - data[k - static_cast<size_t>(colors)]);
    }
  return out;
}

}  // namespace filtertest
