/*
 * Decodes a JPEG stream, pulled from the inner stream, into pixel-interleaved 8-bit rows.
 * restart() reads markers through readHeader up to the first scan and sizes the planes in
 * setUpImage. From there, a single-scan baseline image is decoded MCU row by MCU row from
 * produceLine; any other image has every scan decoded at once into per-block-row coefficient
 * buffers. produceLine fills one MCU row of per-component planes, upsamples the current line
 * horizontally and hands it to the color converter, and nextByte, peekByte and readSome drain that
 * line. One byte buffer feeds both the marker parser and the bit reader, and a marker met inside
 * scan data is kept in pendingMarker_ for the next readMarker.
 */
#include "filters/jpeg_decoder.h"

#include <array>
#include <cstring>
#include <utility>

#include "filters/jpeg_idct.h"
#include "util/limits.h"

namespace {

// Natural (row-major) position of the k-th coefficient in zig-zag order
// (T.81 figure A.6). Entries past 63 absorb out-of-band indices.
const uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Magnitude categories above 16 bits cannot come from any encoder (8-bit
// DC differences need 11, AC values 10); reading one is a bit-stream error.
constexpr int kMaxMagnitudeBits = 16;
// Successive-approximation shifts allowed by T.81 (table B.3) for 8-bit
// samples; larger ones would shift coefficients out of their 16 bits.
constexpr int kMaxApproximationBit = 13;

// Bounds a coefficient times its quantiser to plus or minus kMaxDequantized, so a large 16-bit
// quantiser cannot push a value past what is passed to the transform.
inline int32_t clampDequantized(int64_t v) {
  if (v > jpegidct::kMaxDequantized) return jpegidct::kMaxDequantized;
  if (v < -jpegidct::kMaxDequantized) return -jpegidct::kMaxDequantized;
  return static_cast<int32_t>(v);
}

// Adds through uint32_t, so a DC predictor pushed past the int32 range by repeated differences
// wraps instead of overflowing a signed int.
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Writes a flat 8x8 block, used when a block has only a DC term.
inline void fillBlock(uint8_t* out, int32_t stride, uint8_t v) {
  for (int i = 0; i < 8; ++i) std::memset(out + i * stride, v, 8);
}

}  // namespace

JpegDecoder::JpegDecoder(std::unique_ptr<PdfStream> inner, int32_t colorTransform)
    : DecodeStage(std::move(inner)), colorTransformParam_(colorTransform) {}

JpegDecoder::~JpegDecoder() = default;

// Returns every header, geometry, input and output field to its value before any header. ended_
// starts true, so reads yield nothing until restart() succeeds. colorTransform_ goes back to the
// parameter because an Adobe segment may have overwritten it.
void JpegDecoder::resetState() {
  frameSeen_ = progressive_ = jfif_ = adobe_ = false;
  width_ = height_ = 0;
  numComponents_ = 0;
  for (Component& c : comps_) c = Component();
  scanCount_ = 0;
  ss_ = se_ = ah_ = al_ = 0;
  std::memset(quantDefined_, 0, sizeof quantDefined_);
  for (int i = 0; i < 4; ++i) {
    dcTables_[i].clear();
    acTables_[i].clear();
  }
  restartInterval_ = restartCountdown_ = 0;
  expectedRestart_ = 0xD0;
  colorTransform_ = colorTransformParam_;
  hMax_ = vMax_ = 1;
  mcuWidth_ = mcuHeight_ = 8;
  mcusPerLine_ = mcuRows_ = 0;
  inPos_ = inEnd_ = 0;
  inputEnded_ = false;
  pendingMarker_ = -1;
  resetBits();
  ready_ = sequentialRows_ = false;
  ended_ = true;
  planeRow_ = -1;
  outY_ = 0;
  converter_ = nullptr;
  line_ = CheckedVector<uint8_t>();
  linePos_ = lineLen_ = 0;
}

void JpegDecoder::restart() {
  inner_->restart();
  resetState();
  // An image needs a frame and a first scan header. If either fails, or the image exceeds the
  // coefficient limit, the components are cleared to free their buffers and ended_ stays true.
  if (readHeader() != Header::Scan || !setUpImage()) {
    // Drop whatever was allocated; the image is empty.
    for (Component& c : comps_) c = Component();
    width_ = height_ = 0;
    return;
  }
  ready_ = true;
  ended_ = false;
  if (sequentialRows_) {
    startScan();
    return;
  }
  // Whole-image mode: read every scan now.
  for (;;) {
    startScan();
    decodeWholeScan();
    if (readHeader() != Header::Scan) break;
  }
}

// ---- input ----

int JpegDecoder::refillAndRead() {
  // Once the inner stream returns 0 or less, inputEnded_ latches and later calls return -1 without
  // reading again.
  if (inputEnded_) return -1;
  int32_t got = inner_->readSome(input_, kInputSize);
  if (got <= 0) {
    inputEnded_ = true;
    inPos_ = inEnd_ = 0;
    return -1;
  }
  // The first new byte is returned here, so the next readByte starts at index 1.
  inPos_ = 1;
  inEnd_ = got;
  return input_[0];
}

int JpegDecoder::read16() {
  int a = readByte();
  int b = readByte();
  if (a < 0 || b < 0) return -1;
  // Big-endian: bytes 0x00 0x43 give 67.
  return a << 8 | b;
}

int JpegDecoder::readMarker() {
  // A marker already met by fillBits is returned first.
  if (pendingMarker_ >= 0) {
    int m = pendingMarker_;
    pendingMarker_ = -1;
    return m;
  }
  for (;;) {
    int c = readByte();
    if (c < 0) return -1;
    // Skips data up to an 0xFF, then any fill 0xFF bytes, and treats 0xFF 0x00 as stuffed data.
    // Example: 12 FF FF D9 returns 0xD9.
    if (c != 0xFF) continue;
    do c = readByte();
    while (c == 0xFF);
    if (c < 0) return -1;
    if (c != 0) return c;
  }
}

// ---- header ----

JpegDecoder::Header JpegDecoder::readHeader() {
  for (;;) {
    int m = readMarker();
    bool ok;
    switch (m) {
      case -1: return Header::End;
      case 0xD8: ok = true; break;  // SOI
      case 0xC0:
      case 0xC1: ok = readFrame(false); break;
      case 0xC2: ok = readFrame(true); break;
      case 0xC4: ok = readHuffmanTables(); break;
      case 0xDB: ok = readQuantTables(); break;
      case 0xDD: ok = readRestartInterval(); break;
      case 0xE0: ok = readJfif(); break;
      case 0xEE: ok = readAdobe(); break;
      case 0xDA: return readScan() ? Header::Scan : Header::Error;
      case 0xD9: return Header::End;  // EOI
      // APPn, COM and other markers from 0xE0 up are skipped by their length. Any marker below
      // 0xE0 not handled above, such as other SOF types or a stray RSTn, is a header error.
      default: ok = m >= 0xE0 && skipSegment(); break;
    }
    if (!ok) return Header::Error;
  }
}

bool JpegDecoder::readFrame(bool progressive) {
  // A second frame header would change the geometry under the buffers.
  if (frameSeen_) return false;
  if (read16() < 0) return false;  // length, not used
  int precision = readByte();
  int h = read16();
  int w = read16();
  int n = readByte();
  // A missing byte reads as -1 and fails these checks.
  if (precision != 8 || h <= 0 || w <= 0 || n < 1 || n > kMaxComponents) return false;
  for (int i = 0; i < n; ++i) {
    int id = readByte();
    int sampling = readByte();
    int q = readByte();
    if (q < 0) return false;
    Component& c = comps_[i];
    c.id = id;
    c.h = sampling >> 4;
    c.v = sampling & 15;
    c.quant = q;
    // Sampling factors 1..4 (T.81 B.2.2), quantisation tables 0..3.
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || q > 3) return false;
  }
  // frameSeen_ is set only after every component passed, so a rejected frame can be followed by
  // another.
  width_ = w;
  height_ = h;
  numComponents_ = n;
  progressive_ = progressive;
  frameSeen_ = true;
  return true;
}

