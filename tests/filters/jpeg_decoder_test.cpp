#include "filters/jpeg_decoder.h"
#include "filters/jpeg_huffman_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "filter_test_util.h"
#include "jpeg_test_util.h"
#include "util/limits.h"

namespace {

using filtertest::Bytes;
using jpegtest::EncodeOptions;

int componentsOf(J_COLOR_SPACE input) { return input == JCS_GRAYSCALE ? 1 : input == JCS_CMYK ? 4 : 3; }

Bytes encodeTestImage(const EncodeOptions& o, uint32_t seed = 1) {
  return jpegtest::encode(o, jpegtest::testImage(o.width, o.height, componentsOf(o.input), seed));
}

Bytes decodeJpeg(const Bytes& jpeg, int colorTransform = -1) {
  PdfObject params = colorTransform < 0 ? PdfObject::makeNull() : filtertest::paramsDict({{"ColorTransform", colorTransform}});
  return filtertest::decode("DCTDecode", jpeg, params);
}

// Our samples against libjpeg-turbo's. Both use an accurate integer IDCT,
// but with different constants and rounding, so single samples differ by 1;
// through the YCbCr conversion (factors up to 1.772 on Cb and Cr) a 1 in
// each of Y, Cb and Cr can add up to 3 in R, G or B.
void expectCloseToReference(const Bytes& ours, const Bytes& ref, int tolerance) {
  ASSERT_EQ(ours.size(), ref.size());
  size_t exact = 0;
  int worst = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    int d = std::abs(static_cast<uint8_t>(ours[i]) - static_cast<uint8_t>(ref[i]));
    if (d == 0) ++exact;
    if (d > worst) worst = d;
  }
  EXPECT_LE(worst, tolerance);
  // Differences are rare rounding cases, not a bias.
  EXPECT_GE(exact * 10, ref.size() * 8) << exact << " of " << ref.size() << " exact";
}

// Replaces the segment of marker code m (its first occurrence) by `with`.
Bytes replaceSegment(const Bytes& jpeg, uint8_t m, const Bytes& with) {
  for (size_t i = 2; i + 4 <= jpeg.size();) {
    if (static_cast<uint8_t>(jpeg[i]) != 0xFF) break;
    uint8_t code = static_cast<uint8_t>(jpeg[i + 1]);
    size_t len = static_cast<uint8_t>(jpeg[i + 2]) << 8 | static_cast<uint8_t>(jpeg[i + 3]);
    if (code == m) return jpeg.substr(0, i) + with + jpeg.substr(i + 2 + len);
    if (code == 0xDA) break;
    i += 2 + len;
  }
  ADD_FAILURE() << "no segment " << int{m};
  return jpeg;
}

// The offset of the first segment with marker code m.
size_t findSegment(const Bytes& jpeg, uint8_t m) {
  for (size_t i = 2; i + 4 <= jpeg.size();) {
    if (static_cast<uint8_t>(jpeg[i + 1]) == m) return i;
    i += 2 + (static_cast<uint8_t>(jpeg[i + 2]) << 8 | static_cast<uint8_t>(jpeg[i + 3]));
  }
  return Bytes::npos;
}

