// MqDecoder, Jbig2Bitmap and Jbig2Decoder with generic regions: round trips
// through a T.88 MQ encoder and generic region encoder written for the
// tests, MMR regions from libtiff's Group 4 encoder, page composition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_test_util.h"
#include "filters/jbig2_bitmap.h"
#include "filters/mq_decoder.h"
#include "jbig2_test_encoder.h"
#include "libtiff_fax.h"
#include "pdf/object/pdf_dict.h"
#include "util/limits.h"

namespace {

using filtertest::Bytes;
using jbig2test::Image;

// The bytes a JBIG2Decode stage delivers for a page: 1 = white.
Bytes pageBytes(const Image& page) {
  const int32_t stride = (page.width + 7) / 8;
  Bytes out(static_cast<size_t>(stride) * page.height, '\0');
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < stride * 8; ++x)
      if (x >= page.width ? true : !page.at(x, y))
        out[static_cast<size_t>(y) * stride + x / 8] |= static_cast<char>(0x80 >> (x % 8));
  return out;
}

// Padding bits after the last pixel of each row are not compared.
Bytes maskPadding(Bytes b, int32_t width) {
  const int32_t stride = (width + 7) / 8;
  if (width % 8 == 0) return b;
  for (size_t i = static_cast<size_t>(stride) - 1; i < b.size(); i += static_cast<size_t>(stride))
    b[i] = static_cast<char>(b[i] & (0xFF << (8 - width % 8)));
  return b;
}

Bytes decodeJbig2(const Bytes& data, const PdfObject& params = PdfObject::makeNull()) {
  return filtertest::decode("JBIG2Decode", data, params);
}