bool JpegDecoder::readScan() {
  if (!frameSeen_) return false;
  int length = read16();
  int n = readByte();
  // The length must match exactly: 2 length bytes, 1 count byte, 2 bytes per component and 3 for
  // Ss, Se and Ah/Al. For example, 3 components need 12.
  if (n < 1 || n > kMaxComponents || length != 2 * n + 6) return false;
  for (int i = 0; i < n; ++i) {
    int id = readByte();
    int tables = readByte();
    if (tables < 0) return false;
    // Same position first, then any other.
    int found = -1;
    if (i < numComponents_ && comps_[i].id == id) found = i;
    for (int j = 0; found < 0 && j < numComponents_; ++j)
      if (comps_[j].id == id) found = j;
    if (found < 0) return false;
    // A later scan can rebind a component's tables.
    comps_[found].dcTable = tables >> 4;
    comps_[found].acTable = tables & 15;
    scanComps_[i] = found;
  }
  scanCount_ = n;
  ss_ = readByte();
  se_ = readByte();
  int a = readByte();
  if (a < 0) return false;
  ah_ = a >> 4;
  al_ = a & 15;
  // Sequential decoding never reads Ss, Se, Ah or Al, so they are checked only for progressive
  // frames.
  if (progressive_) {
    if (ss_ > se_ || se_ > 63 || ah_ > kMaxApproximationBit || al_ > kMaxApproximationBit) return false;
  }
  // Every table the scan uses must be defined.
  bool needDc = !progressive_ || (ss_ == 0 && ah_ == 0);
  bool needAc = !progressive_ || se_ > 0;
  for (int i = 0; i < n; ++i) {
    const Component& c = comps_[scanComps_[i]];
    if (c.dcTable > 3 || c.acTable > 3) return false;
    if (needDc && !dcTables_[c.dcTable].defined()) return false;
    if (needAc && !acTables_[c.acTable].defined()) return false;
  }
  // Every frame component is checked, not only those in this scan, since conversion uses them all.
  for (int i = 0; i < numComponents_; ++i)
    if (!quantDefined_[comps_[i].quant]) return false;
  return true;
}

