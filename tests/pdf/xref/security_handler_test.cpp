// The standard security handler's reading of "Encrypt" dictionaries, and the
// decrypting stage (RC4, AES-128 and AES-256 with their padding rules).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "filters/memory_source.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"
#include "pdf/xref/aes.h"
#include "pdf/xref/cipher_stage.h"
#include "pdf/xref/encryption_handler.h"
#include "pdf/xref/md5.h"
#include "pdf/xref/rc4.h"

namespace {

// Copies the text into a memory source, wraps it in a lexer and parser, and returns the first
// object read.
PdfObject parse(const std::string& text) {
  auto src = MemorySource::copyOf(text.data(), int64_t(text.size()));
  PdfParser parser(nullptr, std::make_unique<PdfLexer>(std::unique_ptr<PdfStream>(std::move(src))),
                   false);
  return parser.readObject();
}

// rc4-40.pdf from tests/data/pdf/encrypted (user "user", owner "owner").
const std::string kRc40 =
    "/Filter /Standard /V 1 /R 2 /Length 40 /P -4 "
    "/O <94e8094419662a774442fb072e3d9f19e9d130ec09a4d0061e78fe920f7ab62f> "
    "/U <80fc3da3cb96a4ce9b8e9e6e4b1714fbc10e41c2cfbfb235edef6bec4c4a6630>";
// Only the first string of this ID feeds the key, as FileIdentifierIsTheFirstStringOfId checks.
const std::string kFileId = "[<0123456789abcdef0123456789abcdef> <00>]";
// aesv2-cleartext-meta.pdf: V 4 / R 4, empty user password, metadata in
// the clear; the crypt filter is added by each test.
const std::string kAesV2Keys =
    "/Filter /Standard /V 4 /R 4 /Length 128 /P -4 /EncryptMetadata false "
    "/O <566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5> "
    "/U <99b8a23c87d7c06985c168cecac807ef0122456a91bae5134273a6db134c87c4> ";
// Names StdCF for both streams and strings; tests append it to kAesV2Keys, which on its own is
// refused.
const std::string kAesV2Filter = "/CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /StdCF /StrF /StdCF";

// A null owner or user is passed as a null pointer, unlike an empty password. The handler is moved
// into *out even when unlocking fails, so tests can inspect it. When no handler is created, *out
// is left untouched.
bool unlock(const std::string& encrypt, const std::string& id, const char* owner, const char* user,
            std::unique_ptr<EncryptionHandler>* out = nullptr) {
  PdfObject dict = parse("<< " + encrypt + " >>");
  PdfObject trailer = parse("<< /ID " + id + " >>");
  std::unique_ptr<EncryptionHandler> h =
      EncryptionHandler::forEncryptDict(*dict.getDict(), trailer.getDict());
  if (!h) return false;
  // Both ByteStrings are built regardless, but each is only passed on when its argument was not
  // null.
  ByteString o(owner ? owner : ""), u(user ? user : "");
  bool ok = h->unlockWithPasswords(owner ? &o : nullptr, user ? &u : nullptr);
  if (out) *out = std::move(h);
  return ok;
}

// /Length 40 bits gives a key length of 5 bytes.
TEST(SecurityHandlerTest, Rc4FortyBitPasswords) {
  std::unique_ptr<EncryptionHandler> h;
  ASSERT_TRUE(unlock(kRc40, kFileId, nullptr, "user", &h));
  EXPECT_FALSE(h->ownerMatched());
  EXPECT_EQ(h->keyLength(), 5);
  EXPECT_EQ(h->version(), 1);
  EXPECT_EQ(h->cipher(), CryptCipher::Rc4);
  EXPECT_EQ(h->permissions(), -4);
  ASSERT_TRUE(unlock(kRc40, kFileId, "owner", nullptr, &h));
  EXPECT_TRUE(h->ownerMatched());
  // A wrong owner password falls back to the user password.
  ASSERT_TRUE(unlock(kRc40, kFileId, "wrong", "user", &h));
  EXPECT_FALSE(h->ownerMatched());
  EXPECT_FALSE(unlock(kRc40, kFileId, "wrong", "wrong"));
  EXPECT_FALSE(unlock(kRc40, kFileId, nullptr, nullptr));
}

// version() reports 2 for this AESV2 setup while the dictionary's V is 4, so it does not return V
// as written.
TEST(SecurityHandlerTest, CryptFilterVersion4) {
  std::unique_ptr<EncryptionHandler> h;
  // No user password unlocks this file, because its user password is empty.
  ASSERT_TRUE(unlock(kAesV2Keys + kAesV2Filter, kFileId, nullptr, nullptr, &h));
  EXPECT_EQ(h->cipher(), CryptCipher::Aes128);
  EXPECT_EQ(h->version(), 2);
  EXPECT_EQ(h->keyLength(), 16);
  ASSERT_TRUE(unlock(kAesV2Keys + kAesV2Filter, kFileId, "owner", nullptr, &h));
  EXPECT_TRUE(h->ownerMatched());
  // "EncryptMetadata" false is part of the key.
  std::string withMetadata = kAesV2Keys + kAesV2Filter;
  // "false" cannot occur in the hex O and U strings, because it contains letters outside a-f, so
  // this replaces the /EncryptMetadata value.
  withMetadata.replace(withMetadata.find("false"), 5, "true");
  // The flag enters the key computation, so the stored U no longer matches.
  EXPECT_FALSE(unlock(withMetadata, kFileId, nullptr, nullptr));
}

TEST(SecurityHandlerTest, StreamsAndStringsMayUseDifferentCryptFilters) {
  struct Case {
    std::string filters;
    CryptCipher stream, string;
  } cases[] = {
      {"/CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF /StrF /Identity", CryptCipher::Aes128,
       CryptCipher::None},
      {"/CF << /StdCF << /CFM /AESV2 >> >> /StmF /Identity /StrF /StdCF", CryptCipher::None,
       CryptCipher::Aes128},
      {"/CF << /A << /CFM /AESV2 >> /R << /CFM /V2 >> >> /StmF /A /StrF /R", CryptCipher::Aes128,
       CryptCipher::Rc4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filters);
    std::unique_ptr<EncryptionHandler> h;
    // Each case appends only its filters to the shared keys, so all cases share one password
    // setup.
    ASSERT_TRUE(unlock(kAesV2Keys + c.filters, kFileId, nullptr, nullptr, &h));
    EXPECT_EQ(h->cipher(), c.stream);
    EXPECT_EQ(h->stringCipher(), c.string);
    // The key length stays 16 even when the string filter is V2 with no /Length.
    EXPECT_EQ(h->keyLength(), 16);
  }
}

TEST(SecurityHandlerTest, ShortKeyStringsArePaddedWithZeros) {
  // Revision 4 compares 16 bytes of "U": the rest may be missing.
  std::string shortU = kAesV2Keys + kAesV2Filter;
  // These 32 hex digits are the last 16 bytes of U; erasing them leaves only the 16 bytes revision
  // 4 compares.
  const std::string tail = "0122456a91bae5134273a6db134c87c4";
  shortU.erase(shortU.find(tail), tail.size());
  EXPECT_TRUE(unlock(shortU, kFileId, nullptr, nullptr));
  // Revision 2 compares all 32 bytes: a "U" without its last byte only
  // matches when that byte was 0 (here it is not).
  std::string rc4 = kRc40;
  // Removes two hex digits before the final byte, so U is 31 bytes; padded with a zero it no
  // longer equals the computed 32 bytes.
  rc4.erase(rc4.find("6630>"), 2);
  EXPECT_FALSE(unlock(rc4, kFileId, nullptr, "user"));
}

TEST(SecurityHandlerTest, FileIdentifierIsTheFirstStringOfId) {
  EXPECT_TRUE(unlock(kRc40, kFileId, nullptr, "user"));
  // Without the right identifier the key differs; an "ID" whose first
  // element is not a string counts as an empty identifier.
  EXPECT_FALSE(unlock(kRc40, "[/NotAString <0123456789abcdef0123456789abcdef>]", nullptr, "user"));
  // A non-array ID is treated the same way.
  EXPECT_FALSE(unlock(kRc40, "(not an array)", nullptr, "user"));
}

TEST(SecurityHandlerTest, UnusableDictionariesNeverUnlock) {
  struct Case {
    const char* name;
    std::string encrypt;
    bool handler;  // false: no handler at all
  } cases[] = {
      {"other security handler", "/Filter /Adobe.PubSec /V 1 /R 2", false},
      {"no Filter", "/V 1 /R 2", false},
      {"O too short", "/Filter /Standard /V 1 /R 2 /P -4 /O <00> /U <00>", true},
      {"P missing", "/Filter /Standard /V 1 /R 2 /O " + std::string(66, '0') + " /U (x)", true},
      {"revision 4 unmapped", kAesV2Keys, true},
      {"Identity crypt filter",
       kAesV2Keys + "/CF << /StdCF << /CFM /None >> >> /StmF /Identity /StrF /Identity", true},
      {"missing StrF", kAesV2Keys + "/CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF", true},
      {"StrF names no filter",
       kAesV2Keys + "/CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF /StrF /Other", true},
      {"unknown CFM", kAesV2Keys + "/CF << /StdCF << /CFM /Foo >> >> /StmF /StdCF /StrF /StdCF",
       true},
      {"revision 7", "/Filter /Standard /V 5 /R 7 /P -4", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfObject dict = parse("<< " + c.encrypt + " >>");
    // A null trailer means there is no ID at all.
    std::unique_ptr<EncryptionHandler> h = EncryptionHandler::forEncryptDict(*dict.getDict(), nullptr);
    EXPECT_EQ(h != nullptr, c.handler);
    // A handler that exists must still refuse both an owner password and no password.
    if (h) {
      ByteString pw("owner");
      EXPECT_FALSE(h->unlockWithPasswords(&pw, nullptr));
      EXPECT_FALSE(h->unlockWithPasswords(nullptr, nullptr));
    }
  }
}

// /Length is in bits and divided by 8: 56 gives 7 and 128 gives 16. In these cases 256 is held to
// 16, while a missing, zero or negative length gives 5.
TEST(SecurityHandlerTest, KeyLengthsStayInRange) {
  struct Case {
    const char* length;
    int expected;
  } cases[] = {{"", 5}, {"/Length 128", 16}, {"/Length 256", 16}, {"/Length 0", 5},
               {"/Length -64", 5}, {"/Length 56", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string encrypt = "/Filter /Standard /V 2 /R 3 /P -4 /O <" + std::string(64, 'a') +
                          "> /U <" + std::string(64, 'b') + "> " + c.length;
    PdfObject dict = parse("<< " + encrypt + " >>");
    auto h = EncryptionHandler::forEncryptDict(*dict.getDict(), nullptr);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->keyLength(), c.expected);
    // O and U are filler bytes, so unlocking must fail; only the key length is checked.
    EXPECT_FALSE(h->unlockWithPasswords(nullptr, nullptr));
  }
}

// Reads everything a stage yields, with nextByte and peekByte interleaved
// for the first bytes and readSome for the rest.
std::string drain(PdfStream& s) {
  // Restarting first lets the same stage be drained repeatedly from its start.
  s.restart();
  std::string out;
  for (int i = 0; i < 3; ++i) {
    int p = s.peekByte();
    int c = s.nextByte();
    EXPECT_EQ(p, c);
    // A stream shorter than three bytes stops here; an empty one returns "" at once.
    if (c < 0) return out;
    out += char(c);
  }
  uint8_t buf[7];
  // The 7-byte buffer is not a multiple of 16, so reads end partway through AES blocks.
  for (int32_t n; (n = s.readSome(buf, sizeof buf)) > 0;) out.append(reinterpret_cast<char*>(buf), size_t(n));
  // Once readSome reports nothing more, nextByte must also report the end as -1.
  EXPECT_EQ(s.nextByte(), -1);
  return out;
}

std::unique_ptr<PdfStream> memory(const std::string& bytes) {
  return MemorySource::copyOf(bytes.data(), int64_t(bytes.size()));
}

// AES-CBC encryption with our block cipher: iv, then the blocks of data
// (whose length must be a multiple of 16).
std::string aesCbc(const uint8_t* key, int keyLength, const std::string& iv, const std::string& data) {
  Aes aes;
  aes.setKey(key, keyLength);
  // The output starts with the IV, because the stage expects the first 16 bytes to be the IV. No
  // padding is added here, so callers append their own.
  std::string out = iv;
  uint8_t chain[16];
  // iv must hold at least 16 bytes.
  std::memcpy(chain, iv.data(), 16);
  for (size_t off = 0; off < data.size(); off += 16) {
    uint8_t block[16];
    // CBC chaining: each plaintext block is XORed with the previous cipher block, or with the IV
    // for the first block.
    for (int i = 0; i < 16; ++i) block[i] = uint8_t(data[off + i]) ^ chain[i];
    aes.encryptBlock(block, chain);
    out.append(reinterpret_cast<char*>(chain), 16);
  }
  return out;
}

TEST(CipherStageTest, Rc4UsesTheObjectKey) {
  const uint8_t fileKey[5] = {1, 2, 3, 4, 5};
  // Object key: MD5(file key, 0x2a 0x00 0x01, 0x07 0x00), first 10 bytes.
  const uint8_t input[10] = {1, 2, 3, 4, 5, 0x2a, 0x00, 0x01, 0x07, 0x00};
  uint8_t objectKey[16];
  Md5::hash(input, 10, objectKey);
  std::string plain = "BT /F1 12 Tf (RC4 stage) Tj ET";
  std::string cipher = plain;
  Rc4(objectKey, 10).process(reinterpret_cast<uint8_t*>(cipher.data()), cipher.size());
  // 0x1002a split into its low three bytes, lowest first, is 0x2a 0x00 0x01, and generation 7 is
  // 0x07 0x00, matching the input hashed above. 5 + 5 bytes of input gives the 10-byte object key.
  CipherStage stage(memory(cipher), fileKey, 5, CryptCipher::Rc4, 0x1002a, 7);
  EXPECT_EQ(drain(stage), plain);
  // A second drain after restart must yield the same plaintext, so the stage has to restart its
  // key stream.
  EXPECT_EQ(drain(stage), plain);  // restart starts over
}

TEST(CipherStageTest, AesPaddingAndTruncation) {
  uint8_t fileKey[16];
  for (int i = 0; i < 16; ++i) fileKey[i] = uint8_t(i * 7);
  uint8_t input[25];
  std::memcpy(input, fileKey, 16);
  // Object 12 as three bytes, generation 0 as two, then four fixed bytes also hashed for the AES
  // object key; with the 16-byte file key that makes 25 bytes.
  const uint8_t tail[9] = {12, 0, 0, 0, 0, 0x73, 0x41, 0x6c, 0x54};
  std::memcpy(input + 16, tail, 9);
  uint8_t objectKey[16];
  Md5::hash(input, 25, objectKey);
  const std::string iv = "0123456789abcdef";
  // Both blocks are exactly 16 characters, so they fill whole AES blocks.
  const std::string block1 = "first block 16b.", block2 = "second block 16.";

  // The last decrypted byte is the pad count. 3 drops 3 bytes and 16 drops a whole block. 0 keeps
  // the block, while 0x40 (above 16) drops the whole final block. 16 + 32 + 5 is the IV, two
  // blocks and 5 bytes of a third; that partial block is ignored, leaving block1 + block2. An IV
  // alone, or fewer than 16 bytes, yields nothing.
  struct Case {
    const char* name;
    std::string encrypted;
    std::string expected;
  } cases[] = {
      {"padding 3", aesCbc(objectKey, 16, iv, block1 + "tail 13 bytes" + std::string(3, '\3')),
       block1 + "tail 13 bytes"},
      {"padding 16 drops a whole block", aesCbc(objectKey, 16, iv, block1 + block2 + std::string(16, '\20')),
       block1 + block2},
      {"padding 0 keeps the block", aesCbc(objectKey, 16, iv, block1 + std::string(15, 'x') + '\0'),
       block1 + std::string(15, 'x') + '\0'},
      {"padding above 16 keeps nothing of the block",
       aesCbc(objectKey, 16, iv, block1 + std::string(15, 'x') + '\x40'), block1},
      {"truncated block ends the data",
       aesCbc(objectKey, 16, iv, block1 + block2 + std::string(16, '\20')).substr(0, 16 + 32 + 5),
       block1 + block2},
      {"only an IV", iv, ""},
      {"shorter than an IV", "0123", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Object 12, generation 0, matches the bytes hashed into objectKey.
    CipherStage stage(memory(c.encrypted), fileKey, 16, CryptCipher::Aes128, 12, 0);
    EXPECT_EQ(drain(stage), c.expected);
  }
}

// AES-256 decrypts with the file key itself, so the object number 3 plays no part. The 19 data
// bytes plus 13 pad bytes of value 13 make 32.
TEST(CipherStageTest, Aes256UsesTheFileKey) {
  uint8_t fileKey[32];
  for (int i = 0; i < 32; ++i) fileKey[i] = uint8_t(255 - i);
  std::string data = "AES-256 object data" + std::string(13, '\15');
  CipherStage stage(memory(aesCbc(fileKey, 32, "fedcba9876543210", data)), fileKey, 32,
                    CryptCipher::Aes256, 3, 0);
  EXPECT_EQ(drain(stage), "AES-256 object data");
}

}  // namespace
