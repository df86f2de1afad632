#include "pdf/xref/file_key_decrypter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pdf/xref/cipher_stage.h"
#include "pdf/xref/secret_wipe.h"

FileKeyDecrypter::FileKeyDecrypter(const uint8_t* key, int keyLength, CryptCipher cipher)
    : keyLength_(std::clamp(keyLength, 0, 32)), cipher_(cipher) {
  std::memcpy(key_, key, keyLength_);
}

FileKeyDecrypter::~FileKeyDecrypter() { wipeSecret(key_, sizeof key_); }

std::unique_ptr<PdfStream> FileKeyDecrypter::decryptingStage(std::unique_ptr<PdfStream> encrypted,
                                                             int32_t objNum, int32_t objGen) const {
  return std::make_unique<CipherStage>(std::move(encrypted), key_, keyLength_, cipher_, objNum,
                                       objGen);
}