bool JpegDecoder::readQuantTables() {
  int length = read16();
  if (length < 2) return false;
  int left = length - 2;
  while (left > 0) {
    int pq = readByte();
    if (pq < 0) return false;
    int precision = pq >> 4;
    int id = pq & 15;
    if (precision > 1 || id > 3) return false;
    // Values arrive in zig-zag order and are stored in natural order. In whole-image mode,
    // dequantisation happens only at output, so the last definition of a table read by then
    // applies to every scan.
    for (int k = 0; k < 64; ++k) {
      int v = precision ? read16() : readByte();
      if (v < 0) return false;
      quant_[id][kZigZag[k]] = static_cast<uint16_t>(v);
    }
    quantDefined_[id] = true;
    // Each table takes 65 bytes at 8-bit precision or 129 at 16-bit.
    left -= 1 + (precision ? 128 : 64);
  }
  return true;
}

bool JpegDecoder::readHuffmanTables() {
  int length = read16();
  if (length < 2) return false;
  int left = length - 2;
  while (left > 0) {
    int tc = readByte();
    if (tc < 0) return false;
    // Bit 0x10 of tc picks an AC table, otherwise a DC table.
    int id = tc & 15;
    if (id > 3) return false;
    uint8_t counts[16];
    int total = 0;
    for (uint8_t& count : counts) {
      int v = readByte();
      if (v < 0) return false;
      count = static_cast<uint8_t>(v);
      total += v;
    }
    // counts[i] is the number of codes of length i+1, and 16 counts of at most 255 bound the
    // symbol total to 16 * 255.
    uint8_t symbols[16 * 255];
    for (int i = 0; i < total; ++i) {
      int v = readByte();
      if (v < 0) return false;
      symbols[i] = static_cast<uint8_t>(v);
    }
    (tc & 0x10 ? acTables_ : dcTables_)[id].build(counts, symbols, total);
    left -= 17 + total;
  }
  return true;
}

bool JpegDecoder::readRestartInterval() {
  // The DRI length is always 4, and an interval of 0 turns restart checking off.
  if (read16() != 4) return false;
  int v = read16();
  if (v < 0) return false;
  restartInterval_ = v;
  return true;
}

bool JpegDecoder::readJfif() {
  int length = read16();
  if (length < 2) return false;
  int left = length - 2;
  if (left >= 5) {
    uint8_t id[5];
    for (uint8_t& b : id) {
      int v = readByte();
      if (v < 0) return false;
      b = static_cast<uint8_t>(v);
    }
    left -= 5;
    // jfif_ is set only when the payload starts with JFIF and a NUL; the rest of the segment is
    // skipped.
    if (std::memcmp(id, "JFIF\0", 5) == 0) jfif_ = true;
  }
  for (; left > 0; --left)
    if (readByte() < 0) return false;
  return true;
}

