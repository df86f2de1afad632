// Password checks and file keys of the standard security handler, over the
// "Encrypt" values of files written by qpdf (tests/data/pdf/encrypted/), so
// the algorithms are checked against an independent writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pdf/xref/aes.h"
#include "pdf/xref/md5.h"
#include "pdf/xref/rc4.h"
#include "pdf/xref/standard_password.h"

namespace {

// An empty text gives an empty ByteString, which is how the revision 2 to 4 cases pass no OE or
// UE.
ByteString unhex(const std::string& s) {
  ByteString b;
  for (size_t i = 0; i + 1 < s.size(); i += 2) b.append(char(std::stoi(s.substr(i, 2), nullptr, 16)));
  return b;
}

const char* kFileId = "0123456789abcdef0123456789abcdef";

// keyLength is in bytes. oe and ue are only filled for revisions 5 and 6.
struct Case {
  const char* name;
  int revision;
  int keyLength;
  bool encryptMetadata;
  const char* userPassword;
  const char* o;
  const char* u;
  const char* oe;
  const char* ue;
};

// Later tests pick entries by position: 0 is the RC4 40-bit file, 2 the empty-password case, and 3
// and 4 the AES-256 cases, so the order matters.
const Case kCases[] = {
    {"rc4-40", 2, 5, true, "user",
     "94e8094419662a774442fb072e3d9f19e9d130ec09a4d0061e78fe920f7ab62f",
     "80fc3da3cb96a4ce9b8e9e6e4b1714fbc10e41c2cfbfb235edef6bec4c4a6630", "", ""},
    {"rc4-128", 3, 16, true, "user",
     "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
     "bb5a1876ea714b9f85467bc7af435b7a0122456a91bae5134273a6db134c87c4", "", ""},
    {"aesv2-cleartext-metadata", 3, 16, false, "",
     "566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5",
     "99b8a23c87d7c06985c168cecac807ef0122456a91bae5134273a6db134c87c4", "", ""},
    {"aes256-r6", 6, 32, true, "user",
     "37b7a588f2dd92b138cb24d05da048edf3f913f04a0342f7d49a7d1818e9728e24429de42c8f027b6937246fb75be693",
     "7eee942f2ed8e858e87cdbce673ed2b650688da852bd377f91e0bdcaf3951cf6f30c9ef195b77c8cb095c9c344a3a894",
     "950a1ac357f11c73a147cc8b33a512f44a5dce3c7549115195110b05bbc441a7",
     "5460c4a7a1121ae686f825b0ade02b343762d867ee40c83211edb44e6643570e"},
    {"aes256-r5", 5, 32, true, "user",
     "b413aea01ff09818ec0d9ac249187da4df13e40496f6f2ac35d40eabec875fb4d82ac195fe417c6f4892eb54b9f4a9df",
     "35934c2a149102ab3bea3491e3dc119b6f6be12435016a8ab5e5c1d65f94b5a1825145ac7d9616189f80446343250331",
     "278e93bcc1539800b44ce1a9cf521899d35f9785fb45e9a34bd490ab77cf1647",
     "8254d3fc7a8b175736ba1f0035120f4548b79d54da13607625c7282a43412575"},
};

// Every case uses P = -4 and the same file identifier.
StandardEncryptParams paramsFor(const Case& c) {
  StandardEncryptParams p;
  p.revision = c.revision;
  p.keyLength = c.keyLength;
  p.encryptMetadata = c.encryptMetadata;
  p.permissions = -4;
  p.ownerKey = unhex(c.o);
  p.userKey = unhex(c.u);
  p.ownerEncryptedKey = unhex(c.oe);
  p.userEncryptedKey = unhex(c.ue);
  p.fileId = unhex(kFileId);
  return p;
}

TEST(StandardPasswordTest, UserAndOwnerPasswordsGiveTheSameKey) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StandardEncryptParams p = paramsFor(c);
    // Zero-filled, so bytes beyond keyLength are equal and only the first keyLength bytes are
    // compared.
    uint8_t userKey[kMaxFileKeyLength] = {}, ownerKey[kMaxFileKeyLength] = {};
    ByteString user(c.userPassword);
    ASSERT_TRUE(fileKeyFromUserPassword(p, &user, userKey));
    // "owner" is the owner password of every case.
    ASSERT_TRUE(fileKeyFromOwnerPassword(p, ByteString("owner"), ownerKey));
    EXPECT_EQ(std::memcmp(userKey, ownerKey, c.keyLength), 0);

