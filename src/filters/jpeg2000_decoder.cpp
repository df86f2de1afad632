/*
 * Decodes a JPEG 2000 image into per-component sample planes, then serves it as pixel-interleaved
 * rows. decodeImage() reads the whole inner stream and parses the JP2 boxes and the codestream.
 * Each tile with data then goes through storeTile(), which undoes the component transform and
 * level shift into planes_. planChannels() then picks the delivered channels, directly or through
 * the palette. produceLine() builds one row at a time into line_, looking up each channel's
 * nearest sample by its sub-sampling factors; nextByte(), peekByte() and readSome() drain that row
 * through linePos_ and lineLen_. restart() must run before any bytes are read, finish() frees
 * everything, and reportImageFormat() reads the input separately and finishes the inner stream.
 */
#include "filters/jpeg2000_decoder.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

#include "filters/jpx_codestream.h"
#include "filters/jpx_tile.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"
#include "util/limits.h"

namespace {

// Both helpers assume b is positive: ceilDiv(-5,2) is -2 and floorDiv(-5,2) is -3.
int64_t ceilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Color family of an enumerated JP2 color space, 0 when unknown.
int colorModeOf(uint32_t space) {
  // Only the listed enumerated values map to a color family; any other yields 0, which
  // reportImageFormat treats as no family from the header.
  switch (space) {
    case 0:
    case 17:
      return kColorModeGray;
    case 12:
      return kColorModeCmyk;
    case 16:
    case 20:
    case 21:
      return kColorModeRgb;
    default:
      return 0;
  }
}

int colorModeForCount(int n) {
  // Only 1, 3 or 4 channels imply a family; any other count gives 0.
  return n == 1 ? kColorModeGray : (n == 3 ? kColorModeRgb : (n == 4 ? kColorModeCmyk : 0));
}

}  // namespace

Jpeg2000Decoder::Jpeg2000Decoder(std::unique_ptr<PdfStream> inner) : DecodeStage(std::move(inner)) {}

Jpeg2000Decoder::~Jpeg2000Decoder() = default;

// Reads in 16 KiB chunks until the stream ends or fails. A chunk that would take the total past
// kMaxJpxInputBytes is dropped whole, so oversized input is cut at the last chunk boundary that
// fits.
CheckedVector<uint8_t> Jpeg2000Decoder::readInput() {
  CheckedVector<uint8_t> data;
  inner_->restart();
  uint8_t buf[16384];
  for (;;) {
    int32_t n = inner_->readSome(buf, sizeof(buf));
    if (n <= 0) break;
    if (static_cast<int64_t>(data.size()) + n > limits::kMaxJpxInputBytes) break;
    data.insert(data.end(), buf, buf + n);
  }
  return data;
}

bool Jpeg2000Decoder::hasColorSpaceEntry() {
  PdfDict* dict = inner_->dictionary();
  if (!dict) return false;
  // Either the full or the abbreviated key counts as present.
  return !dict->find("ColorSpace").isNull() || !dict->find("CS").isNull();
}

// Needs planes_ to be sized first, since channel depths come from it. The palette path is taken
// only if every mapping entry names an existing component and, for palette entries, an existing
// palette column. Otherwise no palette is used.
void Jpeg2000Decoder::planChannels(const JpxHeader& header, int numComps, bool applyPalette) {
  channels_.clear();
  palette_ = JpxPalette();
  if (applyPalette && header.palette.entries > 0 && !header.mapping.empty()) {
    bool ok = true;
    for (const JpxMapping& m : header.mapping)
      if (m.component >= numComps || (m.type == 1 && m.column >= header.palette.columns)) ok = false;
    if (ok) {
      palette_ = header.palette;
      for (const JpxMapping& m : header.mapping) {
        Channel ch;
        ch.plane = m.component;
        ch.paletteColumn = m.type == 1 ? m.column : -1;
        // Mapping type 1 reads the palette column, taking its depth from the palette; any other
        // type passes the component through. Depths are capped at 16 because samples are stored as
        // uint16_t.
        ch.depth = m.type == 1 ? palette_.depth[m.column] : planes_[m.component].depth;
        if (ch.depth > 16) ch.depth = 16;
        channels_.push_back(ch);
      }
      return;
    }
  }
  for (int c = 0; c < numComps; ++c) {
    bool opacity = false;
    for (const JpxChannel& cd : header.channels)
      if (cd.channel == c && (cd.type == 1 || cd.type == 2)) opacity = true;
    if (!opacity) channels_.push_back({c, -1, planes_[c].depth});
  }
  // If every component is an opacity channel, all of them are delivered instead.
  if (channels_.empty())
    for (int c = 0; c < numComps; ++c) channels_.push_back({c, -1, planes_[c].depth});
}

