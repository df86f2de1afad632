// JpegDecoder ("DCTDecode", "DCT"): our own decoder for JPEG images
// (ITU-T T.81): baseline and extended sequential Huffman (SOF0, SOF1) and
// progressive Huffman (SOF2) frames, 8-bit samples, 1 to 4 components with
// sampling factors 1..4, restart intervals, and the YCbCr / YCCK color
// transforms (JFIF, Adobe APP14, or the "ColorTransform" parameter). It
// delivers 8-bit samples, pixel-interleaved, row by row.
//
// A baseline image whose first scan holds every component is decoded one
// MCU row at a time as it is read; other images (progressive, or one scan
// per component) read every scan into whole-image coefficient buffers at
// restart() (allocated by block row as the scans reach them, at most
// limits::kMaxJpegCoefficients) and are converted one MCU row at a time as
// they are read.
//
// Bad input: a header error (unsupported frame type, bad sizes or sampling
// factors, undefined tables, images over limits::kMaxJpegCoefficients)
// leaves the image empty. A Huffman, bit-stream or restart-marker error ends
// the data before the MCU row it is met in (sequential single-scan images);
// in other images it ends that scan, later scans are still read, and blocks
// never coded decode as mid-gray (128 before the color transform).
#pragma once

#include <cstdint>
#include <memory>

#include "filters/decode_stage.h"
#include "filters/jpeg_color_convert.h"
#include "filters/jpeg_huffman_table.h"
#include "pdf/object/checked_allocator.h"

class JpegDecoder final : public DecodeStage {
public:
  // colorTransform: the "ColorTransform" parameter, -1 when not given.
  JpegDecoder(std::unique_ptr<PdfStream> inner, int32_t colorTransform);
  ~JpegDecoder() override;

  DecoderKind kind() const override { return DecoderKind::Dct; }
  void restart() override;
  int nextByte() override;
  int peekByte() override;
  int32_t readSome(uint8_t* buf, int32_t n) override;

  // The frame read by the last restart() (0 when the header failed).
  int32_t imageWidth() const { return width_; }
  int32_t imageHeight() const { return height_; }
  int32_t imageComponents() const { return ready_ ? numComponents_ : 0; }

private:
  static constexpr int kMaxComponents = 4;
  static constexpr int32_t kInputSize = 4096;

  enum class Header { Scan, End, Error };

  struct Component {
    int id = 0;
    int h = 1, v = 1;  // sampling factors
    int quant = 0;
    int dcTable = 0, acTable = 0;
    int32_t pred = 0;    // previous DC value
    int32_t eobRun = 0;  // progressive end-of-band run still to apply
    int32_t blocksPerLine = 0, blockRows = 0;  // padded to whole MCUs
    int32_t planeStride = 0;
    // Whole-image mode: one entry per block row, allocated when a scan first
    // reaches it (rows never reached hold no memory and decode as 0);
    // blocks of 64 coefficients in natural order.
    CheckedVector<CheckedVector<int16_t>> coefRows;
    CheckedVector<uint8_t> plane;  // one MCU row of samples (8 * v lines)
    CheckedVector<uint8_t> wide;   // one row upsampled to the image width
    CheckedVector<int32_t> xmap;   // general horizontal upsampling: source column
  };

  void resetState();
  // Input bytes, shared by the header reader and the bit reader.
  int readByte() {
    if (inPos_ < inEnd_) return input_[inPos_++];
    return refillAndRead();
  }
  int refillAndRead();
  int read16();
  int readMarker();

  Header readHeader();
  bool readFrame(bool progressive);
  bool readScan();
  bool readQuantTables();
  bool readHuffmanTables();
  bool readRestartInterval();
  bool readJfif();
  bool readAdobe();
  bool skipSegment();
  bool setUpImage();

  // Bit reader.
  void resetBits() {
    bitBuf_ = 0;
    bitCount_ = 0;
    padBits_ = 0;
    bitsEnded_ = false;
  }
  void fillBits();
  uint32_t peekBits(int n) const { return static_cast<uint32_t>(bitBuf_ >> (64 - n)); }
  void dropBits(int n) {
    bitBuf_ <<= n;
    bitCount_ -= n;
  }
  // True once bits past the end of the scan data were used.
  bool overrun() const { return bitCount_ < padBits_; }
  int decodeSymbol(const JpegHuffmanTable& table);
  int32_t receiveExtend(int size);

  // The coefficients of block row `blockRow` of c, allocated on first use.
  int16_t* coefRow(Component& c, int32_t blockRow);
  void startScan();
  bool restartCheck();
  bool decodeSequentialBlock(Component& c, const uint16_t* quant, int32_t* block, bool* hasAc);
  bool decodeProgressiveBlock(Component& c, int16_t* block);
  void refine(int16_t* coef);
  void decodeWholeScan();
  bool decodeMcuRow();
  void convertMcuRow(int32_t row);
  bool produceLine();

  int32_t colorTransformParam_;
  int32_t colorTransform_ = 0;

  // Header state.
  bool frameSeen_ = false;
  bool progressive_ = false;
  bool jfif_ = false;
  bool adobe_ = false;
  int32_t width_ = 0, height_ = 0;
  int numComponents_ = 0;
  Component comps_[kMaxComponents];
  int scanCount_ = 0;
  int scanComps_[kMaxComponents] = {};
  int ss_ = 0, se_ = 0, ah_ = 0, al_ = 0;
  uint16_t quant_[4][64] = {};
  bool quantDefined_[4] = {};
  JpegHuffmanTable dcTables_[4];
  JpegHuffmanTable acTables_[4];
  int32_t restartInterval_ = 0;
  int32_t restartCountdown_ = 0;
  int expectedRestart_ = 0xD0;

  // Geometry.
  int hMax_ = 1, vMax_ = 1;
  int32_t mcuWidth_ = 8, mcuHeight_ = 8;
  int32_t mcusPerLine_ = 0, mcuRows_ = 0;

  // Input.
  uint8_t input_[kInputSize];
  int32_t inPos_ = 0, inEnd_ = 0;
  bool inputEnded_ = false;
  int pendingMarker_ = -1;  // a marker the bit reader stopped at

  uint64_t bitBuf_ = 0;  // next bits, most significant first
  int bitCount_ = 0;
  int padBits_ = 0;      // zero bits appended after the scan data ended
  bool bitsEnded_ = false;

  // Output.
  bool ready_ = false;       // a frame and first scan were read
  bool sequentialRows_ = false;  // MCU rows decoded as they are read
  bool ended_ = true;
  int32_t planeRow_ = -1;    // MCU row held in the planes
  int32_t outY_ = 0;
  jpegcolor::LineConverter converter_ = nullptr;
  CheckedVector<uint8_t> line_;
  int32_t linePos_ = 0, lineLen_ = 0;
};
