#include "filters/flate_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "filter_test_util.h"
#include "filters/inline_source.h"

namespace {

using filtertest::Bytes;
using filtertest::LsbBitWriter;

Bytes inflate(const Bytes& zdata, const PdfObject& params = PdfObject::makeNull()) {
  return filtertest::decode("FlateDecode", zdata, params);
}

TEST(FlateDecoderTest, RoundTripsEveryCompressionLevel) {
  const Bytes data = filtertest::sampleData(300000, 1);
  for (int level = 0; level <= 9; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(inflate(filtertest::zlibCompress(data, level)), data);
  }
}

TEST(FlateDecoderTest, RoundTripsSyncFlushes) {
  // Sync flushes put empty stored blocks right after compressed blocks, while
  // whole bytes of input may still wait in the bit buffer.
  const Bytes data = filtertest::sampleData(120000, 2);
  for (int flushEvery : {1, 5, 333, 4096}) {
    for (int level : {1, 6, 9}) {
      SCOPED_TRACE(::testing::Message() << "flush " << flushEvery << " level " << level);
      Bytes small = flushEvery < 100 ? data.substr(0, 3000) : data;
      EXPECT_EQ(inflate(filtertest::zlibCompress(small, level, flushEvery)), small);
    }
  }
}

TEST(FlateDecoderTest, RoundTripsWithPredictors) {
  struct Case {
    int predictor, columns, colors, bits;
    std::vector<int> tags;  // PNG filter types by row; empty for TIFF
  } cases[] = {
      {15, 100, 3, 8, {0, 1, 2, 3, 4}},
      {10, 37, 1, 8, {4, 3, 2}},
      {12, 64, 1, 16, {1, 4}},
      {14, 50, 4, 8, {4}},
      {11, 33, 1, 4, {2, 1}},
      {10, 9, 1, 1, {3, 4}},
      {2, 100, 3, 8, {}},
      {2, 31, 1, 8, {}},
  };
  const Bytes data = filtertest::sampleData(40000, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "predictor " << c.predictor << " colors " << c.colors << " bits " << c.bits);
    const int bpp = (c.colors * c.bits + 7) / 8;
    const int rowBytes = (c.columns * c.colors * c.bits + 7) / 8;
    const Bytes usable = data.substr(0, data.size() / rowBytes * rowBytes);
    const Bytes encoded = c.predictor == 2 ? filtertest::tiffEncode8(usable, rowBytes, c.colors)
                                           : filtertest::pngEncode(usable, rowBytes, bpp, c.tags);
    PdfObject params = filtertest::paramsDict(
        {{"Predictor", c.predictor}, {"Columns", c.columns}, {"Colors", c.colors}, {"BitsPerComponent", c.bits}});
    for (int level = 0; level <= 9; ++level) {
      SCOPED_TRACE(level);
      EXPECT_EQ(inflate(filtertest::zlibCompress(encoded, level), params), usable);
    }
  }
}

// Hand-made deflate data: a zlib header, blocks written with LsbBitWriter,
// and no checksum (it is never read).
Bytes zlibHeader() { return Bytes("\x78\x9C"); }

// Fixed-Huffman code of a literal/length symbol.
void putFixed(LsbBitWriter& w, int sym) {
  if (sym < 144)
    w.putCode(0x30 + sym, 8);
  else if (sym < 256)
    w.putCode(0x190 + sym - 144, 9);
  else if (sym < 280)
    w.putCode(sym - 256, 7);
  else
    w.putCode(0xC0 + sym - 280, 8);
}

