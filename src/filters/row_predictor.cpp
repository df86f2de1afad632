#include "filters/row_predictor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "pdf/object/pdf_stream.h"
#include "util/checked_math.h"
#include "util/limits.h"

RowPredictor::RowPredictor(PdfStream* owner, int32_t predictor, int32_t width, int32_t components, int32_t bits)
    : owner_(owner), predictor_(predictor), components_(components), bits_(bits) {
  if (width <= 0 || components <= 0 || bits <= 0) return;
  auto samples = checkedMul(width, components);
  if (!samples || !checkedMul(*samples, bits)) return;
  samplesPerRow_ = *samples;
  int64_t bytesPerPixel = (static_cast<int64_t>(components) * bits + 7) / 8;
  int64_t bytesPerRow = (static_cast<int64_t>(samplesPerRow_) * bits + 7) / 8 + bytesPerPixel;
  if (bytesPerRow > limits::kMaxPredictorRowBytes) return;
  bytesPerPixel_ = static_cast<int32_t>(bytesPerPixel);
  bytesPerRow_ = static_cast<int32_t>(bytesPerRow);
  valid_ = true;
  restart();
}

std::unique_ptr<RowPredictor> RowPredictor::make(PdfStream* owner, int32_t predictor, int32_t width,
                                                int32_t components, int32_t bits) {
  if (predictor == 1) return nullptr;
  auto p = std::make_unique<RowPredictor>(owner, predictor, width, components, bits);
  if (!p->isValid()) return nullptr;
  return p;
}

void RowPredictor::restart() {
  if (!valid_) return;
  row_.assign(size_t(bytesPerPixel_), 0);
  prev_.assign(size_t(bytesPerPixel_), 0);
  rowStored_ = bytesPerPixel_;
  pos_ = rowStored_;
}

int32_t RowPredictor::readSome(uint8_t* buf, int32_t n) {
  int32_t done = 0;
  while (done < n) {
    if (pos_ >= rowStored_ && !fetchRow()) break;
    int32_t k = rowStored_ - pos_;
    if (k > n - done) k = n - done;
    std::memcpy(buf + done, row_.data() + pos_, static_cast<size_t>(k));
    pos_ += k;
    done += k;
  }
  return done;
}

int32_t RowPredictor::readRaw(int32_t n) {
  // The buffer at most doubles per step, so it stays within twice the data.
  constexpr int32_t kFirstBlock = 4096;
  int32_t got = 0;
  while (got < n) {
    if (int64_t(raw_.size()) <= got) {
      raw_.resize(size_t(std::min<int64_t>(n, std::max<int64_t>(kFirstBlock, int64_t(raw_.size()) * 2))));
    }
    const int32_t want = std::min(n, int32_t(raw_.size())) - got;
    const int32_t k = owner_->readRawBytes(raw_.data() + got, want);
    got += std::max(k, 0);
    if (k < want) break;
  }
  return got;
}

bool RowPredictor::fetchRow() {
  const int32_t bpp = bytesPerPixel_;
  const int32_t rowLen = bytesPerRow_ - bpp;
  const bool png = predictor_ >= 10;
  int32_t got = readRaw(rowLen + (png ? 1 : 0));
  int32_t method = predictor_;
  const uint8_t* src = raw_.data();
  if (png) {
    if (got < 2) return false;  // no tag, or a tag and no data: no row
    method = raw_[0] + 10;      // the tag decides, whatever Predictor 10..15 says
    ++src;
    --got;
  } else if (got < 1) {
    return false;
  }

  // The row just delivered becomes the previous row. Both are held up to
  // the end of the new data (zeros past what the previous row stored); the
  // new row keeps the previous row's bytes past its own data.
  std::swap(row_, prev_);
  const int32_t end = bpp + got;
  if (int32_t(prev_.size()) < end) prev_.resize(size_t(end), 0);
  const int32_t stored = std::max(end, int32_t(prev_.size()));
  row_.resize(size_t(stored), 0);
  rowStored_ = stored;
  uint8_t* cur = row_.data();
  const uint8_t* up = prev_.data();
  switch (method) {
    case 11:  // Sub
      for (int32_t i = bpp; i < end; ++i) cur[i] = static_cast<uint8_t>(cur[i - bpp] + src[i - bpp]);
      break;
    case 12:  // Up
      for (int32_t i = bpp; i < end; ++i) cur[i] = static_cast<uint8_t>(up[i] + src[i - bpp]);
      break;
    case 13:  // Average
      for (int32_t i = bpp; i < end; ++i)
        cur[i] = static_cast<uint8_t>(((cur[i - bpp] + up[i]) >> 1) + src[i - bpp]);
      break;
    case 14:  // Paeth
      for (int32_t i = bpp; i < end; ++i) {
        int left = cur[i - bpp], above = up[i], upLeft = up[i - bpp];
        int pa = std::abs(above - upLeft);
        int pb = std::abs(left - upLeft);
        int pc = std::abs(left + above - 2 * upLeft);
        int pred = (pa <= pb && pa <= pc) ? left : (pb <= pc ? above : upLeft);
        cur[i] = static_cast<uint8_t>(pred + src[i - bpp]);
      }
      break;
    default:
      std::memcpy(cur + bpp, src, static_cast<size_t>(got));
      break;
  }
  // A short last row keeps the previous row's remaining bytes.
  if (end < stored) std::memcpy(cur + end, up + end, static_cast<size_t>(stored - end));
  if (predictor_ == 2) undoTiffPrediction();
  pos_ = bpp;
  return true;
}

namespace {

uint32_t getSample(const uint8_t* p, int64_t bitPos, int32_t bits) {
  uint32_t v = 0;
  for (int32_t b = 0; b < bits; ++b, ++bitPos)
    v = (v << 1) | ((p[bitPos >> 3] >> (7 - (bitPos & 7))) & 1u);
  return v;
}

void putSample(uint8_t* p, int64_t bitPos, int32_t bits, uint32_t v) {
  for (int32_t b = bits - 1; b >= 0; --b, ++bitPos) {
    uint8_t mask = static_cast<uint8_t>(0x80u >> (bitPos & 7));
    if ((v >> b) & 1u)
      p[bitPos >> 3] |= mask;
    else
      p[bitPos >> 3] &= static_cast<uint8_t>(~mask);
  }
}

}  // namespace

// TIFF predictor 2: each sample adds the sample one pixel to its left, modulo
// 2^bits; the padding bits at the end of the row stay as they are. Depths
// above 32 bits are left unchanged.
void RowPredictor::undoTiffPrediction() {
  uint8_t* data = row_.data() + bytesPerPixel_;
  const int32_t n = rowStored_ - bytesPerPixel_;  // the bytes held
  if (bits_ == 8) {
    for (int32_t i = components_; i < n; ++i)
      data[i] = static_cast<uint8_t>(data[i] + data[i - components_]);
    return;
  }
  if (bits_ > 32) return;
  const uint32_t mask = bits_ == 32 ? 0xFFFFFFFFu : (1u << bits_) - 1;
  const int64_t samples = std::min<int64_t>(samplesPerRow_, int64_t(n) * 8 / bits_);
  for (int64_t s = components_; s < samples; ++s) {
    uint32_t left = getSample(data, (s - components_) * bits_, bits_);
    uint32_t v = getSample(data, s * bits_, bits_);
    putSample(data, s * bits_, bits_, (v + left) & mask);
  }
}