TEST(MqDecoderTest, RoundTripsEncodedBits) {
  // Skewed and even bit sources over a few contexts, so that states move
  // through the whole table and both exchanges happen.
  for (int skew : {1, 2, 8, 64}) {
    SCOPED_TRACE(skew);
    std::vector<int> bits;
    uint32_t s = static_cast<uint32_t>(skew) * 7919u;
    for (int i = 0; i < 20000; ++i) {
      s = s * 1103515245u + 12345u;
      bits.push_back((s >> 16) % static_cast<uint32_t>(skew) == 0 ? 1 : 0);
    }
    std::vector<uint8_t> encCx(4, 0), decCx(4, 0);
    jbig2test::MqEncoder enc;
    for (size_t i = 0; i < bits.size(); ++i) enc.encode(bits[i], &encCx[i % 4]);
    std::string data = enc.finish();
    MqDecoder dec;
    dec.start(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    int wrong = 0;
    for (size_t i = 0; i < bits.size(); ++i) wrong += dec.decodeBit(&decCx[i % 4]) != bits[i];
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(encCx, decCx);
    EXPECT_LE(dec.position(), data.size());
  }
}

TEST(MqDecoderTest, ReadsNothingPastItsData) {
  // Data cut short (and empty data) decode as if followed by 0xFF bytes.
  const uint8_t bytes[] = {0x12, 0xFF, 0x7F, 0x00};
  MqDecoder a, b;
  a.start(bytes, 2);
  const uint8_t padded[] = {0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  b.start(padded, sizeof padded);
  uint8_t ca = 0, cb = 0;
  for (int i = 0; i < 40; ++i) EXPECT_EQ(a.decodeBit(&ca), b.decodeBit(&cb));
  MqDecoder empty;
  empty.start(nullptr, 0);
  uint8_t c = 0;
  for (int i = 0; i < 100; ++i) empty.decodeBit(&c);
}

TEST(MqDecoderTest, ExhaustedOnlyWellPastTheData) {
  // A whole encoded stream never reads far past its end; filler does.
  jbig2test::MqEncoder enc;
  std::vector<uint8_t> cx(2, 0);
  for (int i = 0; i < 5000; ++i) enc.encode(i % 7 == 0, &cx[i % 2]);
  std::string data = enc.finish();
  MqDecoder dec;
  dec.start(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  std::vector<uint8_t> dcx(2, 0);
  for (int i = 0; i < 5000; ++i) dec.decodeBit(&dcx[i % 2]);
  EXPECT_FALSE(dec.exhausted());
  int bits = 0;
  while (!dec.exhausted() && bits < 1000000) dec.decodeBit(&dcx[bits++ % 2]);
  EXPECT_TRUE(dec.exhausted());
}

TEST(Jbig2BitmapTest, CombineOperatorsAndClipping) {
  // A 20x3 destination of pattern 0110..., a 13x2 source placed at x 5 and
  // 11 (clipped at the right) and y 2 (clipped at the bottom).
  struct Case {
    Jbig2Combine op;
    int (*f)(int d, int s);
  };
  const Case cases[] = {
      {Jbig2Combine::Or, [](int d, int s) { return d | s; }},
      {Jbig2Combine::And, [](int d, int s) { return d & s; }},
      {Jbig2Combine::Xor, [](int d, int s) { return d ^ s; }},
      {Jbig2Combine::Xnor, [](int d, int s) { return 1 - (d ^ s); }},
      {Jbig2Combine::Replace, [](int, int s) { return s; }},
  };
  for (const Case& c : cases) {
    for (int64_t x : {5, 11, 0, 8}) {
      for (int64_t y : {0, 2}) {
        SCOPED_TRACE(::testing::Message() << "op " << static_cast<int>(c.op) << " at " << x << "," << y);
        Jbig2Bitmap dst(20, 3), src(13, 2);
        for (int i = 0; i < 20 * 3; ++i)
          if ((i % 4 == 1) || (i % 4 == 2)) dst.row(i / 20)[(i % 20) / 8] |= static_cast<uint8_t>(0x80 >> (i % 20 % 8));
        for (int i = 0; i < 13 * 2; ++i)
          if (i % 3 == 0) src.row(i / 13)[(i % 13) / 8] |= static_cast<uint8_t>(0x80 >> (i % 13 % 8));
        Jbig2Bitmap before = dst;
        dst.combine(src, x, y, c.op);
        for (int py = 0; py < 3; ++py)
          for (int px = 0; px < 20; ++px) {
            int d = before.pixel(px, py);
            bool inside = px >= x && px < x + 13 && py >= y && py < y + 2;
            int want = inside ? c.f(d, src.pixel(px - x, py - y)) : d;
            ASSERT_EQ(dst.pixel(px, py), want) << px << "," << py;
          }
      }
    }
  }
}

TEST(Jbig2BitmapTest, SizeBound) {
  EXPECT_TRUE(Jbig2Bitmap::sizeAllowed(8 * 1024, limits::kMaxJbig2BitmapBytes / 1024));
  EXPECT_FALSE(Jbig2Bitmap::sizeAllowed(8 * 1024, limits::kMaxJbig2BitmapBytes / 1024 + 1));
  EXPECT_FALSE(Jbig2Bitmap(8 * 1024, limits::kMaxJbig2BitmapBytes / 1024 + 1).hasPixels());
  EXPECT_TRUE(Jbig2Bitmap(9, 2).hasPixels());
  EXPECT_FALSE(Jbig2Bitmap(0, 5).hasPixels());
  EXPECT_FALSE(Jbig2Bitmap(5, -1).hasPixels());
  EXPECT_FALSE(Jbig2Bitmap(int64_t{0xFFFFFFFF}, 1).hasPixels());
}

TEST(Jbig2DecoderTest, GenericRegionsRoundTrip) {
  // Every template with and without typical prediction, nominal and moved
  // adaptive pixels, on widths around byte boundaries.
  struct Case {
    int templateId;
    bool tpgdon;
    bool movedAt;
  };
  std::vector<Case> cases;
  for (int t = 0; t < 4; ++t)
    for (bool tp : {false, true})
      for (bool moved : {false, true}) cases.push_back({t, tp, moved});
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {7, 5}, {64, 40}, {203, 37}};
  for (const Case& c : cases) {
    for (auto [w, h] : sizes) {
      SCOPED_TRACE(::testing::Message() << "template " << c.templateId << " tpgdon " << c.tpgdon << " moved AT "
                                        << c.movedAt << " size " << w << "x" << h);
      Image im = jbig2test::sampleImage(w, h, static_cast<uint32_t>(w * 31 + c.templateId));
      jbig2test::GenericOptions o = jbig2test::nominal(c.templateId, c.tpgdon);
      if (c.movedAt) {
        o.at[0][0] = -5;
        o.at[0][1] = -3;
        o.at[1][0] = 6;
        o.at[1][1] = -1;
        o.at[2][0] = -1;
        o.at[2][1] = 0;  // the pixel just decoded
        o.at[3][0] = 0;
        o.at[3][1] = -4;
      }
      Bytes data = jbig2test::segment(0, 48, jbig2test::pageInformation(w, h, false)) +
                   jbig2test::segment(1, 38, jbig2test::genericRegion(im, 0, 0, 0, o)) +
                   jbig2test::segment(2, 49, "");
      EXPECT_EQ(maskPadding(decodeJbig2(data), w), maskPadding(pageBytes(im), w));
    }
  }
}

TEST(Jbig2DecoderTest, PageComposition) {
  const Image a = jbig2test::sampleImage(40, 12, 1);
  const Image b = jbig2test::sampleImage(30, 9, 2);
  const jbig2test::GenericOptions o = jbig2test::nominal(0, false);
  // The expected page, composed pixel by pixel.
  auto compose = [](Image page, const Image& r, int32_t x, int32_t y, int op) {
    for (int32_t py = y; py < std::min(page.height, y + r.height); ++py)
      for (int32_t px = x; px < std::min(page.width, x + r.width); ++px) {
        uint8_t& d = page.px[static_cast<size_t>(py) * page.width + px];
        int s = r.at(px - x, py - y);
        d = static_cast<uint8_t>(op == 0 ? d | s : op == 1 ? d & s : op == 2 ? d ^ s : op == 3 ? 1 - (d ^ s) : s);
      }
    return page;
  };
  auto blank = [](int32_t w, int32_t h, bool black) {
    return Image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, black ? 1 : 0)};
  };
  for (int op = 0; op <= 4; ++op) {
    for (bool black : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "operator " << op << " default black " << black);
      // Region a at (3, 2) with OR, region b at (25, 6) (clipped) with op;
      // an extension segment and an unknown type in between are skipped.
      Bytes data = jbig2test::segment(0, 48, jbig2test::pageInformation(50, 14, black)) +
                   jbig2test::segment(1, 38, jbig2test::genericRegion(a, 3, 2, 0, o)) +
                   jbig2test::segment(2, 62, "\x20\x00\x00\x00junk") + jbig2test::segment(3, 33, "xyz") +
                   jbig2test::segment(4, 39, jbig2test::genericRegion(b, 25, 6, op, o));
      Image want = compose(compose(blank(50, 14, black), a, 3, 2, 0), b, 25, 6, op);
      EXPECT_EQ(maskPadding(decodeJbig2(data), 50), maskPadding(pageBytes(want), 50));
    }
  }
}

