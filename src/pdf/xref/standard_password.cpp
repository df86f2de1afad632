#include "pdf/xref/standard_password.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pdf/xref/aes.h"
#include "pdf/xref/md5.h"
#include "pdf/xref/rc4.h"
#include "pdf/xref/sha2.h"

namespace {

// The padding string of ISO 32000-1 algorithm 2, step a.
constexpr uint8_t kPasswordPad[32] = {0x28, 0xbf, 0x4e, 0x5e, 0x4e, 0x75, 0x8a, 0x41,
                                      0x64, 0x00, 0x4e, 0x56, 0xff, 0xfa, 0x01, 0x08,
                                      0x2e, 0x2e, 0x00, 0xb6, 0xd0, 0x68, 0x3e, 0x80,
                                      0x2f, 0x0c, 0xa9, 0xfe, 0x64, 0x53, 0x69, 0x7a};

// Revisions 5 and 6 use UTF-8 passwords of at most 127 bytes.
constexpr int kMaxAes256Password = 127;

const uint8_t* u8(const ByteString& s) { return reinterpret_cast<const uint8_t*>(s.chars()); }

// A password cut or padded to exactly 32 bytes.
void padPassword(const ByteString* password, uint8_t out[32]) {
  int n = password ? std::min(password->length(), 32) : 0;
  if (n > 0) std::memcpy(out, password->chars(), n);
  std::memcpy(out + n, kPasswordPad, 32 - n);
}

// Runs RC4 twenty times over data with the key XORed with 19, 18, ..., 0
// (the decrypting direction of algorithms 4 and 5 step e).
void rc4TwentyRounds(const uint8_t* key, int keyLength, uint8_t* data, int n) {
  uint8_t roundKey[16];
  for (int i = 19; i >= 0; --i) {
    for (int k = 0; k < keyLength; ++k) roundKey[k] = uint8_t(key[k] ^ i);
    Rc4(roundKey, keyLength).process(data, n);
  }
}

// Algorithm 2 for revisions 2 to 4, from a padded 32-byte user password.
void computeRc4EraKey(const StandardEncryptParams& p, const uint8_t padded[32], uint8_t* key) {
  Md5 md5;
  md5.update(padded, 32);
  md5.update(u8(p.ownerKey), 32);
  uint8_t perms[4];
  for (int i = 0; i < 4; ++i) perms[i] = uint8_t(uint32_t(p.permissions) >> (8 * i));
  md5.update(perms, 4);
  md5.update(u8(p.fileId), p.fileId.length());
  if (!p.encryptMetadata) {
    static const uint8_t kNoMetadata[4] = {0xff, 0xff, 0xff, 0xff};
    md5.update(kNoMetadata, 4);
  }
  uint8_t digest[16];
  md5.finish(digest);
  if (p.revision >= 3) {
    for (int i = 0; i < 50; ++i) Md5::hash(digest, p.keyLength, digest);
  }
  std::memcpy(key, digest, p.keyLength);
}

// Algorithms 4 and 5: does the key decrypt U to its expected value?
bool userKeyMatches(const StandardEncryptParams& p, const uint8_t* key) {
  uint8_t u[32];
  std::memcpy(u, p.userKey.chars(), 32);
  if (p.revision == 2) {
    Rc4(key, p.keyLength).process(u, 32);
    return std::memcmp(u, kPasswordPad, 32) == 0;
  }
  Md5 md5;
  md5.update(kPasswordPad, 32);
  md5.update(u8(p.fileId), p.fileId.length());
  uint8_t expected[16];
  md5.finish(expected);
  rc4TwentyRounds(key, p.keyLength, u, 32);
  return std::memcmp(u, expected, 16) == 0;
}

bool rc4EraUserKey(const StandardEncryptParams& p, const uint8_t padded[32], uint8_t* key) {
  computeRc4EraKey(p, padded, key);
  return userKeyMatches(p, key);
}

// AES-256-CBC decryption of OE or UE with a zero IV and no padding.
void decryptKeyRecord(const uint8_t intermediate[32], const ByteString& record, uint8_t* key) {
  Aes aes;
  aes.setKey(intermediate, 32);
  uint8_t chain[16] = {};
  for (int block = 0; block < 2; ++block) {
    const uint8_t* in = u8(record) + 16 * block;
    uint8_t plain[16];
    aes.decryptBlock(in, plain);
    for (int k = 0; k < 16; ++k) key[16 * block + k] = plain[k] ^ chain[k];
    std::memcpy(chain, in, 16);
  }
}

// Constant-time comparison of two 32-byte hashes.
bool sameHash(const uint8_t* a, const uint8_t* b) {
  uint8_t diff = 0;
  for (int i = 0; i < 32; ++i) diff |= uint8_t(a[i] ^ b[i]);
  return diff == 0;
}

// Revisions 5 and 6, for either password: check is O or U (a 32-byte hash,
// an 8-byte validation salt and an 8-byte key salt), userKey48 is U for the
// owner password and null for the user password, record is OE or UE.
bool aes256FileKey(int revision, const ByteString& password, const uint8_t* check,
                   const uint8_t* userKey48, const ByteString& record, uint8_t* key) {
  uint8_t hash[32];
  aes256PasswordHash(revision, password, check + 32, userKey48, hash);
  if (!sameHash(hash, check)) return false;
  aes256PasswordHash(revision, password, check + 40, userKey48, hash);
  decryptKeyRecord(hash, record, key);
  return true;
}

}  // namespace