bool JpegDecoder::readAdobe() {
  int length = read16();
  if (length < 14) return false;
  int left = length - 2;
  uint8_t data[12];
  for (uint8_t& b : data) {
    int v = readByte();
    if (v < 0) return false;
    b = static_cast<uint8_t>(v);
  }
  left -= 12;
  if (std::memcmp(data, "Adobe", 5) != 0) return false;
  // Byte 11 overrides the ColorTransform parameter, and any non-zero value turns the YCbCr/YCCK
  // conversion on.
  colorTransform_ = data[11];
  adobe_ = true;
  for (; left > 0; --left)
    if (readByte() < 0) return false;
  return true;
}

bool JpegDecoder::skipSegment() {
  int length = read16();
  if (length < 2) return false;
  for (int left = length - 2; left > 0; --left)
    if (readByte() < 0) return false;
  return true;
}

bool JpegDecoder::setUpImage() {
  // A single component is treated as 1x1 sampled whatever the frame says, so its MCU is one 8x8
  // block.
  if (numComponents_ == 1) comps_[0].h = comps_[0].v = 1;
  hMax_ = vMax_ = 1;
  for (int i = 0; i < numComponents_; ++i) {
    if (comps_[i].h > hMax_) hMax_ = comps_[i].h;
    if (comps_[i].v > vMax_) vMax_ = comps_[i].v;
  }
  mcuWidth_ = 8 * hMax_;
  mcuHeight_ = 8 * vMax_;
  // Example: Y 2x2 and chroma 1x1 on a 100x50 image give a 16x16 MCU, 7 MCUs per line and 4 MCU
  // rows.
  mcusPerLine_ = (width_ + mcuWidth_ - 1) / mcuWidth_;
  mcuRows_ = (height_ + mcuHeight_ - 1) / mcuHeight_;

  // Without a parameter or Adobe segment, three components get the transform unless they are
  // tagged R, G, B outside a JFIF file. Other counts get none.
  if (colorTransform_ == -1) {
    colorTransform_ = 0;
    if (numComponents_ == 3) {
      bool rgbIds = comps_[0].id == 'R' && comps_[1].id == 'G' && comps_[2].id == 'B';
      colorTransform_ = (!jfif_ && rgbIds) ? 0 : 1;
    }
  }
  converter_ = jpegcolor::pick(numComponents_, colorTransform_ != 0);
  // Decoding while reading needs a sequential frame whose first scan interleaves every component.
  sequentialRows_ = !progressive_ && scanCount_ == numComponents_;

  int64_t coefficients = 0;
  for (int i = 0; i < numComponents_; ++i) {
    Component& c = comps_[i];
    // These counts are padded to whole MCUs: in the example above, Y has 14 blocks per line and a
    // plane stride of 112, and chroma has 7 blocks.
    c.blocksPerLine = mcusPerLine_ * c.h;
    c.blockRows = mcuRows_ * c.v;
    c.planeStride = c.blocksPerLine * 8;
    coefficients += int64_t{c.blocksPerLine} * c.blockRows * 64;
  }
  // Only whole-image mode keeps coefficients, so the limit is checked only there.
  if (!sequentialRows_ && coefficients > limits::kMaxJpegCoefficients) return false;

  for (int i = 0; i < numComponents_; ++i) {
    Component& c = comps_[i];
    // Each plane holds one MCU row (8 * v lines), starting at mid-gray 128.
    c.plane.assign(static_cast<size_t>(c.planeStride) * 8 * c.v, 128);
    // A component narrower than the widest gets a full-width row for upsampling. The 2:1 case is
    // done inline in produceLine, and any other ratio goes through xmap; for example, with h=1 and
    // hMax 3, x=5 maps to column 1.
    if (c.h != hMax_) {
      c.wide.assign(static_cast<size_t>(width_), 0);
      if (hMax_ != 2 * c.h) {
        c.xmap.resize(static_cast<size_t>(width_));
        for (int32_t x = 0; x < width_; ++x) c.xmap[static_cast<size_t>(x)] = x * c.h / hMax_;
      }
    }
    if (!sequentialRows_) c.coefRows.resize(static_cast<size_t>(c.blockRows));
  }
  line_.assign(static_cast<size_t>(width_) * numComponents_, 0);
  return true;
}

// ---- bits ----