void Jpeg2000Decoder::storeTile(const JpxCodestream& cs, JpxTile& tile) {
  const size_t numComps = tile.comps.size();
  // Inverse component transform (T.800 Annex G) over the first three
  // components when they have the same size.
  if (tile.style.mct && numComps >= 3) {
    JpxTileComponent& c0 = tile.comps[0];
    JpxTileComponent& c1 = tile.comps[1];
    JpxTileComponent& c2 = tile.comps[2];
    // The transform runs only when the first three components match in size and in reversibility;
    // otherwise they are stored as they are.
    bool same = c0.width() == c1.width() && c0.width() == c2.width() && c0.height() == c1.height() &&
                c0.height() == c2.height() && c0.reversible == c1.reversible && c0.reversible == c2.reversible;
    const size_t n = static_cast<size_t>(std::max(c0.width(), 0)) * std::max(c0.height(), 0);
    if (same && n > 0) {
      if (c0.reversible) {
        int32_t* y = c0.ints.data();
        int32_t* u = c1.ints.data();
        int32_t* v = c2.ints.data();
        // 64-bit sums: damaged data can hold any coefficient.
        for (size_t i = 0; i < n; ++i) {
          // Reversible transform: with Y 100, U 10 and V -2, g = 100 - (8 >> 2) = 98, r = 96 and b
          // = 108. The three arrays become R, G and B in place.
          int64_t g = y[i] - ((static_cast<int64_t>(u[i]) + v[i]) >> 2);
          int32_t r = static_cast<int32_t>(std::clamp<int64_t>(v[i] + g, INT32_MIN, INT32_MAX));
          int32_t b = static_cast<int32_t>(std::clamp<int64_t>(u[i] + g, INT32_MIN, INT32_MAX));
          y[i] = r;
          u[i] = static_cast<int32_t>(std::clamp<int64_t>(g, INT32_MIN, INT32_MAX));
          v[i] = b;
        }
      } else {
        float* y = c0.floats.data();
        float* u = c1.floats.data();
        float* v = c2.floats.data();
        for (size_t i = 0; i < n; ++i) {
          // Irreversible transform: it takes Y, Cb, Cr and gives R, G, B in the same three arrays.
          float r = y[i] + 1.402f * v[i];
          float g = y[i] - 0.34413f * u[i] - 0.71414f * v[i];
          float b = y[i] + 1.772f * u[i];
          y[i] = r;
          u[i] = g;
          v[i] = b;
        }
      }
    }
  }
  // Level shift, clamp and copy into the planes.
  for (size_t c = 0; c < numComps && c < planes_.size(); ++c) {
    JpxTileComponent& tc = tile.comps[c];
    Plane& plane = planes_[c];
    const JpxComponentInfo& ci = cs.components[c];
    const int32_t w = tc.width(), h = tc.height();
    if (w <= 0 || h <= 0) continue;
    // Tile positions are taken relative to the plane's first sample; a tile that would spill past
    // the plane is skipped entirely.
    const int32_t px = tc.x0 - plane.firstX, py = tc.y0 - plane.firstY;
    if (px < 0 || py < 0 || px + w > plane.width || py + h > plane.height) continue;
    // An unsigned 8-bit component gets range 0 to 255 with a shift of 128; a signed one gets -128
    // to 127 with no shift.
    const int32_t lo = ci.isSigned ? -(1 << (ci.depth - 1)) : 0;
    const int32_t hi = ci.isSigned ? (1 << (ci.depth - 1)) - 1 : (1 << ci.depth) - 1;
    const int32_t shift = ci.isSigned ? 0 : 1 << (ci.depth - 1);
    // The mask stores signed values in depth bits as two's complement: -1 at depth 8 is stored as
    // 255.
    const uint32_t mask = (1u << ci.depth) - 1;
    for (int32_t y = 0; y < h; ++y) {
      uint16_t* dst = plane.samples.data() + static_cast<size_t>(py + y) * plane.width + px;
      if (tc.reversible) {
        const int32_t* src = tc.ints.data() + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x)
          dst[x] = static_cast<uint16_t>(
              static_cast<uint32_t>(std::clamp<int64_t>(int64_t{src[x]} + shift, lo, hi)) & mask);
      } else {
        const float* src = tc.floats.data() + static_cast<size_t>(y) * w;
        const float flo = static_cast<float>(lo), fhi = static_cast<float>(hi), fs = static_cast<float>(shift);
        for (int32_t x = 0; x < w; ++x) {
          // Adding 0.5 before the floor rounds to the nearest integer.
          float f = src[x] + fs + 0.5f;
          // NaN (from damaged data) counts as the lowest value.
          f = f >= flo ? (f <= fhi ? f : fhi) : flo;
          int32_t v = static_cast<int32_t>(std::floor(f));
          dst[x] = static_cast<uint16_t>(static_cast<uint32_t>(std::min(v, hi)) & mask);
        }
      }
    }
  }
}

