// StandardSecurityHandler: the PDF standard security handler ("Filter"
// /Standard): revisions 2 and 3 (RC4, 40 to 128 bits), version 4 / revision 4
// with a "V2" (RC4) or "AESV2" (AES-128) crypt filter, and version 5 with
// revisions 5 and 6 ("AESV3", AES-256).
//
// "StmF" and "StrF" may name different crypt filters, one of them possibly
// "Identity" (that kind of data is not encrypted), as files in the wild do.
// "O" and "U" shorter than 32 bytes are padded with zero bytes (writers that
// drop trailing zeros; revisions 3 and 4 only compare 16 bytes of "U").
//
// An "Encrypt" dictionary of any other shape (missing or ill-typed V, R, P,
// O or U; crypt filters that are none of those, or both "Identity"; other
// revisions) makes a handler that is not ok, whose tryPasswords() always
// fails.
#pragma once

#include "pdf/xref/encryption_handler.h"
#include "pdf/xref/standard_password.h"

class StandardSecurityHandler final : public EncryptionHandler {
public:
  StandardSecurityHandler(const PdfDict& encryptDict, const PdfDict* trailer);
  ~StandardSecurityHandler() override;

  bool isOk() const { return ok_; }

  bool tryPasswords(const PasswordRecord* record) override;
  int32_t permissions() const override { return params_.permissions; }
  bool ownerMatched() const override { return ownerMatched_; }
  const uint8_t* fileKey() const override { return fileKey_; }
  int keyLength() const override { return params_.keyLength; }
  int version() const override { return version_; }
  CryptCipher cipher() const override { return cipher_; }
  CryptCipher stringCipher() const override { return stringCipher_; }

private:
  // Maps a version 4 or 5 dictionary's crypt filters for streams and
  // strings; false when one is absent or not one this handler decrypts, or
  // both are "Identity".
  bool readCryptFilter(const PdfDict& encryptDict, int cryptVersion);
  // The cipher of the crypt filter named by entry ("StmF" or "StrF"), or
  // false; the filter's "Length" goes to *keyLength.
  bool readOneCryptFilter(const PdfDict& encryptDict, const char* entry, int cryptVersion,
                          CryptCipher* cipher, int32_t* keyLength);

  bool ok_ = false;
  int version_ = 0;
  CryptCipher cipher_ = CryptCipher::Rc4;
  CryptCipher stringCipher_ = CryptCipher::Rc4;
  StandardEncryptParams params_;
  bool ownerMatched_ = false;
  uint8_t fileKey_[kMaxFileKeyLength] = {};
};