void JpegDecoder::fillBits() {
  // Fast path: buffered bytes other than 0xFF.
  if (!bitsEnded_) {
    // Bytes go in below the bits already held. Filling stops above 56 bits because another full
    // byte might no longer fit in 64.
    while (bitCount_ <= 56 && inPos_ < inEnd_) {
      uint8_t b = input_[inPos_];
      if (b == 0xFF) break;
      ++inPos_;
      bitBuf_ |= static_cast<uint64_t>(b) << (56 - bitCount_);
      bitCount_ += 8;
    }
  }
  // After the scan data ends, zero bytes are appended and counted in padBits_. Decoding can
  // therefore finish, and overrun() tells whether any of those bits were used.
  while (bitCount_ <= 56) {
    uint32_t b = 0;
    if (bitsEnded_) {
      padBits_ += 8;
    } else {
      int c = readByte();
      if (c == 0xFF) {
        // 0xFF, fill bytes 0xFF, then 0x00 is a stuffed 0xFF data byte;
        // anything else is a marker, which ends the scan data. It is kept
        // for the header and restart readers.
        int d;
        do d = readByte();
        while (d == 0xFF);
        if (d == 0) {
          b = 0xFF;
        } else {
          // d is -1 at end of input; only a real marker is kept.
          if (d > 0) pendingMarker_ = d;
          bitsEnded_ = true;
          padBits_ += 8;
        }
      } else if (c < 0) {
        bitsEnded_ = true;
        padBits_ += 8;
      } else {
        b = static_cast<uint32_t>(c);
      }
    }
    bitBuf_ |= static_cast<uint64_t>(b) << (56 - bitCount_);
    bitCount_ += 8;
  }
}

// A code of up to kLookupBits bits resolves in one read, whose entry packs its length in the high
// byte and its symbol in the low byte. A zero entry means a longer code, matched against 16 bits.
// Returns -1 for a code in no table.
inline int JpegDecoder::decodeSymbol(const JpegHuffmanTable& table) {
  if (bitCount_ < 32) fillBits();
  uint16_t e = table.lookup(peekBits(JpegHuffmanTable::kLookupBits));
  if (e) {
    dropBits(e >> 8);
    return e & 0xFF;
  }
  int length = 0;
  int sym = table.matchLong(peekBits(16), &length);
  if (sym < 0) return -1;
  dropBits(length);
  return sym;
}

// The value of a size-bit magnitude category (T.81 F.2.2.1); 1..16 bits.
inline int32_t JpegDecoder::receiveExtend(int size) {
  if (bitCount_ < 32) fillBits();
  int32_t v = static_cast<int32_t>(peekBits(size));
  dropBits(size);
  // A leading 0 bit means negative. Example with size 3: bits 010 give 2 - 8 + 1 = -5, while 110
  // stays 6.
  return v < (int32_t{1} << (size - 1)) ? v - (int32_t{1} << size) + 1 : v;
}

// ---- scans ----

int16_t* JpegDecoder::coefRow(Component& c, int32_t blockRow) {
  CheckedVector<int16_t>& row = c.coefRows[static_cast<size_t>(blockRow)];
  // Block rows no scan reaches keep no memory and stay empty for convertMcuRow.
  if (row.empty()) row.assign(static_cast<size_t>(c.blocksPerLine) * 64, 0);
  return row.data();
}

void JpegDecoder::startScan() {
  resetBits();
  restartCountdown_ = restartInterval_;
  expectedRestart_ = 0xD0;
  for (Component& c : comps_) {
    c.pred = 0;
    c.eobRun = 0;
  }
}

// Called before each MCU, or each block in single-component scans. After restartInterval_ units it
// expects the next marker of RST0..RST7, wrapping back to RST0. For example, with interval 2: two
// units, RST0, two units, RST1. A wrong or missing marker fails the scan.
bool JpegDecoder::restartCheck() {
  if (restartInterval_ == 0) return true;
  if (restartCountdown_ == 0) {
    // This normally returns the marker the bit reader already stopped at.
    int m = readMarker();
    if (m != expectedRestart_) return false;
    expectedRestart_ = expectedRestart_ == 0xD7 ? 0xD0 : expectedRestart_ + 1;
    // Bits resume on a fresh byte after the marker, and predictors and end-of-band runs start
    // over.
    resetBits();
    restartCountdown_ = restartInterval_;
    for (Component& c : comps_) {
      c.pred = 0;
      c.eobRun = 0;
    }
  }
  --restartCountdown_;
  return true;
}