uint16_t Jpeg2000Decoder::emptySample(const Plane& p) {
  // The middle of the range after the level shift: all-zero coefficients.
  return p.isSigned ? 0 : static_cast<uint16_t>(1u << (p.depth - 1));
}

void Jpeg2000Decoder::decodeImage() {
  CheckedVector<uint8_t> input = readInput();
  JpxHeader header;
  if (input.empty() || !readJp2Boxes(input.data(), input.size(), false, &header) || !header.codestream) return;
  JpxCodestream cs;
  if (!cs.read(header.codestream, header.codestreamSize)) return;
  const int numComps = static_cast<int>(cs.components.size());
  imageX0_ = static_cast<int32_t>(cs.x0);
  imageY0_ = static_cast<int32_t>(cs.y0);
  planes_.clear();
  planes_.resize(numComps);
  for (int c = 0; c < numComps; ++c) {
    const JpxComponentInfo& ci = cs.components[c];
    Plane& p = planes_[c];
    p.dx = ci.dx;
    p.dy = ci.dy;
    p.depth = ci.depth;
    p.isSigned = ci.isSigned;
    // With x0 3, x1 10 and dx 2, firstX is ceil(1.5) = 2 and width is 5 - 2 = 3, the samples at
    // grid x 4, 6 and 8.
    p.firstX = static_cast<int32_t>(ceilDiv(cs.x0, ci.dx));
    p.firstY = static_cast<int32_t>(ceilDiv(cs.y0, ci.dy));
    p.width = static_cast<int32_t>(ceilDiv(cs.x1, ci.dx)) - p.firstX;
    p.height = static_cast<int32_t>(ceilDiv(cs.y1, ci.dy)) - p.firstY;
    // Tiles that are never decoded show what a tile without data gives.
    p.samples.assign(static_cast<size_t>(p.width) * p.height, emptySample(p));
  }
  JpxBlockDecoder blockDecoder;
  JpxWavelet wavelet;
  // One tile object is reused for every tile and freed before row output begins.
  auto tile = std::make_unique<JpxTile>();
  int decoded = 0;
  for (uint32_t t = 0; t < cs.tileParts.size(); ++t) {
    // Tile indices with no parts are skipped; a tile that fails to decode is not stored, so its
    // area keeps emptySample().
    if (cs.tileParts[t].empty()) continue;
    if (tile->decode(cs, t, blockDecoder, wavelet)) {
      storeTile(cs, *tile);
      ++decoded;
    }
  }
  tile.reset();
  // Without a single tile there is nothing to show.
  if (decoded == 0) return;
  // A component sub-sampled so coarsely that the image area holds none of
  // its samples reads as one sample of a tile without data.
  for (int c = 0; c < numComps; ++c) {
    Plane& p = planes_[c];
    if (p.width > 0 && p.height > 0) continue;
    // A 1x1 plane makes every clamped lookup in produceLine() land on that one sample.
    p.width = p.height = 1;
    p.samples.assign(1, emptySample(p));
  }
  // The palette is applied only when the dictionary has no color space of its own.
  planChannels(header, numComps, !hasColorSpaceEntry());
  width_ = static_cast<int32_t>(cs.x1 - cs.x0);
  height_ = static_cast<int32_t>(cs.y1 - cs.y0);
  // The fast byte path needs every channel at 8 bits, at full resolution, and no palette.
  allBytes_ = palette_.entries == 0;
  for (const Channel& ch : channels_)
    if (ch.depth != 8 || planes_[ch.plane].dx != 1 || planes_[ch.plane].dy != 1) allBytes_ = false;
  // Sub-sampled components make few samples but full-width rows.
  if (static_cast<int64_t>(width_) * static_cast<int64_t>(channels_.size()) > limits::kMaxImageRowSamples) {
    width_ = height_ = 0;
    return;
  }
  int64_t rowBits = 0;
  for (const Channel& ch : channels_) rowBits += ch.depth;
  // Three 8-bit channels over 5 pixels need 120 bits, or 15 bytes; one 4-bit channel over 3 pixels
  // needs 12 bits, rounded up to 2 bytes.
  line_.assign(static_cast<size_t>((rowBits * width_ + 7) / 8), 0);
}