TEST(JpegDecoderTest, MatchesLibjpegTurbo) {
  struct Case {
    const char* name;
    J_COLOR_SPACE input, stored;
    int h, v, width, height, restart;
    bool progressive;
    int tolerance;
    bool scanPerComponent = false;
  } cases[] = {
      {"gray", JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1, 61, 37, 0, false, 1},
      {"gray progressive", JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1, 61, 37, 0, true, 1},
      {"YCbCr 4:4:4", JCS_RGB, JCS_YCbCr, 1, 1, 64, 48, 0, false, 3},
      {"YCbCr 4:2:2", JCS_RGB, JCS_YCbCr, 2, 1, 50, 31, 0, false, 3},
      {"YCbCr 4:2:0", JCS_RGB, JCS_YCbCr, 2, 2, 67, 45, 0, false, 3},
      {"YCbCr 4:2:0 width 17", JCS_RGB, JCS_YCbCr, 2, 2, 17, 19, 0, false, 3},
      {"YCbCr 4:4:0", JCS_RGB, JCS_YCbCr, 1, 2, 40, 40, 0, false, 3},
      {"YCbCr 4:1:1", JCS_RGB, JCS_YCbCr, 4, 1, 70, 20, 0, false, 3},
      {"YCbCr 4:2:0 progressive", JCS_RGB, JCS_YCbCr, 2, 2, 67, 45, 0, true, 3},
      {"YCbCr 4:2:2 progressive width 17", JCS_RGB, JCS_YCbCr, 2, 1, 17, 23, 0, true, 3},
      {"RGB stored (Adobe, no transform)", JCS_RGB, JCS_RGB, 1, 1, 33, 30, 0, false, 1},
      {"CMYK (Adobe, no transform)", JCS_CMYK, JCS_CMYK, 1, 1, 40, 24, 0, false, 1},
      {"YCCK (Adobe transform 2)", JCS_CMYK, JCS_YCCK, 2, 2, 40, 24, 0, false, 3},
      {"YCCK progressive", JCS_CMYK, JCS_YCCK, 2, 1, 41, 25, 0, true, 3},
      {"restart every MCU", JCS_RGB, JCS_YCbCr, 2, 2, 100, 40, 1, false, 3},
      {"restart every 3 MCUs", JCS_RGB, JCS_YCbCr, 1, 1, 90, 30, 3, false, 3},
      {"restart progressive", JCS_RGB, JCS_YCbCr, 2, 2, 90, 50, 2, true, 3},
      {"gray restart", JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1, 130, 20, 5, false, 1},
      {"sequential, one scan per component", JCS_RGB, JCS_YCbCr, 2, 2, 37, 29, 0, false, 3, true},
      {"sequential, one scan per component, restarts", JCS_CMYK, JCS_YCCK, 2, 1, 45, 21, 2, false, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EncodeOptions o;
    o.input = c.input;
    o.stored = c.stored;
    o.hSample = c.h;
    o.vSample = c.v;
    o.width = c.width;
    o.height = c.height;
    o.restartInterval = c.restart;
    o.progressive = c.progressive;
    o.scanPerComponent = c.scanPerComponent;
    // JFIF only for the color spaces it allows (libjpeg would otherwise let
    // it win over an Adobe marker).
    o.jfif = c.stored == JCS_YCbCr || c.stored == JCS_GRAYSCALE;
    const Bytes jpeg = encodeTestImage(o);
    const Bytes ours = decodeJpeg(jpeg);
    ASSERT_EQ(ours.size(), static_cast<size_t>(c.width) * c.height * componentsOf(c.input));
    expectCloseToReference(ours, jpegtest::referenceDecode(jpeg), c.tolerance);
  }
}

TEST(JpegDecoderTest, ProgressiveDecodesLikeItsBaselineEquivalent) {
  // Same quantisation tables, so the same coefficients; the progressive
  // file codes them in spectral bands and successive-approximation passes.
  for (int quality : {50, 90, 100}) {
    SCOPED_TRACE(quality);
    EncodeOptions o;
    o.width = 75;
    o.height = 53;
    o.hSample = o.vSample = 2;
    o.quality = quality;
    const Bytes baseline = decodeJpeg(encodeTestImage(o, 5));
    o.progressive = true;
    EXPECT_EQ(decodeJpeg(encodeTestImage(o, 5)), baseline);
  }
}

TEST(JpegDecoderTest, RgbComponentIdsWithoutJfifAreNotTransformed) {
  // Components with ids 'R', 'G', 'B', with the Adobe marker removed.
  EncodeOptions o;
  o.width = o.height = 24;
  o.stored = JCS_RGB;
  o.jfif = false;
  const Bytes noAdobe = replaceSegment(encodeTestImage(o), 0xEE, Bytes());
  const Bytes plain = decodeJpeg(noAdobe, 0);
  const Bytes transformed = decodeJpeg(noAdobe, 1);
  ASSERT_NE(plain, transformed);
  EXPECT_EQ(decodeJpeg(noAdobe), plain);
  // With a JFIF marker the same components are taken as YCbCr.
  const Bytes jfif("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  EXPECT_EQ(decodeJpeg(noAdobe.substr(0, 2) + jfif + noAdobe.substr(2)), transformed);
}

TEST(JpegDecoderTest, AdobeTransformOverridesParameter) {
  EncodeOptions o;
  o.width = o.height = 24;
  o.stored = JCS_RGB;
  const Bytes rgb = encodeTestImage(o);  // Adobe marker, transform 0
  const Bytes noAdobe = replaceSegment(rgb, 0xEE, Bytes());
  // With the marker, "ColorTransform" 1 is ignored; without it, it applies.
  EXPECT_EQ(decodeJpeg(rgb, 1), decodeJpeg(rgb, 0));
  EXPECT_NE(decodeJpeg(noAdobe, 1), decodeJpeg(noAdobe, 0));
  EXPECT_EQ(decodeJpeg(noAdobe, 0), decodeJpeg(rgb, 0));

  // A YCCK image whose Adobe transform byte is 2 is converted and inverted;
  // forcing "no transform" with the parameter does nothing against it.
  o.input = JCS_CMYK;
  o.stored = JCS_YCCK;
  const Bytes ycck = encodeTestImage(o);
  EXPECT_EQ(decodeJpeg(ycck, 0), decodeJpeg(ycck));
  expectCloseToReference(decodeJpeg(ycck), jpegtest::referenceDecode(ycck), 3);
}

TEST(JpegDecoderTest, SolidImageDecodesExactly) {
  // A flat gray block has only a DC coefficient; the shortcut and the full
  // transform agree with the true value.
  EncodeOptions o;
  o.input = o.stored = JCS_GRAYSCALE;
  o.width = 20;
  o.height = 10;
  o.quality = 100;
  const Bytes jpeg = jpegtest::encode(o, std::vector<uint8_t>(200, 77));
  EXPECT_EQ(decodeJpeg(jpeg), Bytes(200, 77));
}

TEST(JpegDecoderTest, TruncatedBaselineKeepsWholeMcuRows) {
  EncodeOptions o;
  o.width = 80;
  o.height = 64;
  o.hSample = o.vSample = 2;  // MCU rows of 16 lines
  const Bytes jpeg = encodeTestImage(o);
  const Bytes full = decodeJpeg(jpeg);
  const size_t mcuRowBytes = 16 * 80 * 3;
  ASSERT_EQ(full.size(), 4 * mcuRowBytes);
  for (size_t keep : {jpeg.size() * 3 / 4, jpeg.size() / 2, findSegment(jpeg, 0xDA) + 20}) {
    SCOPED_TRACE(keep);
    const Bytes part = decodeJpeg(jpeg.substr(0, keep));
    EXPECT_EQ(part.size() % mcuRowBytes, 0u);
    EXPECT_LT(part.size(), full.size());
    EXPECT_EQ(part, full.substr(0, part.size()));
  }
  EXPECT_GT(decodeJpeg(jpeg.substr(0, jpeg.size() * 3 / 4)).size(), 0u);
  // Cut before the scan: no data at all.
  EXPECT_EQ(decodeJpeg(jpeg.substr(0, findSegment(jpeg, 0xDA) + 5)), Bytes());
}

TEST(JpegDecoderTest, TruncatedProgressiveDeliversWholeImage) {
  EncodeOptions o;
  o.width = 48;
  o.height = 40;
  o.progressive = true;
  const Bytes jpeg = encodeTestImage(o);
  const Bytes full = decodeJpeg(jpeg);
  // The first scans (DC) are complete; the rest are missing: every sample is
  // still delivered, close to the image only in its block averages.
  const Bytes part = decodeJpeg(jpeg.substr(0, jpeg.size() / 3));
  ASSERT_EQ(part.size(), full.size());
  EXPECT_NE(part, full);
}

TEST(JpegDecoderTest, RestartMarkers) {
  EncodeOptions o;
  o.width = 8 * 20;
  o.height = 16;
  o.input = o.stored = JCS_GRAYSCALE;
  o.restartInterval = 1;  // 40 MCUs: RST0..RST7 wrap five times
  const Bytes jpeg = encodeTestImage(o);
  const Bytes full = decodeJpeg(jpeg);
  ASSERT_EQ(full.size(), 160u * 16);
  expectCloseToReference(full, jpegtest::referenceDecode(jpeg), 1);

  // Make the 25th restart marker (in the second MCU row) wrong: the first
  // MCU row (8 lines) is kept, then the data ends.
  Bytes bad = jpeg;
  int seen = 0;
  for (size_t i = findSegment(jpeg, 0xDA); i + 1 < bad.size(); ++i) {
    uint8_t m = static_cast<uint8_t>(bad[i + 1]);
    if (static_cast<uint8_t>(bad[i]) == 0xFF && m >= 0xD0 && m <= 0xD7 && ++seen == 25) {
      bad[i + 1] = static_cast<char>(m == 0xD7 ? 0xD0 : m + 1);
      break;
    }
  }
  ASSERT_EQ(seen, 25);
  EXPECT_EQ(decodeJpeg(bad), full.substr(0, 160 * 8));
}

TEST(JpegDecoderTest, MalformedHeadersGiveNoData) {
  EncodeOptions o;
  o.width = 32;
  o.height = 16;
  const Bytes jpeg = encodeTestImage(o);
  const size_t sof = findSegment(jpeg, 0xC0);
  const size_t sos = findSegment(jpeg, 0xDA);
  ASSERT_NE(sof, Bytes::npos);
  ASSERT_NE(sos, Bytes::npos);
  auto patched = [&](size_t at, uint8_t value) {
    Bytes b = jpeg;
    b[at] = static_cast<char>(value);
    return b;
  };
  struct Case {
    const char* name;
    Bytes data;
  } cases[] = {
      {"12-bit precision", patched(sof + 4, 12)},
      {"zero width", [&] { Bytes b = patched(sof + 7, 0); b[sof + 8] = 0; return b; }()},
      {"five components", patched(sof + 9, 5)},
      {"sampling factor 0", patched(sof + 11, 0x20)},
      {"sampling factor 5", patched(sof + 11, 0x51)},
      {"quantisation table 4", patched(sof + 12, 4)},
      {"quantisation table never defined", patched(sof + 12, 3)},
      {"arithmetic coding (SOF9)", patched(sof + 1, 0xC9)},
      {"scan length", patched(sos + 3, 13)},
      {"scan component unknown", patched(sos + 5, 9)},
      {"Huffman table never defined", patched(sos + 6, 0x33)},
      {"APP14 that is not Adobe", [&] { Bytes seg("\xFF\xEE\x00\x0E" "Adoge\x00\x64\x00\x00\x00\x00\x01", 16);
                                         return jpeg.substr(0, 2) + seg + jpeg.substr(2); }()},
      {"APP14 too short", [&] { Bytes seg("\xFF\xEE\x00\x07" "Adobe", 9);
                                 return jpeg.substr(0, 2) + seg + jpeg.substr(2); }()},
      {"restart interval length", [&] { Bytes seg("\xFF\xDD\x00\x05\x00\x01\x00", 7);
                                         return jpeg.substr(0, 2) + seg + jpeg.substr(2); }()},
      {"no frame", jpeg.substr(0, sof) + jpeg.substr(sof + 2 + 17)},
      {"empty", Bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeJpeg(c.data), Bytes());
  }
  EXPECT_EQ(decodeJpeg(jpeg).size(), 32u * 16 * 3);
}

TEST(JpegDecoderTest, HugeFrameForItsDataIsCheap) {
  // A progressive frame of 65535 x 65535 x 3 would need 25 GB of
  // coefficients: refused. One within the bound whose scans end after a few
  // blocks holds coefficients only for the block rows the scans reached and
  // delivers the rest as mid-gray.
  EncodeOptions o;
  o.width = o.height = 16;
  o.progressive = true;
  o.input = o.stored = JCS_GRAYSCALE;
  const Bytes jpeg = encodeTestImage(o);
  const size_t sof = findSegment(jpeg, 0xC2);
  ASSERT_NE(sof, Bytes::npos);
  auto withSize = [&](int w, int h) {
    Bytes b = jpeg;
    b[sof + 5] = static_cast<char>(h >> 8);
    b[sof + 6] = static_cast<char>(h & 255);
    b[sof + 7] = static_cast<char>(w >> 8);
    b[sof + 8] = static_cast<char>(w & 255);
    return b;
  };
  // The bound itself: 16384 x 8192 gray is exactly limits::kMaxJpegCoefficients
  // coefficients; one more block row is refused.
  static_assert(limits::kMaxJpegCoefficients == int64_t{16384} * 8192);
  for (auto [height, accepted] : {std::pair{8192, true}, std::pair{8193, false}}) {
    SCOPED_TRACE(height);
    std::unique_ptr<PdfStream> s = makeDecoder("DCTDecode", filtertest::memoryStream(withSize(16384, height)),
                                               PdfObject::makeNull());
    s->restart();
    EXPECT_EQ(s->nextByte() >= 0, accepted);
  }

  std::unique_ptr<PdfStream> huge = makeDecoder("DCTDecode", filtertest::memoryStream(withSize(65535, 65535)),
                                                PdfObject::makeNull());
  huge->restart();
  EXPECT_EQ(huge->nextByte(), -1);

  std::unique_ptr<PdfStream> big = makeDecoder("DCTDecode", filtertest::memoryStream(withSize(8000, 8000)),
                                               PdfObject::makeNull());
  big->restart();
  uint8_t row[8000];
  ASSERT_EQ(big->readBytes(row, 8000), 8000);
  EXPECT_EQ(row[7999], 128);
}

TEST(JpegHuffmanTableTest, DamagedCountsNeverIndexPastTheSymbols) {
  uint8_t symbols[300];
  for (int i = 0; i < 300; ++i) symbols[i] = static_cast<uint8_t>(i);
  // 200 codes of 8 bits (0..199), then 100 of 9 bits (400..499): 300
  // symbols, more than a table holds. The 9-bit codes past the 256th
  // symbol (456..499) match nothing.
  uint8_t counts[16] = {0, 0, 0, 0, 0, 0, 0, 200, 100};
  JpegHuffmanTable table;
  table.build(counts, symbols, 300);
  EXPECT_EQ(table.lookup(199 << 1), (8 << 8) | 199);
  EXPECT_EQ(table.lookup(400), (9 << 8) | 200);
  EXPECT_EQ(table.lookup(455), (9 << 8) | 255);
  EXPECT_EQ(table.lookup(456), 0);
  EXPECT_EQ(table.lookup(499), 0);
  int length = 0;
  EXPECT_EQ(table.matchLong(456u << 7, &length), -1);

  // Three codes of 1 bit over-subscribe the code space: "0" and "1" match,
  // the third code (2) can never be read.
  uint8_t oversubscribed[16] = {3, 1};
  table.build(oversubscribed, symbols, 4);
  EXPECT_EQ(table.lookup(0x000), (1 << 8) | 0);
  EXPECT_EQ(table.lookup(0x1FF), (1 << 8) | 1);
}

}  // namespace