// One sequential block into block[64] (natural order, all 0 on entry),
// dequantised with quant and clamped. *hasAc tells whether any AC value
// was stored.
bool JpegDecoder::decodeSequentialBlock(Component& c, const uint16_t* quant, int32_t* block, bool* hasAc) {
  int s = decodeSymbol(dcTables_[c.dcTable]);
  if (s < 0 || s > kMaxMagnitudeBits) return false;
  if (s) c.pred = wrapAdd(c.pred, receiveExtend(s));
  block[0] = clampDequantized(int64_t{c.pred} * quant[0]);
  const JpegHuffmanTable& ac = acTables_[c.acTable];
  bool any = false;
  // Runs of 16 zeros (0xF0) are pending until the next other symbol; a
  // fourth one in a row is an ordinary run of 15 with size 0.
  int pending = 0;
  int zeroRuns = 0;
  for (int k = 1; k <= 63;) {
    if (bitCount_ < 32) fillBits();
    // A short code with its magnitude bits in one look-up.
    if (int fast = ac.fastAc(peekBits(JpegHuffmanTable::kLookupBits))) {
      // The fast entry packs the bits to drop in its low nibble, the zero run in the next nibble
      // and the signed value from bit 8 up.
      dropBits(fast & 15);
      zeroRuns = 0;
      // Pending ZRL zeros are added first, so F0 F0 followed by run 3 advances k by 35.
      k += pending + ((fast >> 4) & 15);
      pending = 0;
      // A run past coefficient 63 ends the block without storing anything.
      if (k > 63) break;
      int z = kZigZag[k];
      block[z] = clampDequantized(int64_t{fast >> 8} * quant[z]);
      any = true;
      ++k;
      continue;
    }
    int sym = decodeSymbol(ac);
    if (sym < 0) return false;
    if (sym == 0xF0 && zeroRuns < 3) {
      pending += 16;
      ++zeroRuns;
      continue;
    }
    // EOB leaves the remaining coefficients at 0.
    if (sym == 0) break;
    zeroRuns = 0;
    int size = sym & 15;
    int32_t v = size ? receiveExtend(size) : 0;
    k += pending + (sym >> 4);
    pending = 0;
    if (k > 63) break;
    if (v) {
      int z = kZigZag[k];
      block[z] = clampDequantized(int64_t{v} * quant[z]);
      any = true;
    }
    ++k;
  }
  *hasAc = any;
  // Even a complete block fails if it used padding bits.
  return !overrun();
}

// Correction bit of a coefficient already non-zero: a 1 adds 2^Al to its
// magnitude (T.81 G.1.2.3).
inline void JpegDecoder::refine(int16_t* coef) {
  if (bitCount_ < 32) fillBits();
  if (peekBits(1)) {
    int32_t step = int32_t{1} << al_;
    *coef = static_cast<int16_t>(*coef >= 0 ? *coef + step : *coef - step);
  }
  dropBits(1);
}

// Adds one scan's part to the stored quantised coefficients: a DC first pass adds pred times 2^Al,
// a DC refinement adds one bit at Al, and AC passes cover zig-zag positions Ss..Se. A block inside
// a pending end-of-band run only refines its band's non-zero coefficients.
bool JpegDecoder::decodeProgressiveBlock(Component& c, int16_t* block) {
  if (ss_ == 0) {
    if (ah_ == 0) {
      int s = decodeSymbol(dcTables_[c.dcTable]);
      if (s < 0 || s > kMaxMagnitudeBits) return false;
      if (s) c.pred = wrapAdd(c.pred, receiveExtend(s));
      // Example: pred 5 with Al 1 stores 10, and a later refinement bit of 1 at Al 0 makes it 11.
      block[0] = static_cast<int16_t>(block[0] + static_cast<int64_t>(c.pred) * (int64_t{1} << al_));
    } else {
      if (bitCount_ < 32) fillBits();
      if (peekBits(1)) block[0] = static_cast<int16_t>(block[0] + (1 << al_));
      dropBits(1);
    }
    // A DC-only scan stops here; Ss=0 with Se>0 continues with AC from position 1.
    if (se_ == 0) return !overrun();
  }
  int k = ss_ == 0 ? 1 : ss_;
  if (c.eobRun > 0) {
    for (; k <= se_; ++k)
      if (block[kZigZag[k]]) refine(&block[kZigZag[k]]);
    --c.eobRun;
    return !overrun();
  }
  const JpegHuffmanTable& ac = acTables_[c.acTable];
  while (k <= se_) {
    int sym = decodeSymbol(ac);
    if (sym < 0) return false;
    int r = sym >> 4;
    int size = sym & 15;
    if (sym == 0xF0) {
      // Pass 16 zero coefficients, refining the non-zero ones on the way.
      for (int zeros = 16; k <= se_ && zeros > 0; ++k) {
        int16_t* coef = &block[kZigZag[k]];
        if (*coef)
          refine(coef);
        else
          --zeros;
      }
      continue;
    }
    if (size == 0) {
      // End-of-band run of 2^r + (r bits) blocks, this one included.
      int32_t run = int32_t{1} << r;
      if (r) {
        if (bitCount_ < 32) fillBits();
        run += static_cast<int32_t>(peekBits(r));
        dropBits(r);
      }
      for (; k <= se_; ++k)
        if (block[kZigZag[k]]) refine(&block[kZigZag[k]]);
      c.eobRun = run - 1;
      break;
    }
    // The value is scaled by 2^Al.
    int32_t value = receiveExtend(size) * (int32_t{1} << al_);
    // Skips r zero positions, refining non-zero coefficients met on the way without counting them.
    // The value then goes into the next zero position.
    for (int zeros = r; k <= se_; ++k) {
      int16_t* coef = &block[kZigZag[k]];
      if (*coef) {
        refine(coef);
      } else if (zeros == 0) {
        *coef = static_cast<int16_t>(value);
        ++k;
        break;
      } else {
        --zeros;
      }
    }
    if (overrun()) return false;
  }
  return !overrun();
}

