// StandardSecurityHandler: the PDF standard security handler ("Filter"
// /Standard): revisions 2 and 3 (RC4, 40 to 128 bits), version 4 / revision 4
// with a "V2" (RC4) or "AESV2" (AES-128) crypt filter, and version 5 with
// revisions 5 and 6 ("AESV3", AES-256).
//
// An "Encrypt" dictionary of any other shape (missing or ill-typed V, R, P,
// O or U; crypt filters that differ for strings and streams or are not one
// of those; other revisions) makes a handler that is not ok, whose
// tryPasswords() always fails.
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

private:
  // Maps a version 4 or 5 dictionary's crypt filter; false when it is absent
  // or not one this handler decrypts.
  bool readCryptFilter(const PdfDict& encryptDict, int cryptVersion);

  bool ok_ = false;
  int version_ = 0;
  CryptCipher cipher_ = CryptCipher::Rc4;
  StandardEncryptParams params_;
  bool ownerMatched_ = false;
  uint8_t fileKey_[kMaxFileKeyLength] = {};
};