// Every restart decodes the image afresh from the inner stream and rewinds the output to row 0.
void Jpeg2000Decoder::restart() {
  width_ = height_ = 0;
  planes_.clear();
  channels_.clear();
  outY_ = 0;
  linePos_ = lineLen_ = 0;
  decodeImage();
  if (width_ <= 0 || height_ <= 0 || channels_.empty()) width_ = height_ = 0;
}

// Releases the planes and the row buffer rather than only clearing them.
void Jpeg2000Decoder::finish() {
  planes_.clear();
  planes_.shrink_to_fit();
  channels_.clear();
  line_.clear();
  line_.shrink_to_fit();
  palette_ = JpxPalette();
  width_ = height_ = 0;
  linePos_ = lineLen_ = 0;
  DecodeStage::finish();
}

// Returns false after the last row, or when the rows have no bytes.
bool Jpeg2000Decoder::produceLine() {
  if (outY_ >= height_) return false;
  const int32_t gridY = imageY0_ + outY_;
  const size_t nch = channels_.size();
  rowIndex_.resize(nch);
  for (size_t k = 0; k < nch; ++k) {
    const Plane& p = planes_[channels_[k].plane];
    // With imageY0 3, dy 2 and firstY 2, row 0 sits at grid y 3: floorDiv gives 1, and 1 - 2 = -1
    // is clamped to 0.
    int32_t j = static_cast<int32_t>(floorDiv(gridY, p.dy)) - p.firstY;
    rowIndex_[k] = std::clamp(j, 0, p.height - 1);
  }
  uint8_t* out = line_.data();
  if (allBytes_) {
    for (size_t k = 0; k < nch; ++k) {
      const Plane& p = planes_[channels_[k].plane];
      const uint16_t* src = p.samples.data() + static_cast<size_t>(rowIndex_[k]) * p.width;
      uint8_t* dst = out + k;
      // Samples are interleaved with a stride of the channel count.
      for (int32_t x = 0; x < width_; ++x, dst += nch) *dst = static_cast<uint8_t>(src[x]);
    }
  } else {
    std::fill(line_.begin(), line_.end(), 0);
    // Bits are packed most significant first: a 4-bit 0xA and then a 4-bit 0x3 give the byte 0xA3.
    // Fewer than 8 bits remain pending after each emit, so depths up to 16 fit in acc.
    uint64_t acc = 0;
    int accBits = 0;
    size_t o = 0;
    for (int32_t x = 0; x < width_; ++x) {
      const int32_t gridX = imageX0_ + x;
      for (size_t k = 0; k < nch; ++k) {
        const Channel& ch = channels_[k];
        const Plane& p = planes_[ch.plane];
        int32_t i = std::clamp(static_cast<int32_t>(floorDiv(gridX, p.dx)) - p.firstX, 0, p.width - 1);
        uint32_t v = p.samples[static_cast<size_t>(rowIndex_[k]) * p.width + i];
        if (ch.paletteColumn >= 0) {
          // Out-of-range indices are clamped to the palette; entries deeper than 16 bits are
          // shifted down to their top 16 bits.
          int32_t index = std::clamp(static_cast<int32_t>(v), 0, palette_.entries - 1);
          int32_t pv = palette_.values[static_cast<size_t>(index) * palette_.columns + ch.paletteColumn];
          int depth = palette_.depth[ch.paletteColumn];
          if (depth > 16) pv >>= depth - 16;
          v = static_cast<uint32_t>(pv);
        }
        v &= (1u << ch.depth) - 1;
        acc = acc << ch.depth | v;
        accBits += ch.depth;
        while (accBits >= 8) {
          accBits -= 8;
          out[o++] = static_cast<uint8_t>(acc >> accBits);
        }
      }
    }
    // Leftover bits are padded with zeros on the right: a pending 4-bit 0x5 is written as 0x50.
    if (accBits > 0) out[o++] = static_cast<uint8_t>(acc << (8 - accBits));
  }
  ++outY_;
  linePos_ = 0;
  lineLen_ = static_cast<int32_t>(line_.size());
  return lineLen_ > 0;
}