// Reads one scan's data into the coefficient rows. Interleaved scans walk MCUs of h*v blocks per
// scan component, while single-component scans walk only that component's blocks.
void JpegDecoder::decodeWholeScan() {
  int32_t block[64];
  bool hasAc;
  // Coefficients are kept quantised; they are dequantised at conversion.
  static const auto kUnitQuant = [] {
    std::array<uint16_t, 64> q;
    q.fill(1);
    return q;
  }();
  auto decodeOne = [&](Component& c, int16_t* coefs) {
    if (progressive_) return decodeProgressiveBlock(c, coefs);
    // The sequential path decodes into a zeroed int32 block with unit quantisers, then narrows the
    // result to int16 for storage.
    std::memset(block, 0, sizeof block);
    if (!decodeSequentialBlock(c, kUnitQuant.data(), block, &hasAc)) return false;
    for (int i = 0; i < 64; ++i) coefs[i] = static_cast<int16_t>(block[i]);
    return true;
  };
  if (scanCount_ > 1) {
    for (int32_t my = 0; my < mcuRows_; ++my) {
      for (int32_t mx = 0; mx < mcusPerLine_; ++mx) {
        // An error ends this scan; blocks not yet reached keep their earlier values.
        if (!restartCheck()) return;
        for (int i = 0; i < scanCount_; ++i) {
          Component& c = comps_[scanComps_[i]];
          for (int by = 0; by < c.v; ++by)
            for (int bx = 0; bx < c.h; ++bx) {
              int16_t* coefs = coefRow(c, my * c.v + by) + static_cast<size_t>(mx * c.h + bx) * 64;
              if (!decodeOne(c, coefs)) return;
            }
        }
      }
    }
    return;
  }
  // One component: its own blocks, as many as its sampled size needs
  // (T.81 A.2.2), not the padding blocks of the MCU grid.
  Component& c = comps_[scanComps_[0]];
  // For Y (2x2) in the 100x50 example, this gives 13 blocks per row and 7 rows, against 14 and 8
  // in the padded grid. Block order and restart counts follow those smaller figures.
  int32_t compWidth = (width_ * c.h + hMax_ - 1) / hMax_;
  int32_t compHeight = (height_ * c.v + vMax_ - 1) / vMax_;
  int32_t blocksWide = (compWidth + 7) / 8;
  int32_t blocksHigh = (compHeight + 7) / 8;
  for (int32_t by = 0; by < blocksHigh; ++by)
    for (int32_t bx = 0; bx < blocksWide; ++bx) {
      if (!restartCheck()) return;
      if (!decodeOne(c, coefRow(c, by) + static_cast<size_t>(bx) * 64)) return;
    }
}

// Sequential mode: decodes the next MCU row into the planes.
bool JpegDecoder::decodeMcuRow() {
  int32_t block[64];
  for (int32_t mx = 0; mx < mcusPerLine_; ++mx) {
    if (!restartCheck()) return false;
    for (int i = 0; i < scanCount_; ++i) {
      Component& c = comps_[scanComps_[i]];
      const uint16_t* quant = quant_[c.quant];
      for (int by = 0; by < c.v; ++by)
        for (int bx = 0; bx < c.h; ++bx) {
          std::memset(block, 0, sizeof block);
          bool hasAc = false;
          if (!decodeSequentialBlock(c, quant, block, &hasAc)) return false;
          uint8_t* out = c.plane.data() + static_cast<size_t>(by) * 8 * c.planeStride + (mx * c.h + bx) * 8;
          if (hasAc)
            jpegidct::transformBlock(block, out, c.planeStride);
          else
            fillBlock(out, c.planeStride, jpegidct::dcOnlySample(block[0]));
        }
    }
  }
  return true;
}