void aes256PasswordHash(int revision, const ByteString& password, const uint8_t salt[8],
                        const uint8_t* userKey48, uint8_t hash[32]) {
  const int pwLength = std::min(password.length(), kMaxAes256Password);
  const uint8_t* pw = u8(password);
  const int udataLength = userKey48 ? 48 : 0;

  Sha256 first;
  first.update(pw, pwLength);
  first.update(salt, 8);
  if (userKey48) first.update(userKey48, 48);
  uint8_t k[64];
  first.finish(k);
  if (revision < 6) {
    std::memcpy(hash, k, 32);
    return;
  }

  // ISO 32000-2 algorithm 2.B: at least 64 rounds, then on until the last
  // byte of E is at most the round number - 32.
  int kLength = 32;
  std::vector<uint8_t> k1, e;
  for (int round = 0;; ++round) {
    const int unit = pwLength + kLength + udataLength;
    k1.resize(size_t(unit) * 64);
    for (int rep = 0; rep < 64; ++rep) {
      uint8_t* dst = k1.data() + size_t(rep) * unit;
      if (pwLength > 0) std::memcpy(dst, pw, pwLength);
      std::memcpy(dst + pwLength, k, kLength);
      if (userKey48) std::memcpy(dst + pwLength + kLength, userKey48, 48);
    }
    // AES-128-CBC encryption with key K[0..16) and IV K[16..32); the length
    // is 64 times the unit, so always whole blocks.
    Aes aes;
    aes.setKey(k, 16);
    e.resize(k1.size());
    uint8_t chain[16];
    std::memcpy(chain, k + 16, 16);
    for (size_t off = 0; off < k1.size(); off += 16) {
      uint8_t block[16];
      for (int i = 0; i < 16; ++i) block[i] = k1[off + i] ^ chain[i];
      aes.encryptBlock(block, e.data() + off);
      std::memcpy(chain, e.data() + off, 16);
    }
    // The first 16 bytes of E as a big-endian number modulo 3 equal the
    // byte sum modulo 3, since 256 = 1 (mod 3).
    int sum = 0;
    for (int i = 0; i < 16; ++i) sum += e[i];
    switch (sum % 3) {
      case 0:
        Sha256::hash(e.data(), e.size(), k);
        kLength = 32;
        break;
      case 1: {
        Sha512 sha(true);
        sha.update(e.data(), e.size());
        sha.finish(k);
        kLength = 48;
        break;
      }
      default: {
        Sha512 sha;
        sha.update(e.data(), e.size());
        sha.finish(k);
        kLength = 64;
        break;
      }
    }
    if (round >= 63 && int(e.back()) <= round + 1 - 32) break;
  }
  std::memcpy(hash, k, 32);
}

bool fileKeyFromUserPassword(const StandardEncryptParams& p, const ByteString* password,
                             uint8_t key[kMaxFileKeyLength]) {
  if (p.revision >= 5) {
    const ByteString empty;
    return aes256FileKey(p.revision, password ? *password : empty, u8(p.userKey), nullptr,
                         p.userEncryptedKey, key);
  }
  uint8_t padded[32];
  padPassword(password, padded);
  return rc4EraUserKey(p, padded, key);
}

bool fileKeyFromOwnerPassword(const StandardEncryptParams& p, const ByteString& password,
                              uint8_t key[kMaxFileKeyLength]) {
  if (p.revision >= 5) {
    return aes256FileKey(p.revision, password, u8(p.ownerKey), u8(p.userKey),
                         p.ownerEncryptedKey, key);
  }
  // Algorithm 7: the owner password's hash is the RC4 key that decrypts O
  // back to the padded user password.
  uint8_t padded[32];
  padPassword(&password, padded);
  uint8_t digest[16];
  Md5::hash(padded, 32, digest);
  if (p.revision >= 3) {
    for (int i = 0; i < 50; ++i) Md5::hash(digest, 16, digest);
  }
  uint8_t userPadded[32];
  std::memcpy(userPadded, p.ownerKey.chars(), 32);
  if (p.revision == 2) {
    Rc4(digest, p.keyLength).process(userPadded, 32);
  } else {
    rc4TwentyRounds(digest, p.keyLength, userPadded, 32);
  }
  return rc4EraUserKey(p, userPadded, key);
}