    ByteString wrong("wrong");
    uint8_t key[kMaxFileKeyLength];
    EXPECT_FALSE(fileKeyFromUserPassword(p, &wrong, key));
    EXPECT_FALSE(fileKeyFromOwnerPassword(p, wrong, key));
    // The user password is not an owner password.
    if (*c.userPassword) {
      EXPECT_FALSE(fileKeyFromOwnerPassword(p, user, key));
    }
    // No password is the empty user password.
    EXPECT_EQ(fileKeyFromUserPassword(p, nullptr, key), *c.userPassword == 0);
  }
}

TEST(StandardPasswordTest, EncryptMetadataFalseChangesTheKey) {
  // kCases[2] is the only case with metadata in the clear; flipping the flag changes the key, so U
  // no longer matches.
  StandardEncryptParams p = paramsFor(kCases[2]);
  uint8_t key[kMaxFileKeyLength];
  ASSERT_TRUE(fileKeyFromUserPassword(p, nullptr, key));
  p.encryptMetadata = true;
  EXPECT_FALSE(fileKeyFromUserPassword(p, nullptr, key));
}

TEST(StandardPasswordTest, Aes256KeyDecryptsPerms) {
  // "Perms" is the permissions block encrypted with the file key (AES-256,
  // one block); bytes 9 to 11 read "adb" when the key is right.
  const char* perms[] = {"47586bd2703840b60079cc4a7c240342", "d2c654e2625c753f9c9d53e4fae3f9c6"};
  for (int i = 0; i < 2; ++i) {
    // kCases[3] and [4] are the two AES-256 cases, in the same order as perms.
    const Case& c = kCases[3 + i];
    SCOPED_TRACE(c.name);
    uint8_t key[kMaxFileKeyLength];
    ByteString user("user");
    ASSERT_TRUE(fileKeyFromUserPassword(paramsFor(c), &user, key));
    Aes aes;
    ASSERT_TRUE(aes.setKey(key, 32));
    ByteString block = unhex(perms[i]);
    uint8_t plain[16];
    // A single block is decrypted directly with the file key, without chaining.
    aes.decryptBlock(reinterpret_cast<const uint8_t*>(block.chars()), plain);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain) + 9, 3), "adb");
    EXPECT_EQ(plain[0], 0xfc);  // P = -4, low byte first
  }
}

TEST(StandardPasswordTest, Rc4KeyDecryptsAString) {
  // rc4-40.pdf object 2: /Title <79ab153c99ffb1bcceb29665>.
  uint8_t key[kMaxFileKeyLength];
  ByteString user("user");
  ASSERT_TRUE(fileKeyFromUserPassword(paramsFor(kCases[0]), &user, key));
  uint8_t input[10];
  // The 5-byte file key followed by object 2, generation 0, as five bytes makes 10 bytes of input,
  // and hence a 10-byte object key.
  std::memcpy(input, key, 5);
  const uint8_t objectId[5] = {2, 0, 0, 0, 0};
  std::memcpy(input + 5, objectId, 5);
  uint8_t objectKey[16];
  Md5::hash(input, 10, objectKey);
  ByteString title = unhex("79ab153c99ffb1bcceb29665");
  // Decrypts the string in place with the object key.
  Rc4(objectKey, 10).process(reinterpret_cast<uint8_t*>(title.chars()), title.length());
  EXPECT_EQ(std::string(title.view()), "Secret title");
}

}  // namespace