// Whole-image mode: dequantises and transforms MCU row `row` into the planes.
void JpegDecoder::convertMcuRow(int32_t row) {
  int32_t block[64];
  for (int i = 0; i < numComponents_; ++i) {
    Component& c = comps_[i];
    const uint16_t* quant = quant_[c.quant];
    for (int by = 0; by < c.v; ++by) {
      uint8_t* outRow = c.plane.data() + static_cast<size_t>(by) * 8 * c.planeStride;
      const CheckedVector<int16_t>& stored = c.coefRows[static_cast<size_t>(row * c.v + by)];
      if (stored.empty()) {
        // Never reached by a scan: every block is 0, mid-gray.
        std::memset(outRow, jpegidct::dcOnlySample(0), static_cast<size_t>(c.planeStride) * 8);
        continue;
      }
      const int16_t* coefs = stored.data();
      for (int32_t bx = 0; bx < c.blocksPerLine; ++bx, coefs += 64) {
        int32_t any = 0;
        // Coefficients are stored quantised, so the current table is applied here. any is non-zero
        // when some AC term survives.
        block[0] = clampDequantized(int64_t{coefs[0]} * quant[0]);
        for (int k = 1; k < 64; ++k) {
          block[k] = clampDequantized(int64_t{coefs[k]} * quant[k]);
          any |= block[k];
        }
        if (any)
          jpegidct::transformBlock(block, outRow + bx * 8, c.planeStride);
        else
          fillBlock(outRow + bx * 8, c.planeStride, jpegidct::dcOnlySample(block[0]));
      }
    }
  }
}

// ---- output ----

bool JpegDecoder::produceLine() {
  if (ended_ || outY_ >= height_) {
    ended_ = true;
    return false;
  }
  int32_t row = outY_ / mcuHeight_;
  // Lines are produced in order, so a new MCU row is decoded or converted only when the output
  // crosses into it.
  if (row != planeRow_) {
    if (sequentialRows_) {
      if (!decodeMcuRow()) {
        ended_ = true;
        return false;
      }
    } else {
      convertMcuRow(row);
    }
    planeRow_ = row;
  }
  int32_t lineInRow = outY_ % mcuHeight_;
  const uint8_t* rows[kMaxComponents];
  for (int i = 0; i < numComponents_; ++i) {
    Component& c = comps_[i];
    const uint8_t* src = c.plane.data() + static_cast<size_t>(lineInRow * c.v / vMax_) * c.planeStride;
    if (c.h == hMax_) {
      rows[i] = src;
      continue;
    }
    uint8_t* dst = c.wide.data();
    if (hMax_ == 2 * c.h) {
      int32_t x = 0;
      // Each sample fills two columns, and an odd width takes one last sample alone.
      for (; x + 1 < width_; x += 2) dst[x] = dst[x + 1] = src[x >> 1];
      if (x < width_) dst[x] = src[x >> 1];
    } else {
      const int32_t* map = c.xmap.data();
      for (int32_t x = 0; x < width_; ++x) dst[x] = src[map[x]];
    }
    rows[i] = dst;
  }
  converter_(rows, width_, line_.data());
  linePos_ = 0;
  lineLen_ = width_ * numComponents_;
  ++outY_;
  return true;
}

int JpegDecoder::nextByte() {
  // A line is produced only when the current one is used up; -1 means the end of the image or a
  // decode error.
  if (linePos_ >= lineLen_ && !produceLine()) return -1;
  return line_[static_cast<size_t>(linePos_++)];
}

int JpegDecoder::peekByte() {
  if (linePos_ >= lineLen_ && !produceLine()) return -1;
  return line_[static_cast<size_t>(linePos_)];
}

int32_t JpegDecoder::readSome(uint8_t* buf, int32_t n) {
  int32_t done = 0;
  while (done < n) {
    // Copies whole spans of lines, so fewer than n bytes come back only when no line remains.
    if (linePos_ >= lineLen_ && !produceLine()) break;
    int32_t k = lineLen_ - linePos_;
    if (k > n - done) k = n - done;
    std::memcpy(buf + done, line_.data() + linePos_, static_cast<size_t>(k));
    linePos_ += k;
    done += k;
  }
  return done;
}
