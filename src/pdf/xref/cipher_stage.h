// CipherStage: the decrypting stage of an encrypted file's strings and
// streams, placed right above the stored bytes (below any decoder).
//
// Keyed per object: RC4 and AES-128 use the MD5 of the file key, the object
// number's three low bytes and the generation's two low bytes (plus "sAlT"
// for AES), as in ISO 32000-1 algorithm 1; AES-256 uses the file key itself.
// AES data is CBC with the first 16 bytes as IV and PKCS#5 padding, read one
// block at a time: a truncated last block ends the data, and the padding
// length byte of the final block (0 keeps all 16 bytes; 16 or more keeps
// none) trims it. Damaged cipher text just decrypts to other bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "filters/decode_stage.h"
#include "pdf/xref/aes.h"
#include "pdf/xref/crypt_cipher.h"
#include "pdf/xref/rc4.h"

class CipherStage final : public DecodeStage {
public:
  // fileKey holds keyLength bytes (5..16 for RC4 and AES-128, 32 for AES-256).
  CipherStage(std::unique_ptr<PdfStream> inner, const uint8_t* fileKey, int keyLength,
              CryptCipher cipher, int32_t objNum, int32_t objGen);

  DecoderKind kind() const override { return DecoderKind::Other; }
  void restart() override;
  int nextByte() override;
  int peekByte() override;
  int32_t readSome(uint8_t* buf, int32_t n) override;

private:
  // Decrypts the next AES block into out_; false at the end of the data.
  bool nextAesBlock();

  CryptCipher cipher_;
  uint8_t objectKey_[32];
  int objectKeyLength_;

  // RC4: the key stream and one decrypted byte of look-ahead (-1: none).
  Rc4 rc4_;
  int lookahead_ = -1;

  // AES: the key schedule, the chaining block and the decrypted block.
  Aes aes_;
  uint8_t chain_[16] = {};
  uint8_t out_[16] = {};
  int outPos_ = 0;
  int outEnd_ = 0;
  bool aesEnded_ = true;
};
