// EncryptionHandler: authorises an encrypted document and yields the file
// key that the cross-reference table decrypts every fetched object with.
//
// Made by forEncryptDict() for the trailer's "Encrypt" dictionary (only the
// "Standard" filter is known), asked once to unlock with the passwords the
// user gave, read out into the XrefTable, and deleted. Passwords live only in
// a PasswordRecord, whose bytes are wiped when it dies; they are never
// printed, logged or kept.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "pdf/xref/crypt_cipher.h"
#include "util/byte_string.h"

class PdfDict;

// The passwords of one authorisation attempt; either may be absent.
struct PasswordRecord {
  PasswordRecord() = default;
  PasswordRecord(const PasswordRecord&) = delete;
  PasswordRecord& operator=(const PasswordRecord&) = delete;
  ~PasswordRecord();

  std::optional<ByteString> owner;
  std::optional<ByteString> user;
};

class EncryptionHandler {
public:
  // The handler for an "Encrypt" dictionary (its "Filter" resolved must be the
  // name "Standard"), or null for any other security handler. trailer (may be
  // null) supplies the file identifier "ID".
  static std::unique_ptr<EncryptionHandler> forEncryptDict(const PdfDict& encryptDict,
                                                           const PdfDict* trailer);

  virtual ~EncryptionHandler() = default;

  // True when authorised: tries the given passwords (either may be null), or
  // the empty user password when none is given.
  bool unlockWithPasswords(const ByteString* ownerPassword, const ByteString* userPassword);

  // Copies the passwords into a record (null when both are absent).
  virtual std::unique_ptr<PasswordRecord> bundlePasswords(const ByteString* ownerPassword,
                                                          const ByteString* userPassword);
  // There is no interactive password source: always null.
  virtual std::unique_ptr<PasswordRecord> promptPasswords() { return nullptr; }
  // Computes and checks the file key with the record's passwords (null: the
  // empty user password).
  virtual bool tryPasswords(const PasswordRecord* record) = 0;

  virtual int32_t permissions() const = 0;
  virtual bool ownerMatched() const = 0;
  virtual const uint8_t* fileKey() const = 0;
  // 5..16 bytes for RC4 and AES-128, 32 for AES-256.
  virtual int keyLength() const = 0;
  // Encryption version after crypt-filter mapping: 1 or 2, or 5 (AES-256).
  virtual int version() const = 0;
  virtual CryptCipher cipher() const = 0;
  // The cipher of strings when it differs from that of streams ("StrF" and
  // "StmF" name different crypt filters); None for "Identity".
  virtual CryptCipher stringCipher() const { return cipher(); }
};