TEST(Jbig2DecoderTest, StripedPageGrows) {
  // Height 0xFFFFFFFF with stripes of 8 rows: regions below the current
  // height extend the page (new rows take the default pixel).
  const Image a = jbig2test::sampleImage(16, 8, 3);
  const Image b = jbig2test::sampleImage(16, 8, 4);
  const jbig2test::GenericOptions o = jbig2test::nominal(1, true);
  for (uint16_t stripe : {8, 0}) {
    SCOPED_TRACE(stripe);
    Bytes data = jbig2test::segment(0, 48, jbig2test::pageInformation(16, 0xFFFFFFFF, false, stripe)) +
                 jbig2test::segment(1, 38, jbig2test::genericRegion(a, 0, 0, 0, o)) +
                 jbig2test::segment(2, 50, "\x00\x00\x00\x07") +
                 jbig2test::segment(3, 38, jbig2test::genericRegion(b, 0, 12, 0, o));
    Image want{16, 20, std::vector<uint8_t>(16 * 20)};
    std::copy(a.px.begin(), a.px.end(), want.px.begin());
    std::copy(b.px.begin(), b.px.end(), want.px.begin() + 16 * 12);
    EXPECT_EQ(decodeJbig2(data), pageBytes(want));
  }
}

TEST(Jbig2DecoderTest, MmrRegionFromGroup4Data) {
  faxtest::Image fax = faxtest::runImage(77, 30, 5);
  Image im{77, 30, fax.black};
  std::string g4 = faxtest::encode(fax, {faxtest::Coding::Group4});
  // With and without the EOFB at the end of the coded data.
  for (bool eofb : {true, false}) {
    SCOPED_TRACE(eofb);
    std::string mmr = eofb ? g4 : g4.substr(0, g4.size() - 3);
    Bytes data = jbig2test::segment(0, 48, jbig2test::pageInformation(77, 30, false)) +
                 jbig2test::segment(1, 38, jbig2test::genericRegion(im, 0, 0, 0, {}, &mmr));
    EXPECT_EQ(maskPadding(decodeJbig2(data), 77), maskPadding(pageBytes(im), 77));
  }
}