TEST(FlateDecoderTest, HandMadeBlocks) {
  struct Case {
    const char* name;
    Bytes body;  // after the zlib header
    Bytes expected;
  };
  std::vector<Case> cases;
  {
    // A stored block with LEN 0, then a final fixed block.
    LsbBitWriter w;
    w.put(0, 1);
    w.put(0, 2);
    w.alignToByte();
    for (uint8_t b : {0x00, 0x00, 0xFF, 0xFF}) w.putByte(b);
    w.put(1, 1);
    w.put(1, 2);
    putFixed(w, 'A');
    putFixed(w, 256);
    cases.push_back({"empty stored block", w.finish(), "A"});
  }
  {
    // Length symbols 286 and 287 copy 258 bytes.
    for (int sym : {285, 286, 287}) {
      LsbBitWriter w;
      w.put(1, 1);
      w.put(1, 2);
      putFixed(w, 'x');
      putFixed(w, sym);
      w.putCode(0, 5);  // distance 1
      putFixed(w, 256);
      cases.push_back({"length symbol", w.finish(), Bytes(259, 'x')});
    }
  }
  {
    // A distance reaching before the first byte copies zeros.
    LsbBitWriter w;
    w.put(1, 1);
    w.put(1, 2);
    putFixed(w, 'a');
    putFixed(w, 257);  // length 3
    w.putCode(3, 5);   // distance 4
    putFixed(w, 256);
    cases.push_back({"distance before start", w.finish(), Bytes("a\0\0\0", 4)});
  }
  {
    // NLEN is not checked.
    LsbBitWriter w;
    w.put(1, 1);
    w.put(0, 2);
    w.alignToByte();
    for (uint8_t b : {0x03, 0x00, 0x12, 0x34}) w.putByte(b);
    for (char c : Bytes("xyzIGNORED")) w.putByte(static_cast<uint8_t>(c));
    cases.push_back({"stored, bad NLEN", w.finish(), "xyz"});
  }
  {
    // A stored block cut short ends the data after what was there.
    LsbBitWriter w;
    w.put(1, 1);
    w.put(0, 2);
    w.alignToByte();
    for (uint8_t b : {0x10, 0x00, 0xEF, 0xFF}) w.putByte(b);
    for (char c : Bytes("short")) w.putByte(static_cast<uint8_t>(c));
    cases.push_back({"stored, truncated", w.finish(), "short"});
  }
  {
    // Output stops at a reserved block type, keeping what came before.
    LsbBitWriter w;
    w.put(0, 1);
    w.put(1, 2);
    putFixed(w, 'o');
    putFixed(w, 'k');
    putFixed(w, 256);
    w.put(1, 1);
    w.put(3, 2);
    cases.push_back({"reserved type", w.finish(), "ok"});
  }
  {
    // Fixed distance codes 30 and 31 are invalid.
    LsbBitWriter w;
    w.put(1, 1);
    w.put(1, 2);
    putFixed(w, 'q');
    putFixed(w, 257);
    w.putCode(30, 5);
    cases.push_back({"distance code 30", w.finish(), "q"});
  }
  {
    // Dynamic header with HDIST beyond 30 fails before any output.
    LsbBitWriter w;
    w.put(1, 1);
    w.put(2, 2);
    w.put(0, 5);
    w.put(30, 5);  // 31 distance codes
    w.put(15, 4);
    for (int i = 0; i < 40; ++i) w.put(0, 8);
    cases.push_back({"HDIST 31", w.finish(), ""});
  }
  {
    // Data after the final block is never read.
    LsbBitWriter w;
    w.put(1, 1);
    w.put(1, 2);
    putFixed(w, 'z');
    putFixed(w, 256);
    Bytes body = w.finish() + "garbage after the end";
    cases.push_back({"trailing data", body, "z"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inflate(zlibHeader() + c.body), c.expected);
  }
}

TEST(FlateDecoderTest, BadHeadersYieldNothing) {
  const Bytes body = filtertest::zlibCompress("payload", 6).substr(2);
  const Bytes headers[] = {
      Bytes("\x78\xBB"),  // preset dictionary flag (0x78BB is a multiple of 31)
      Bytes("\x78\x9D"),  // check not a multiple of 31
      Bytes("\x79\x9C"),  // method 9
      Bytes("\x78"),      // cut short
      Bytes(""),
  };
  for (const Bytes& h : headers) {
    SCOPED_TRACE(h.size());
    EXPECT_EQ(inflate(h + body), "");
  }
}

TEST(FlateDecoderTest, TruncatedDataYieldsAPrefix) {
  const Bytes data = filtertest::sampleData(20000, 4);
  const Bytes z = filtertest::zlibCompress(data, 9);
  for (size_t cut = 0; cut < z.size(); cut += 97) {
    SCOPED_TRACE(cut);
    Bytes out = inflate(z.substr(0, cut));
    EXPECT_EQ(out, data.substr(0, out.size()));
  }
}

TEST(FlateDecoderTest, NeverReadsPastTheDataFromAnInlineSource) {
  // Inline image data: the decoder must leave the content stream right after
  // the compressed bytes (at most into the checksum), so "EI" stays readable.
  const Bytes data = filtertest::sampleData(5000, 5);
  const Bytes z = filtertest::zlibCompress(data, 6);
  auto content = filtertest::memoryStream(z + "\nEI Q");
  content->restart();
  auto inlineSource = std::make_unique<InlineSource>(content.get(), PdfObject::makeNull(), false, 0);
  FlateDecoder decoder(std::move(inlineSource), 1, 1, 1, 8);
  decoder.restart();
  uint8_t buf[8192];
  EXPECT_EQ(decoder.readBytes(buf, sizeof buf), static_cast<int32_t>(data.size()));
  EXPECT_EQ(Bytes(reinterpret_cast<char*>(buf), data.size()), data);
  EXPECT_LE(content->position(), static_cast<int64_t>(z.size()));
}

TEST(FlateDecoderTest, RestartGivesTheSameBytesAgain) {
  const Bytes data = filtertest::sampleData(70000, 6);
  const Bytes encoded = filtertest::pngEncode(data.substr(0, 70000 / 7 * 7), 7, 1, {4, 1});
  PdfObject params = filtertest::paramsDict({{"Predictor", 12}, {"Columns", 7}});
  auto s = makeDecoder("FlateDecode", filtertest::memoryStream(filtertest::zlibCompress(encoded, 6)), params);
  Bytes first = filtertest::readInChunks(s.get());
  Bytes second = filtertest::readByBytes(s.get());
  EXPECT_EQ(first, data.substr(0, 70000 / 7 * 7));
  EXPECT_EQ(first, second);
}

}  // namespace
