// Password checks and file-key computation of the PDF standard security
// handler (ISO 32000-1 section 7.6.3.3, algorithms 2 to 7, for revisions 2
// to 4; ISO 32000-2 algorithms 2.A and 2.B for the AES-256 revisions 5 and
// 6). Pure functions over the values of the "Encrypt" dictionary, so they can
// be checked without a document. Passwords are only ever hashed here: they
// are never copied into results, printed or logged.
#pragma once

#include <cstdint>

#include "util/byte_string.h"

// The values of an "Encrypt" dictionary that the key computation needs,
// already checked for shape by the caller (O and U of 32 bytes for revisions
// 2 to 4; 48 bytes, with OE and UE of 32 bytes, for revisions 5 and 6).
struct StandardEncryptParams {
  int revision = 0;               // 2, 3 (also used for mapped 4), 5 or 6
  int keyLength = 5;              // bytes, 5..16; 32 for revisions 5 and 6
  bool encryptMetadata = true;
  int32_t permissions = 0;        // "P"
  ByteString ownerKey;            // "O"
  ByteString userKey;             // "U"
  ByteString ownerEncryptedKey;   // "OE" (revisions 5 and 6)
  ByteString userEncryptedKey;    // "UE" (revisions 5 and 6)
  ByteString fileId;              // first element of the trailer's "ID"
};

// Largest file key: 16 bytes for RC4 and AES-128, 32 for AES-256.
constexpr int kMaxFileKeyLength = 32;

// Computes the file key from a user password (or the empty password when
// password is null) and checks it against U. On success the key is written
// to key (params.keyLength bytes, or 32 for revisions 5 and 6).
bool fileKeyFromUserPassword(const StandardEncryptParams& params, const ByteString* password,
                             uint8_t key[kMaxFileKeyLength]);

// Checks an owner password against O and, when it matches, computes the file
// key (through the user password that O encrypts, for revisions 2 to 4).
bool fileKeyFromOwnerPassword(const StandardEncryptParams& params, const ByteString& password,
                              uint8_t key[kMaxFileKeyLength]);

// The hash of ISO 32000-2 algorithm 2.B (revision 6) or plain SHA-256
// (revision 5) over password (cut to 127 bytes), an 8-byte salt and, for the
// owner checks, the 48-byte U. Writes 32 bytes. Exposed for tests.
void aes256PasswordHash(int revision, const ByteString& password, const uint8_t salt[8],
                        const uint8_t* userKey48, uint8_t hash[32]);