int Jpeg2000Decoder::nextByte() {
  // Returns -1 once all rows have been delivered.
  if (linePos_ >= lineLen_ && !produceLine()) return -1;
  return line_[linePos_++];
}

int Jpeg2000Decoder::peekByte() {
  if (linePos_ >= lineLen_ && !produceLine()) return -1;
  return line_[linePos_];
}

int32_t Jpeg2000Decoder::readSome(uint8_t* buf, int32_t n) {
  int32_t done = 0;
  while (done < n) {
    if (linePos_ >= lineLen_ && !produceLine()) break;
    // Copies can span several rows; a short count means the image ended.
    int32_t k = std::min(n - done, lineLen_ - linePos_);
    std::memcpy(buf + done, line_.data() + linePos_, k);
    linePos_ += k;
    done += k;
  }
  return done;
}

// Leaves bits and colorMode untouched when nothing can be read. Afterwards the inner stream is
// finished, so this is not a way to read the image.
void Jpeg2000Decoder::reportImageFormat(int* bits, int* colorMode) {
  CheckedVector<uint8_t> input = readInput();
  inner_->finish();
  JpxHeader header;
  if (input.empty() || !readJp2Boxes(input.data(), input.size(), true, &header) || !header.codestream) return;
  JpxCodestream cs;
  bool haveSiz = cs.readSizeOnly(header.codestream, header.codestreamSize);
  const bool applyPalette = !hasColorSpaceEntry() && header.palette.entries > 0 && !header.mapping.empty();
  int mode = header.haveColor ? colorModeOf(header.colorSpace) : 0;
  if (!header.bareCodestream && header.haveImageHeader && mode != 0) {
    // A depth byte of 255 takes the first component's codestream depth, or 8 without a size
    // segment. Any other value gives its low seven bits plus one, so 7 means 8.
    int depth = header.depthByte == 255 ? (haveSiz ? cs.components[0].depth : 8) : (header.depthByte & 0x7F) + 1;
    if (applyPalette) {
      const JpxMapping& m = header.mapping[0];
      // With a palette, the depth of the first mapped palette column replaces it.
      if (m.type == 1 && m.column < header.palette.columns) depth = header.palette.depth[m.column];
    }
    *bits = std::min(depth, 16);
    *colorMode = mode;
    return;
  }
  // Without a usable JP2 color family, the answer comes from the codestream's size segment.
  if (!haveSiz) return;
  // Channels delivered: the codestream components without opacity ones.
  int count = 0, first = -1;
  for (int c = 0; c < static_cast<int>(cs.components.size()); ++c) {
    bool opacity = false;
    for (const JpxChannel& cd : header.channels)
      if (cd.channel == c && (cd.type == 1 || cd.type == 2)) opacity = true;
    if (!opacity) {
      if (first < 0) first = c;
      ++count;
    }
  }
  // If every component is opacity, all of them are counted and the first gives the depth.
  if (count == 0) {
    count = static_cast<int>(cs.components.size());
    first = 0;
  }
  *bits = cs.components[first].depth;
  // colorMode is left as the caller set it when the count is not 1, 3 or 4.
  int m = colorModeForCount(count);
  if (m) *colorMode = m;
}
