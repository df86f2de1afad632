#include "filters/run_length_decoder.h"

#include <cstring>

#include "util/work_budget.h"

void RunLengthDecoder::resetStage() {
  pos_ = len_ = 0;
  ended_ = false;
}

bool RunLengthDecoder::fill() {
  pos_ = len_ = 0;
  // Runs expand 128 times; their bytes count against the page's work budget.
  if (ended_ || workExhausted()) return false;
  int n = inner_->nextByte();
  if (n < 0 || n == 128) {
    ended_ = true;
    return false;
  }
  if (n < 128) {
    len_ = n + 1;
    int32_t got = inner_->readBytes(buf_, len_);
    // Bytes missing at the end of the data read as 0xFF.
    if (got < len_) std::memset(buf_ + got, 0xFF, static_cast<size_t>(len_ - got));
  } else {
    len_ = 257 - n;
    int c = inner_->nextByte();
    std::memset(buf_, c < 0 ? 0xFF : c, static_cast<size_t>(len_));
  }
  chargeWork(len_);
  return true;
}

int32_t RunLengthDecoder::readSome(uint8_t* buf, int32_t n) {
  int32_t done = 0;
  while (done < n) {
    if (pos_ >= len_ && !fill()) break;
    int32_t k = len_ - pos_;
    if (k > n - done) k = n - done;
    std::memcpy(buf + done, buf_ + pos_, static_cast<size_t>(k));
    pos_ += k;
    done += k;
  }
  return done;
}
