// Jpeg2000Decoder against OpenJPEG: images are made at test time with
// opj_compress (scripts/install-deps.sh installs libopenjp2-tools) and our
// samples must equal opj_decompress's (within 1 for the lossy 9/7 path).
// JP2 files with a palette, a channel definition or damage are built by
// hand around such codestreams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "filter_test_util.h"
#include "filters/jpeg2000_decoder.h"

namespace {

using filtertest::Bytes;

// Both tools must be found on the PATH: the shell's && only runs the second `command -v` when the
// first succeeds, so std::system returns 0 only if both exist.
bool haveOpenJpeg() {
  return std::system("command -v opj_compress >/dev/null 2>&1 && command -v opj_decompress >/dev/null 2>&1") == 0;
}

// A scratch directory that lives as long as the object: mkdtemp creates it in the constructor, and
// the destructor removes it and everything in it with `rm -rf`. The fixture holds one, so each
// test gets its own directory.
class TempDir {
public:
  TempDir() {
    // mkdtemp rewrites the six X's in place, so the template must be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/tavrel-jpx-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf " + path_).c_str()); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

Bytes readFile(const std::string& path) {
  // If the file cannot be opened, the stream reads nothing and the result is empty. Callers such
  // as MatchesOpenJpeg treat an empty result as a failed tool run.
  std::ifstream f(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// dx and dy are the sub-sampling steps of each component, all 1 by default. Plane sizes round up:
// a width of 7 with dx 2 gives 4 samples.
struct Layout {
  int width, height, comps, bits;
  int dx[4] = {1, 1, 1, 1}, dy[4] = {1, 1, 1, 1};
  int planeW(int c) const { return (width + dx[c] - 1) / dx[c]; }
  int planeH(int c) const { return (height + dy[c] - 1) / dy[c]; }
  // Depths of 9 to 16 bits take two bytes per sample, both in the raw input and in the PGX
  // reference.
  int bytes() const { return bits > 8 ? 2 : 1; }
};

// Planar raw samples (big-endian for 16 bits) with smooth areas, edges and
// noise, so that every coding pass and context has work.
Bytes makePlanes(const Layout& l) {
  Bytes out;
  // The fixed seed makes every call return the same bytes. inputSamples depends on this, because
  // it rebuilds the input rather than keeping it.
  uint32_t seed = 12345;
  const int maxv = (1 << l.bits) - 1;
  for (int c = 0; c < l.comps; ++c) {
    for (int y = 0; y < l.planeH(c); ++y) {
      for (int x = 0; x < l.planeW(c); ++x) {
        seed = seed * 1103515245u + 12345u;
        // The sample is a gradient that differs per component, plus maxv/3 on alternate 9 x 7
        // blocks. The blocks give hard edges.
        int v = ((x * (c + 3) + y * 5) * maxv / 255 / 4) + ((x / 9 + y / 7) % 2 ? maxv / 3 : 0);
        v += static_cast<int>((seed >> 16) % 9) * (maxv / 255 + 1);
        v %= maxv + 1;
        if (l.bytes() == 2) out.push_back(static_cast<char>(v >> 8));
        out.push_back(static_cast<char>(v & 0xFF));
      }
    }
  }
  return out;
}

// Builds the value of opj_compress's -F option. For example, {66, 44, 3, 8} with chroma
// sub-sampled by 2 gives "66,44,3,8,u@1x1:2x2:2x2".
std::string rawFormat(const Layout& l) {
  std::string f = std::to_string(l.width) + "," + std::to_string(l.height) + "," + std::to_string(l.comps) + "," +
                  std::to_string(l.bits) + ",u@";
  for (int c = 0; c < l.comps; ++c)
    f += (c ? ":" : "") + std::to_string(l.dx[c]) + "x" + std::to_string(l.dy[c]);
  return f;
}

// Compresses planar samples with opj_compress; returns the file's bytes.
Bytes compress(const TempDir& dir, const Layout& l, const std::string& options, const std::string& ext) {
  writeFile(dir.file("in.raw"), makePlanes(l));
  std::string out = dir.file("out" + ext);
  std::string cmd = "opj_compress -i " + dir.file("in.raw") + " -F " + rawFormat(l) + " -o " + out + " " +
                    options + " >/dev/null 2>&1";
  // A failed run is recorded without stopping the test. The caller checks whether the returned
  // bytes are empty.
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "opj_compress failed: " << cmd;
  return readFile(out);
}

// opj_decompress's planes (PGX files, one per component, samples
// big-endian), interleaved like our output: sub-sampled components repeat
// each sample over its grid cell.
Bytes referenceSamples(const TempDir& dir, const Bytes& file, const Layout& l, const std::string& ext) {
  writeFile(dir.file("ref" + ext), file);
  // opj_decompress is asked for ref.pgx, and the loop below reads one file per component, named
  // ref_<c>.pgx.
  std::string cmd = "opj_decompress -i " + dir.file("ref" + ext) + " -o " + dir.file("ref.pgx") + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "opj_decompress failed";
  const int b = l.bytes();
  std::vector<Bytes> planes(l.comps);
  std::vector<int> widths(l.comps, 0), heights(l.comps, 0);
  for (int c = 0; c < l.comps; ++c) {
    Bytes pgx = readFile(dir.file("ref_" + std::to_string(c) + ".pgx"));
    size_t nl = pgx.find('\n');
    if (nl == Bytes::npos) {
      ADD_FAILURE() << "no PGX output for component " << c;
      return {};
    }
    // "PG ML + 8 66 43": the last two numbers are the plane's size.
    std::string header = pgx.substr(0, nl);
    // Takes the two last space-separated fields of the header: in "PG ML + 8 66 43", `last` points
    // before 43 and `before` points before 66.
    size_t last = header.find_last_of(' ');
    size_t before = header.find_last_of(' ', last - 1);
    widths[c] = std::atoi(header.c_str() + before + 1);
    heights[c] = std::atoi(header.c_str() + last + 1);
    planes[c] = pgx.substr(nl + 1);
  }
  Bytes out;
  for (int y = 0; y < l.height; ++y)
    for (int x = 0; x < l.width; ++x)
      for (int c = 0; c < l.comps; ++c) {
        // Clamping to the last row and column repeats the edge samples if a plane is smaller than
        // the grid expects. Any byte past the end of a plane is read as 0. With dx 2, pixel column
        // 5 takes plane column 2.
        size_t i = (static_cast<size_t>(std::min(y / l.dy[c], heights[c] - 1)) * widths[c] +
                    std::min(x / l.dx[c], widths[c] - 1)) * b;
        for (int k = 0; k < b; ++k) out.push_back(i + k < planes[c].size() ? planes[c][i + k] : 0);
      }
  return out;
}

Bytes decodeOurs(const Bytes& file, PdfObject dict = PdfObject::makeNull()) {
  // The decoder gets its own copy of the file together with the optional parameter dictionary.
  auto dec = std::make_unique<Jpeg2000Decoder>(MemorySource::copyOf(file.data(), static_cast<int64_t>(file.size()), dict));
  Bytes a = filtertest::readByBytes(dec.get());
  Bytes b = filtertest::readInChunks(dec.get());
  // Two read helpers run on the same decoder and must return the same bytes. Only the result of
  // the byte-by-byte read is returned.
  EXPECT_EQ(a, b) << "byte and bulk reads differ";
  return a;
}

// Our output as sample values: rows of width x comps samples of `bits`
// bits, most significant first, each row padded to whole bytes.
std::vector<int> unpack(const Bytes& data, const Layout& l) {
  std::vector<int> out;
  const size_t rowSamples = static_cast<size_t>(l.width) * l.comps;
  // Each row is padded to whole bytes. For example, 40 gray 12-bit samples make 480 bits, which is
  // 60 bytes.
  const size_t rowBytes = (rowSamples * l.bits + 7) / 8;
  // Only complete rows are unpacked. A short trailing row adds no samples, which makes the count
  // differ from the expected one.
  for (size_t row = 0; (row + 1) * rowBytes <= data.size(); ++row) {
    size_t bit = row * rowBytes * 8;
    for (size_t i = 0; i < rowSamples; ++i) {
      int v = 0;
      for (int k = 0; k < l.bits; ++k, ++bit) v = v << 1 | (static_cast<uint8_t>(data[bit / 8]) >> (7 - bit % 8) & 1);
      out.push_back(v);
    }
  }
  return out;
}

// The reference as values (1 or 2 bytes a sample, big-endian).
std::vector<int> values(const Bytes& data, const Layout& l) {
  std::vector<int> out;
  const int b = l.bytes();
  // A trailing odd byte in 16-bit data is ignored.
  for (size_t i = 0; i + b <= data.size(); i += b)
    out.push_back(b == 2 ? (static_cast<uint8_t>(data[i]) << 8 | static_cast<uint8_t>(data[i + 1]))
                         : static_cast<uint8_t>(data[i]));
  return out;
}

// The input planes interleaved like our output (the truth for lossless
// coding).
std::vector<int> inputSamples(const Layout& l) {
  std::vector<int> planes = values(makePlanes(l), l), out;
  std::vector<size_t> start(l.comps, 0);
  // The planes follow one another in the raw buffer. For 66 x 44 with 2 x 2 chroma, plane 0 has
  // 2904 samples and each chroma plane has 33 x 22 = 726, so the planes start at 0, 2904 and 3630.
  for (int c = 1; c < l.comps; ++c) start[c] = start[c - 1] + static_cast<size_t>(l.planeW(c - 1)) * l.planeH(c - 1);
  for (int y = 0; y < l.height; ++y)
    for (int x = 0; x < l.width; ++x)
      for (int c = 0; c < l.comps; ++c)
        out.push_back(planes[start[c] + static_cast<size_t>(y / l.dy[c]) * l.planeW(c) + x / l.dx[c]]);
  return out;
}

// Largest difference; -1 when the counts differ.
int maxDifference(const std::vector<int>& a, const std::vector<int>& b) {
  // Returning -1 lets the caller's EXPECT_GE catch a size mismatch. Comparing only the overlap
  // would hide it.
  if (a.size() != b.size()) return -1;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

class Jpeg2000DecoderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // An assertion that fails in SetUp stops the test body, so no test runs without the tools.
    ASSERT_TRUE(haveOpenJpeg()) << "opj_compress/opj_decompress are missing: run scripts/install-deps.sh "
                                   "(package libopenjp2-tools)";
  }
  TempDir dir_;
};

TEST_F(Jpeg2000DecoderTest, MatchesOpenJpeg) {
  struct Case {
    const char* name;
    Layout layout;
    const char* options;
    const char* ext;
    int tolerance;
    bool againstInput = false;
  };
  // Only components from 1 on are sub-sampled. Component 0 keeps full resolution.
  auto sub = [](Layout l, int dx, int dy) {
    for (int c = 1; c < l.comps; ++c) l.dx[c] = dx, l.dy[c] = dy;
    return l;
  };
  // The tolerance is 1 only for cases using the irreversible 9/7 path (-I). Reversible cases must
  // match exactly.
  const Case cases[] = {
      {"gray 5/3", {61, 47, 1, 8}, "-n 4", ".j2k", 0},
      {"gray 5/3 one level", {8, 5, 1, 8}, "-n 2", ".j2k", 0},
      {"RGB 5/3 reversible transform, tiles, JP2", {97, 75, 3, 8}, "-n 3 -t 40,32", ".jp2", 0},
      {"RGB 9/7 irreversible transform", {90, 70, 3, 8}, "-I -r 8", ".j2k", 1},
      {"RGB 9/7 layers, RLCP, precincts", {120, 90, 3, 8}, "-I -r 40,10,4 -p RLCP -c [32,32],[16,16] -b 8,8", ".j2k", 1},
      {"RGBA 5/3 RPCL precincts tiles", {100, 60, 4, 8}, "-n 4 -p RPCL -c [16,16],[8,8] -b 4,4 -t 48,40", ".j2k", 0},
      {"RGB 5/3 PCRL SOP EPH", {77, 51, 3, 8}, "-n 3 -p PCRL -c [32,32],[16,16] -SOP -EPH", ".j2k", 0},
      {"CMYK 9/7 CPRL layers", {64, 64, 4, 8}, "-I -n 3 -p CPRL -r 30,10 -c [16,16] -b 8,8", ".j2k", 1},
      {"sub-sampled chroma 5/3", sub({66, 44, 3, 8}, 2, 2), "-n 3 -mct 0", ".j2k", 0, true},
      {"sub-sampled 9/7 tiles", sub({70, 50, 4, 8}, 2, 1), "-I -r 5 -t 32,32", ".j2k", 1},
      {"16-bit gray 5/3", {40, 30, 1, 16}, "-n 3", ".j2k", 0},
      {"12-bit gray 9/7", {40, 30, 1, 12}, "-I -n 3 -r 3", ".j2k", 1},
      {"image and tile offsets", {50, 40, 3, 8}, "-d 3,5 -T 2,1 -t 16,16 -n 2", ".j2k", 0},
      {"all code-block styles 5/3", {64, 48, 1, 8}, "-n 3 -M 63", ".j2k", 0},
      {"bypass with layers 9/7", {64, 48, 3, 8}, "-I -M 1 -r 20,5,2", ".j2k", 1},
      {"termination and reset 9/7", {64, 48, 1, 8}, "-I -M 6 -r 4", ".j2k", 1},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Bytes file = compress(dir_, tc.layout, tc.options, tc.ext);
    ASSERT_FALSE(file.empty());
    // opj_decompress turns 4:2:0 and 4:2:2 three-component images into RGB,
    // so those are checked against the (losslessly coded) input.
    std::vector<int> expected =
        tc.againstInput ? inputSamples(tc.layout) : values(referenceSamples(dir_, file, tc.layout, tc.ext), tc.layout);
    std::vector<int> ours = unpack(decodeOurs(file), tc.layout);
    // Every pixel of every component must be delivered. Sub-sampled components are expanded to
    // full size.
    EXPECT_EQ(ours.size(), static_cast<size_t>(tc.layout.width) * tc.layout.height * tc.layout.comps);
    int diff = maxDifference(ours, expected);
    EXPECT_GE(diff, 0);
    EXPECT_LE(diff, tc.tolerance);
  }
}

// ---- JP2 files built by hand around opj_compress codestreams ----

Bytes be16(uint32_t v) { return Bytes{static_cast<char>(v >> 8), static_cast<char>(v)}; }
// The box length counts its own 8-byte header. A colr box with a 7-byte body is therefore written
// with length 15.
Bytes be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
Bytes box(const char* type, const Bytes& body) { return be32(static_cast<uint32_t>(body.size() + 8)) + type + body; }

Bytes makeJp2(const Bytes& codestream, const Layout& l, uint32_t colorSpace, const Bytes& moreHeaderBoxes) {
  // ihdr holds the height before the width and stores the depth as bits - 1. It is followed by the
  // '\x07' compression field and two zero bytes.
  Bytes ihdr = be32(l.height) + be32(l.width) + be16(l.comps) + static_cast<char>(l.bits - 1) + '\x07' + '\0' + '\0';
  Bytes colr = Bytes{'\x01', '\0', '\0'} + be32(colorSpace);
  // The signature box, an ftyp box with brand "jp2 " and minor version 0, the jp2h header box, and
  // then the codestream in jp2c. Extra header boxes go after colr.
  return box("jP  ", be32(0x0D0A870A)) + box("ftyp", Bytes("jp2 ") + be32(0) + "jp2 ") +
         box("jp2h", box("ihdr", ihdr) + box("colr", colr) + moreHeaderBoxes) + box("jp2c", codestream);
}

// The value DeviceGray does not matter to the palette test. Only the presence of a ColorSpace
// entry changes what the decoder delivers.
PdfObject dictWithColorSpace() {
  PdfObject d = PdfObject::makeDict(nullptr);
  d.getDict()->insert("ColorSpace", PdfObject::makeName("DeviceGray"));
  return d;
}

TEST_F(Jpeg2000DecoderTest, PaletteAppliedOnlyWithoutColorSpace) {
  // Indices 0..3 coded losslessly, and a 4-entry RGB palette.
  const Layout l{24, 16, 1, 8};
  Bytes indices;
  for (int y = 0; y < l.height; ++y)
    for (int x = 0; x < l.width; ++x) indices.push_back(static_cast<char>((x / 3 + y) % 4));
  writeFile(dir_.file("idx.raw"), indices);
  ASSERT_EQ(std::system(("opj_compress -i " + dir_.file("idx.raw") + " -F 24,16,1,8,u -o " + dir_.file("idx.j2k") +
                         " -n 2 >/dev/null 2>&1").c_str()), 0);
  const unsigned char colors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
  // Four entries and three columns. Each column depth byte is 7, meaning 8 bits, since depths are
  // stored minus one.
  Bytes pclr = be16(4) + '\x03' + Bytes(3, '\x07');
  for (const auto& c : colors) pclr += Bytes(reinterpret_cast<const char*>(c), 3);
  Bytes cmap;
  // Each of the three output channels takes component 0 through the palette (mapping type 1),
  // using palette column `col`.
  for (int col = 0; col < 3; ++col) cmap += be16(0) + '\x01' + static_cast<char>(col);
  Bytes jp2 = makeJp2(readFile(dir_.file("idx.j2k")), l, 16, box("pclr", pclr) + box("cmap", cmap));

  Bytes rgb = decodeOurs(jp2);
  ASSERT_EQ(rgb.size(), indices.size() * 3);
  for (size_t i = 0; i < indices.size(); ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(static_cast<uint8_t>(rgb[3 * i + c]), colors[static_cast<int>(indices[i])][c]);
  // With a "ColorSpace" (an Indexed space, say) the indices are delivered.
  EXPECT_EQ(decodeOurs(jp2, dictWithColorSpace()), indices);

  int bits = 0, mode = 0;
  // The format comes from the palette, so the report is 8-bit RGB even though the codestream has
  // one component.
  Jpeg2000Decoder(MemorySource::copyOf(jp2.data(), static_cast<int64_t>(jp2.size()))).reportImageFormat(&bits, &mode);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(mode, kColorModeRgb);
}

TEST_F(Jpeg2000DecoderTest, OpacityChannelsAreLeftOut) {
  const Layout l{20, 12, 4, 8};
  Bytes codestream = compress(dir_, l, "-n 2", ".j2k");
  Bytes cdef = be16(4);
  // Each entry is (channel, type, association). Channels 0..2 are colour with associations 1..3,
  // and channel 3 has type 1, opacity, with association 0.
  for (int c = 0; c < 4; ++c) cdef += be16(c) + be16(c == 3 ? 1 : 0) + be16(c == 3 ? 0 : c + 1);
  Bytes jp2 = makeJp2(codestream, l, 16, box("cdef", cdef));
  std::vector<int> all = inputSamples(l), color;
  for (size_t i = 0; i < all.size(); ++i)
    if (i % 4 != 3) color.push_back(all[i]);
  Layout rgb = l;
  rgb.comps = 3;
  EXPECT_EQ(unpack(decodeOurs(jp2), rgb), color);
  int bits = 0, mode = 0;
  Jpeg2000Decoder(MemorySource::copyOf(jp2.data(), static_cast<int64_t>(jp2.size()))).reportImageFormat(&bits, &mode);
  EXPECT_EQ(mode, kColorModeRgb);
}

TEST_F(Jpeg2000DecoderTest, ReportsFormatFromHeaders) {
  struct Case {
    const char* name;
    Layout layout;
    bool jp2;
    uint32_t colorSpace;
    int bits, mode;
  };
  // Bare codestreams are judged by their component count. The JP2 cases use the colr value, and
  // value 9 in the last case falls back to the codestream's three components.
  const Case cases[] = {
      {"bare gray", {8, 8, 1, 8}, false, 0, 8, kColorModeGray},
      {"bare RGB", {8, 8, 3, 8}, false, 0, 8, kColorModeRgb},
      {"bare CMYK", {8, 8, 4, 8}, false, 0, 8, kColorModeCmyk},
      {"bare 12-bit gray", {8, 8, 1, 12}, false, 0, 12, kColorModeGray},
      {"JP2 sRGB", {8, 8, 3, 8}, true, 16, 8, kColorModeRgb},
      {"JP2 gray", {8, 8, 1, 8}, true, 17, 8, kColorModeGray},
      {"JP2 CMYK", {8, 8, 4, 8}, true, 12, 8, kColorModeCmyk},
      {"JP2 unknown space: from the codestream", {8, 8, 3, 8}, true, 9, 8, kColorModeRgb},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Bytes file = compress(dir_, tc.layout, "-n 2", ".j2k");
    if (tc.jp2) file = makeJp2(file, tc.layout, tc.colorSpace, {});
    int bits = 0, mode = 0;
    Jpeg2000Decoder(MemorySource::copyOf(file.data(), static_cast<int64_t>(file.size())))
        .reportImageFormat(&bits, &mode);
    EXPECT_EQ(bits, tc.bits);
    EXPECT_EQ(mode, tc.mode);
  }
}

TEST_F(Jpeg2000DecoderTest, TruncatedDataKeepsWhatWasDecoded) {
  const Layout l{64, 48, 3, 8};
  Bytes file = compress(dir_, l, "-n 3 -t 16,16", ".j2k");
  const std::vector<int> full = unpack(decodeOurs(file), l);
  ASSERT_EQ(full, inputSamples(l));
  // Cut anywhere: no crash, and either nothing (header lost) or the whole
  // image size, whose first tile is exact once its data is complete.
  for (size_t cut = 0; cut < file.size(); cut += 61) {
    SCOPED_TRACE(cut);
    std::vector<int> part = unpack(decodeOurs(file.substr(0, cut)), l);
    if (part.empty()) continue;
    ASSERT_EQ(part.size(), full.size());
    // Only cuts past the middle of the file are checked for content. The first 16 x 16 tile is
    // rows 0..15 and the first 16 pixels x 3 samples of each 64-pixel row.
    if (cut > file.size() / 2) {
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16 * 3; ++x) ASSERT_EQ(part[y * 64 * 3 + x], full[y * 64 * 3 + x]);
    }
  }
  // A JP2 cut inside its header boxes gives no data.
  Bytes jp2 = makeJp2(file, l, 16, {});
  // The signature box takes 12 bytes and ftyp takes 20, so 40 bytes keep the jp2h box header and
  // none of its contents.
  EXPECT_TRUE(decodeOurs(jp2.substr(0, 40)).empty());
}

TEST_F(Jpeg2000DecoderTest, RegionOfInterestMarkerIsReportedAndSkipped) {
  const Layout l{16, 16, 1, 8};
  Bytes file = compress(dir_, l, "-n 2", ".j2k");
  // After SOC and SIZ: RGN for component 0, style 0, shift 0.
  size_t sizEnd = 4 + ((static_cast<uint8_t>(file[4]) << 8) | static_cast<uint8_t>(file[5]));
  // RGN segment: marker FF5E, length 5, then one-byte component 0, style 0 and shift 0. With one
  // component the component index takes one byte.
  Bytes withRgn = file.substr(0, sizEnd) + Bytes("\xFF\x5E\x00\x05\x00\x00\x00", 7) + file.substr(sizEnd);
  testing::internal::CaptureStderr();
  Bytes out = decodeOurs(withRgn);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("RGN\n"), std::string::npos);
  EXPECT_EQ(unpack(out, l), inputSamples(l));
}

// A codestream with one empty tile-part for tile 0: every other tile, and
// tile 0 itself (no packets), decodes to mid-gray.
Bytes makeCodestream(uint32_t width, uint32_t height, uint32_t tileW, uint32_t tileH, int comps, int depth,
                     int levels) {
  // SIZ with zero image and tile offsets. Each component is unsigned, has depth - 1 in its first
  // byte, and is not sub-sampled.
  Bytes siz = be16(0) + be32(width) + be32(height) + be32(0) + be32(0) + be32(tileW) + be32(tileH) + be32(0) +
              be32(0) + be16(comps);
  for (int c = 0; c < comps; ++c) siz += Bytes{static_cast<char>(depth - 1), '\x01', '\x01'};
  // COD: one layer, no component transform, `levels` decomposition levels, code-block exponent
  // bytes 4 and 4, and transform 1.
  Bytes cod = Bytes{'\0', '\0'} + be16(1) + Bytes{'\0', static_cast<char>(levels), '\x04', '\x04', '\0', '\x01'};
  // QCD value 0x40 sets two guard bits and no quantization. It is followed by one exponent byte
  // per subband, 1 + 3 x levels of them, each holding 9 in its top five bits.
  Bytes qcd = Bytes{'\x40'} + Bytes(1 + 3 * levels, static_cast<char>(9 << 3));
  auto segment = [](uint32_t marker, const Bytes& body) { return be16(marker) + be16(body.size() + 2) + body; };
  // A single SOT for tile 0 with length 0 and one tile-part, then SOD and nothing after it. Every
  // tile has no packets.
  return be16(0xFF4F) + segment(0xFF51, siz) + segment(0xFF52, cod) + segment(0xFF5C, qcd) +
         segment(0xFF90, be16(0) + be32(0) + Bytes{'\0', '\x01'}) + be16(0xFF93);
}

TEST(Jpeg2000DecoderLimits, HeadersAtAndOverTheBounds) {
  struct Case {
    const char* name;
    Bytes codestream;
    size_t bytes;  // decoded size; 0 for refused
  };
  // Each limit is tested at the bound and one step over it. 255 x 257 one-pixel tiles make 65535,
  // while 256 x 256 make 65536. The last case has 16384 x 8193 samples, one row more than 2^27.
  const Case cases[] = {
      {"65535 tiles", makeCodestream(255, 257, 1, 1, 1, 8, 0), 255 * 257},
      {"65536 tiles", makeCodestream(256, 256, 1, 1, 1, 8, 0), 0},
      {"256 components", makeCodestream(2, 1, 2, 1, 256, 8, 1), 2 * 256},
      {"257 components", makeCodestream(2, 1, 2, 1, 257, 8, 1), 0},
      {"16-bit samples", makeCodestream(3, 2, 3, 2, 1, 16, 1), 3 * 2 * 2},
      {"17-bit samples", makeCodestream(3, 2, 3, 2, 1, 17, 1), 0},
      {"32 levels", makeCodestream(4, 4, 4, 4, 1, 8, 32), 16},
      {"33 levels", makeCodestream(4, 4, 4, 4, 1, 8, 33), 0},
      {"samples over the bound", makeCodestream(1 << 14, (1 << 13) + 1, 1 << 14, 1 << 14, 1, 8, 1), 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Bytes out = decodeOurs(tc.codestream);
    EXPECT_EQ(out.size(), tc.bytes);
    if (!out.empty()) {
      // With no coefficients, only the level shift remains. The first byte is 128 at 8 bits, and
      // also at 16 bits, where it is the high byte of 32768.
      EXPECT_EQ(static_cast<uint8_t>(out[0]), 128);
    }
  }
}

}  // namespace
