// RowPredictor: undoes PNG (Predictor >= 10) and TIFF (Predictor 2) row
// prediction on the output of a decoder (its owner), which it reads through
// the owner's raw output (readRawSome).
//
// With PNG prediction each row starts with a tag byte that selects the
// method (0 none, 1 Sub, 2 Up, 3 Average, 4 Paeth, others none), whatever
// Predictor value 10..15 the dictionary names. Predictor 2 adds each sample
// to the sample one pixel to its left, modulo 2^bits. Other values (0, 3..9,
// negative) deliver the rows unchanged. A row cut short by the end of the
// data is completed with the previous row's bytes.
//
// The row buffers grow with the data actually read (not with "Columns"), so
// a huge declared width over little data costs little memory and time: a
// row is held, and delivered, up to the furthest byte any row has filled so
// far. Only data that ends inside its first row is affected: it is
// delivered as it is, without zero padding to the declared width.
//
// Parameters are checked by isValid(): positive width, components and bits
// whose products fit in 31 bits, and a row no longer than
// limits::kMaxPredictorRowBytes. make() drops an invalid predictor, so the
// owner's data passes unpredicted.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/object/checked_allocator.h"

class PdfStream;

class RowPredictor {
public:
  // owner is borrowed (it owns this predictor).
  RowPredictor(PdfStream* owner, int32_t predictor, int32_t width, int32_t components, int32_t bits);
  // The predictor a decoder stacks on its output: null for Predictor 1 (no
  // prediction) and for invalid parameters.
  static std::unique_ptr<RowPredictor> make(PdfStream* owner, int32_t predictor, int32_t width,
                                            int32_t components, int32_t bits);

  bool isValid() const { return valid_; }
  // Back to the first row: previous row all zero, nothing buffered.
  void restart();
  int nextByte() { return pos_ < rowStored_ || fetchRow() ? row_[size_t(pos_++)] : -1; }
  int peekByte() { return pos_ < rowStored_ || fetchRow() ? row_[size_t(pos_)] : -1; }
  int32_t readSome(uint8_t* buf, int32_t n);
  // Bytes of row buffers held (tests of the memory bound).
  int64_t heldBytes() const { return int64_t(row_.capacity() + prev_.capacity() + raw_.capacity()); }

private:
  bool fetchRow();
  // Reads up to n raw bytes into raw_ (grown as they arrive); the count.
  int32_t readRaw(int32_t n);
  void undoTiffPrediction();

  PdfStream* owner_;
  int32_t predictor_;
  int32_t components_;
  int32_t bits_;
  int32_t samplesPerRow_ = 0;
  int32_t bytesPerPixel_ = 0;
  int32_t bytesPerRow_ = 0;  // includes bytesPerPixel_ leading zero bytes
  int32_t pos_ = 0;
  int32_t rowStored_ = 0;  // row_.size(): bytes of the row held and delivered
  bool valid_ = false;
  // Each row holds its leading bytesPerPixel_ zero bytes and the bytes up to
  // its size(); bytes past the size count as 0 for the next row's methods.
  CheckedVector<uint8_t> row_;   // the row being delivered
  CheckedVector<uint8_t> prev_;  // the row before it
  CheckedVector<uint8_t> raw_;   // tag byte + raw row as read
};
