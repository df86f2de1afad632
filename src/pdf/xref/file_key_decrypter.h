// FileKeyDecrypter: the parser's decryption seam for an authorised document:
// wraps each string or stream of an indirect object in a CipherStage keyed
// for that object. Holds a copy of the file key; owned by the XrefTable.
// Strings and streams may have their own ciphers; CryptCipher::None leaves
// that kind of data as it is.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/parser/object_decrypter.h"
#include "pdf/xref/crypt_cipher.h"

class FileKeyDecrypter final : public ObjectDecrypter {
public:
  FileKeyDecrypter(const uint8_t* key, int keyLength, CryptCipher streamCipher,
                   CryptCipher stringCipher);
  ~FileKeyDecrypter() override;

  std::unique_ptr<PdfStream> decryptingStage(std::unique_ptr<PdfStream> encrypted, int32_t objNum,
                                             int32_t objGen) const override;
  std::unique_ptr<PdfStream> decryptingStringStage(std::unique_ptr<PdfStream> encrypted, int32_t objNum,
                                                   int32_t objGen) const override;

private:
  std::unique_ptr<PdfStream> stage(std::unique_ptr<PdfStream> encrypted, CryptCipher cipher,
                                   int32_t objNum, int32_t objGen) const;

  uint8_t key_[32] = {};
  int keyLength_;
  CryptCipher cipher_;
  CryptCipher stringCipher_;
};
