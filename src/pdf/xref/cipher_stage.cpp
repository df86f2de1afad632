/*
 * Decrypts one object's string or stream data as it is read. The constructor derives the
 * per-object key once. restart rebuilds the RC4 key stream or AES schedule and, for AES, reads the
 * IV. After that, nextByte, peekByte and readSome all draw from the same state: the RC4 look-ahead
 * byte, or the AES output block and its CBC chain. Calls made before restart find nothing for AES,
 * since aesEnded_ starts true.
 */
#include "pdf/xref/cipher_stage.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pdf/xref/md5.h"

CipherStage::CipherStage(std::unique_ptr<PdfStream> inner, const uint8_t* fileKey, int keyLength,
                         CryptCipher cipher, int32_t objNum, int32_t objGen)
    : DecodeStage(std::move(inner)), cipher_(cipher) {
  // AES-256 ignores the object number and generation. A shorter key is zero-filled up to the 32
  // bytes the cipher is keyed with.
  if (cipher == CryptCipher::Aes256) {
    keyLength = std::clamp(keyLength, 0, 32);
    std::memset(objectKey_, 0, sizeof objectKey_);
    std::memcpy(objectKey_, fileKey, keyLength);
    objectKeyLength_ = 32;
    return;
  }
  keyLength = std::clamp(keyLength, 0, 16);
  uint8_t input[16 + 5 + 4];
  std::memcpy(input, fileKey, keyLength);
  int n = keyLength;
  // Low bytes first, so object 0x010203 adds the bytes 03 02 01.
  input[n++] = uint8_t(objNum);
  input[n++] = uint8_t(objNum >> 8);
  input[n++] = uint8_t(objNum >> 16);
  input[n++] = uint8_t(objGen);
  input[n++] = uint8_t(objGen >> 8);
  if (cipher == CryptCipher::Aes128) {
    static const uint8_t kAesSalt[4] = {0x73, 0x41, 0x6c, 0x54};  // "sAlT"
    std::memcpy(input + n, kAesSalt, 4);
    n += 4;
  }
  Md5::hash(input, n, objectKey_);
  // For RC4 the MD5 digest is cut to the file key length plus 5, up to 16 bytes. For example, a
  // 5-byte file key gives a 10-byte object key.
  objectKeyLength_ = cipher == CryptCipher::Aes128 ? 16 : std::min(keyLength + 5, 16);
}

void CipherStage::restart() {
  inner_->restart();
  // Setting the key again restarts the RC4 key stream, which is why a restart re-reads from the
  // first byte.
  if (cipher_ == CryptCipher::Rc4) {
    rc4_.setKey(objectKey_, objectKeyLength_);
    lookahead_ = -1;
    return;
  }
  aes_.setKey(objectKey_, objectKeyLength_);
  outPos_ = outEnd_ = 0;
  // The first 16 stored bytes are the IV and become the first chaining block. Fewer than 16 bytes
  // means there is no data.
  aesEnded_ = inner_->readBytes(chain_, 16) < 16;
}

bool CipherStage::nextAesBlock() {
  while (!aesEnded_) {
    uint8_t block[16];
    if (inner_->readBytes(block, 16) < 16) {
      aesEnded_ = true;
      return false;
    }
    aes_.decryptBlock(block, out_);
    // CBC: the plaintext is the decrypted block XORed with the previous cipher block, or with the
    // IV for the first block.
    for (int i = 0; i < 16; ++i) out_[i] ^= chain_[i];
    std::memcpy(chain_, block, 16);
    outPos_ = 0;
    outEnd_ = 16;
    // Only the block with nothing after it is treated as padded.
    if (inner_->peekByte() < 0) {
      // The final block: its last byte says how many padding bytes to drop.
      int pad = out_[15];
      // For example, a last byte of 4 keeps 12 bytes.
      outEnd_ = pad >= 16 ? 0 : 16 - pad;
      aesEnded_ = true;
    }
    if (outEnd_ > 0) return true;
  }
  return false;
}

int CipherStage::nextByte() {
  if (cipher_ == CryptCipher::Rc4) {
    if (lookahead_ >= 0) return std::exchange(lookahead_, -1);
    int c = inner_->nextByte();
    return c < 0 ? -1 : rc4_.process(uint8_t(c));
  }
  if (outPos_ >= outEnd_ && !nextAesBlock()) return -1;
  return out_[outPos_++];
}

int CipherStage::peekByte() {
  if (cipher_ == CryptCipher::Rc4) {
    // Decrypting a byte advances the key stream, so the peeked byte is kept and handed out by the
    // next nextByte or readSome.
    if (lookahead_ < 0) {
      int c = inner_->nextByte();
      if (c >= 0) lookahead_ = rc4_.process(uint8_t(c));
    }
    return lookahead_;
  }
  if (outPos_ >= outEnd_ && !nextAesBlock()) return -1;
  return out_[outPos_];
}

int32_t CipherStage::readSome(uint8_t* buf, int32_t n) {
  if (n <= 0) return 0;
  int32_t done = 0;
  if (cipher_ == CryptCipher::Rc4) {
    // The held look-ahead byte is already decrypted, so only the bytes read after it pass through
    // RC4.
    if (lookahead_ >= 0) buf[done++] = uint8_t(std::exchange(lookahead_, -1));
    if (done < n) {
      int32_t got = inner_->readSome(buf + done, n - done);
      rc4_.process(buf + done, size_t(got));
      done += got;
    }
    return done;
  }
  while (done < n) {
    if (outPos_ >= outEnd_ && !nextAesBlock()) break;
    int32_t take = std::min(n - done, int32_t(outEnd_ - outPos_));
    std::memcpy(buf + done, out_ + outPos_, size_t(take));
    outPos_ += take;
    done += take;
  }
  return done;
}
