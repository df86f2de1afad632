/*
 * Holds a private copy of the file key and, for each indirect object, wraps an encrypted string or
 * stream in a CipherStage given that key and the object's number and generation. Strings and
 * streams each follow their own cipher, and Identity passes data through untouched. The key copy
 * is zeroed when the decrypter is destroyed.
 */
#include "pdf/xref/file_key_decrypter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pdf/xref/cipher_stage.h"
#include "pdf/xref/secret_wipe.h"

FileKeyDecrypter::FileKeyDecrypter(const uint8_t* key, int keyLength, CryptCipher streamCipher,
                                   CryptCipher stringCipher)
    : keyLength_(std::clamp(keyLength, 0, 32)), cipher_(streamCipher), stringCipher_(stringCipher) {
  std::memcpy(key_, key, keyLength_);
}

FileKeyDecrypter::~FileKeyDecrypter() { wipeSecret(key_, sizeof key_); }

std::unique_ptr<PdfStream> FileKeyDecrypter::decryptingStage(std::unique_ptr<PdfStream> encrypted,
                                                             int32_t objNum, int32_t objGen) const {
  return stage(std::move(encrypted), cipher_, objNum, objGen);
}

std::unique_ptr<PdfStream> FileKeyDecrypter::decryptingStringStage(std::unique_ptr<PdfStream> encrypted,
                                                                   int32_t objNum, int32_t objGen) const {
  return stage(std::move(encrypted), stringCipher_, objNum, objGen);
}

std::unique_ptr<PdfStream> FileKeyDecrypter::stage(std::unique_ptr<PdfStream> encrypted,
                                                   CryptCipher cipher, int32_t objNum,
                                                   int32_t objGen) const {
  if (cipher == CryptCipher::None) return encrypted;  // "Identity"
  return std::make_unique<CipherStage>(std::move(encrypted), key_, keyLength_, cipher, objNum,
                                       objGen);
}
