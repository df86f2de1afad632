// FlateDecoder ("FlateDecode", "Fl"): a zlib-wrapped deflate inflater
// (RFC 1950/1951: stored, fixed-Huffman and dynamic-Huffman blocks),
// optionally followed by a RowPredictor.
//
// A bad zlib header (method not 8, check not a multiple of 31, or a preset
// dictionary) yields no bytes. Any decoding fault (an invalid code, missing
// bits, a reserved block type, a bad code-length table) ends the data after
// the bytes already produced. The trailing checksum is not read or checked.
// Distances reaching before the first byte read zeros. Output is made in
// runs into a 32 KiB ring (the deflate window) and bulk reads copy from it.
#pragma once

#include <cstdint>
#include <memory>

#include "filters/decode_stage.h"
#include "filters/huffman_lookup.h"
#include "filters/row_predictor.h"

class FlateDecoder final : public DecodeStage {
public:
  // A predictor is made when predictor != 1; an invalid one is dropped.
  FlateDecoder(std::unique_ptr<PdfStream> inner, int32_t predictor, int32_t columns, int32_t colors, int32_t bits);
  ~FlateDecoder() override;

  DecoderKind kind() const override { return DecoderKind::Flate; }
  int nextByte() override;
  int peekByte() override;
  int nextRawByte() override;
  int32_t readSome(uint8_t* buf, int32_t n) override;
  int32_t readRawSome(uint8_t* buf, int32_t n) override;

protected:
  bool resetsByStage() const override { return true; }
  void resetStage() override;

private:
  static constexpr int32_t kWindowSize = 32768;
  static constexpr uint32_t kWindowMask = kWindowSize - 1;
  static constexpr int32_t kInputSize = 4096;

  // Decodes more output into the window; false when nothing more can come.
  bool produce();
  bool startBlock();
  bool readDynamicTables();
  // The fast loop: runs while plenty of input and window room are left.
  void decodeFast();
  // One symbol with full end-of-data checks; -1 when invalid.
  int decodeSymbol(const HuffmanLookup& table);
  bool decodeCompressedStep();
  // Writes a length/distance match at wp in the window; returns the new wp.
  static uint32_t copyMatch(uint8_t* window, uint32_t wp, uint32_t dist, int32_t length);
  bool copyStored();
  void fail();

  // Input.
  bool needBits(int32_t n);  // true when at least n bits are buffered
  int readInputByte();       // the next byte of input, -1 at the end
  bool refillInput();
  uint32_t takeBits(int32_t n) {
    uint32_t v = static_cast<uint32_t>(bitBuf_) & ((1u << n) - 1);
    bitBuf_ >>= n;
    bitCount_ -= n;
    return v;
  }

  std::unique_ptr<RowPredictor> predictor_;
  // Ring of the last 32 KiB of output; bytes [readPos_, readPos_ + waiting_)
  // are decoded and not yet delivered.
  uint8_t* window_;
  uint32_t writePos_ = 0;
  uint32_t readPos_ = 0;
  int32_t waiting_ = 0;

  uint64_t bitBuf_ = 0;
  int32_t bitCount_ = 0;
  uint8_t input_[kInputSize];
  int32_t inPos_ = 0;
  int32_t inEnd_ = 0;
  bool inputEnded_ = false;

  HuffmanLookup dynLiteral_;
  HuffmanLookup dynDistance_;
  const HuffmanLookup* literal_ = nullptr;
  const HuffmanLookup* distance_ = nullptr;
  bool compressedBlock_ = false;
  bool endOfBlock_ = true;
  bool endOfData_ = true;
  int32_t storedRemaining_ = 0;
};