TEST(Jbig2DecoderTest, GlobalsAndDamage) {
  const Image a = jbig2test::sampleImage(24, 6, 6);
  const jbig2test::GenericOptions o = jbig2test::nominal(2, false);
  const Bytes region = jbig2test::segment(1, 38, jbig2test::genericRegion(a, 0, 0, 0, o));
  const Bytes page = jbig2test::segment(0, 48, jbig2test::pageInformation(24, 6, false));

  // Segments of "JBIG2Globals" are read before the page's own.
  PdfObject params = PdfObject::makeDict(nullptr);
  params.getDict()->insert("JBIG2Globals", PdfObject::makeStream(filtertest::memoryStream(page)));
  EXPECT_EQ(decodeJbig2(region, params), pageBytes(a));

  // No page information: no output.
  EXPECT_EQ(decodeJbig2(region), "");
  // A truncated header after a good region: the page so far.
  EXPECT_EQ(decodeJbig2(page + region + "\x00\x00\x00\x05\x26"), pageBytes(a));
  // A region that cannot be made (width 0) ends the reading.
  Image empty{0, 6, {}};
  EXPECT_EQ(decodeJbig2(page + jbig2test::segment(1, 38, jbig2test::genericRegion(empty, 0, 0, 0, o)) + region),
            pageBytes(Image{24, 6, std::vector<uint8_t>(24 * 6)}));
  // Coded data cut short still decodes every row (missing bytes read as
  // 0xFF); the page keeps its size.
  Bytes cut = page + region.substr(0, region.size() - 6);
  EXPECT_EQ(decodeJbig2(cut).size(), pageBytes(a).size());
  // A region far taller than its data stops at the end of the data; the
  // rest stays white.
  Bytes tallRegion = jbig2test::segment(1, 38, jbig2test::genericRegion(Image{64, 2, std::vector<uint8_t>(128, 1)}, 0,
                                                                          0, 0, o));
  tallRegion[11 + 5] = 0x10;  // height 2 -> 2^20 + 2
  Bytes tallOut = decodeJbig2(jbig2test::segment(0, 48, jbig2test::pageInformation(64, (1 << 20) + 2, false)) +
                              tallRegion);
  ASSERT_EQ(tallOut.size(), static_cast<size_t>(8 << 20) + 16);
  EXPECT_EQ(tallOut.substr(0, 16), Bytes(16, '\0'));
  EXPECT_EQ(tallOut.find_first_not_of('\xFF', 1 << 20), Bytes::npos);
  // A long-form referred-to segment list (count 7: one byte of retention
  // bits) is stepped over.
  Bytes longForm("\x00\x00\x00\x05\x3E\xE0\x00\x00\x07\x00\x01\x02\x03\x04\x05\x06\x07\x01\x00\x00\x00\x00", 22);
  EXPECT_EQ(decodeJbig2(page + longForm + region), pageBytes(a));
}

}  // namespace
