// Our MD5, RC4, AES and SHA-2 against the published test vectors: the RFC 1321
// test suite, RFC 6229 key streams, FIPS-197 appendices B and C, and the
// FIPS 180-4 example messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/xref/aes.h"
#include "pdf/xref/md5.h"
#include "pdf/xref/rc4.h"
#include "pdf/xref/sha2.h"

namespace {

// Writes each byte as two lowercase hex digits, high nibble first, so 0x3c becomes "3c" and n
// bytes give 2n characters, matching the lowercase vectors in the tables.
std::string hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

// Reads the text two hex digits at a time; a lone trailing digit is dropped because the loop needs
// both characters of a pair, and std::stoi throws on a pair that does not start with a hex digit.
std::vector<uint8_t> unhex(const std::string& s) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i + 1 < s.size(); i += 2) v.push_back(uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)));
  return v;
}

// Reinterprets the string's own storage as bytes without copying, so the pointer is only good
// while the string stays alive and unchanged.
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// 56 bytes (448 bits): 56 + 1 marker byte + 8 length bytes is 65, more than one 64-byte SHA-256
// block, so the padding must spill into a second block.
const std::string kFips448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes (896 bits): 112 + 1 + 16 length bytes is 129, so SHA-384 and SHA-512 padding likewise
// needs a second 128-byte block.
const std::string kFips896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
    "qrsmnopqrstnopqrstu";

// Each message is hashed once in a single call, then again through the incremental interface in
// two pieces.
TEST(Md5Test, Rfc1321Suite) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    uint8_t d[16];
    Md5::hash(bytes(c.message), c.message.size(), d);
    EXPECT_EQ(hex(d, 16), c.digest);
    // The same digest when the message arrives in pieces of every split.
    for (size_t cut = 0; cut <= c.message.size(); cut += 7) {
      // A new object for each cut, so nothing from the previous finish() carries over.
      Md5 md5;
      // The first piece is empty when cut is 0, and the second is empty when cut equals the size;
      // "message digest" (14 bytes) gets cuts 0, 7 and 14.
      md5.update(bytes(c.message), cut);
      md5.update(bytes(c.message) + cut, c.message.size() - cut);
      md5.finish(d);
      EXPECT_EQ(hex(d, 16), c.digest) << "cut " << cut;
    }
  }
}

// RC4 XORs its key stream into the data, so processing a buffer of zeros leaves exactly the key
// stream in it.
TEST(Rc4Test, Rfc6229KeyStreams) {
  struct Case {
    const char* key;
    const char* stream0;     // key stream bytes 0..15
    const char* stream4096;  // key stream bytes 4096..4111
  } cases[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a8", "ff25b58995996707e51fbdf08b34d875"},
      {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b97",
       "a36a4c301ae8ac13610ccbc12256cacc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::vector<uint8_t> key = unhex(c.key);
    Rc4 rc4(key.data(), int(key.size()));
    // 4112 = 4096 + 16, just long enough to reach the second 16-byte window.
    std::vector<uint8_t> stream(4112, 0);
    // One call covers all 4112 bytes, so the later window checks the state after 4096 bytes of
    // processing.
    rc4.process(stream.data(), stream.size());
    EXPECT_EQ(hex(stream.data(), 16), c.stream0);
    EXPECT_EQ(hex(stream.data() + 4096, 16), c.stream4096);
  }
}

TEST(Rc4Test, DecryptionInvertsEncryption) {
  const uint8_t key[5] = {9, 8, 7, 6, 5};
  std::string text = "BT /F1 12 Tf (Hello) Tj ET";
  std::vector<uint8_t> data(text.begin(), text.end());
  // A temporary Rc4 is built from the key and used once; the second Rc4 below starts again from
  // the same key, so it produces the same key stream.
  Rc4(key, 5).process(data.data(), data.size());
  EXPECT_NE(std::string(data.begin(), data.end()), text);
  Rc4 dec(key, 5);
  // The single-byte process overload returns the transformed byte; applying the same key stream a
  // second time restores the text.
  for (uint8_t& b : data) b = dec.process(b);
  EXPECT_EQ(std::string(data.begin(), data.end()), text);
}

TEST(AesTest, Fips197Vectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      // Appendix B.
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      // Appendix C.1 (AES-128) and C.3 (AES-256).
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::vector<uint8_t> key = unhex(c.key), plain = unhex(c.plain);
    Aes aes;
    // ASSERT leaves the whole test on failure, so no block operations run with a rejected key.
    ASSERT_TRUE(aes.setKey(key.data(), int(key.size())));
    uint8_t out[16], back[16];
    aes.encryptBlock(plain.data(), out);
    EXPECT_EQ(hex(out, 16), c.cipher);
    aes.decryptBlock(out, back);
    EXPECT_EQ(hex(back, 16), c.plain);
  }
}

// A 24-byte key is refused, and decryptBlock on an Aes with no accepted key is expected to write
// 16 zero bytes.
TEST(AesTest, RejectsOtherKeyLengths) {
  uint8_t key[24] = {};
  Aes aes;
  EXPECT_FALSE(aes.setKey(key, 24));
  uint8_t in[16] = {1, 2, 3}, out[16];
  aes.decryptBlock(in, out);
  EXPECT_EQ(hex(out, 16), std::string(32, '0'));
}

TEST(Sha2Test, Fips180Examples) {
  std::string million(1000000, 'a');
  struct Case {
    const std::string* message;
    const char* sha256;
    const char* sha384;
    const char* sha512;
  };
  // Case holds pointers to the messages, so these strings must outlive the table.
  std::string empty, abc = "abc";
  Case cases[] = {
      {&empty, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f1"
       "4898b95b",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2"
       "877eec2f63b931bd47417a81a538327af927da3e"},
      {&abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca1"
       "34c825a7",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23"
       "a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {&kFips448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
       "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1f"
       "e3c8452b",
       "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea"
       "57789ca031ad85c7a71dd70354ec631238ca3445"},
      {&kFips896, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
       "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa"
       "91746039",
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99de"
       "c4b5433ac7d329eeb6dd26545e96e55b874be909"},
      {&million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
       "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd8"
       "7f3d8985",
       "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432c"
       "e577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
  };
  for (const Case& c : cases) {
    const std::string& m = *c.message;
    // Traces by length, because the million-byte message is too long to print.
    SCOPED_TRACE(m.size());
    // Big enough for the largest digest: SHA-256 fills 32 bytes, SHA-384 48 and SHA-512 all 64.
    uint8_t d[64];
    Sha256::hash(bytes(m), m.size(), d);
    EXPECT_EQ(hex(d, 32), c.sha256);
    // The true flag is expected to give SHA-384, read as the first 48 bytes; for the empty message
    // no update runs before finish().
    Sha512 sha384(true);
    // Fed in uneven pieces, to cross block boundaries inside update().
    for (size_t pos = 0; pos < m.size(); pos += 61) sha384.update(bytes(m) + pos, std::min<size_t>(61, m.size() - pos));
    sha384.finish(d);
    EXPECT_EQ(hex(d, 48), c.sha384);
    // The default Sha512 takes the whole message in one update.
    Sha512 sha512;
    sha512.update(bytes(m), m.size());
    sha512.finish(d);
    EXPECT_EQ(hex(d, 64), c.sha512);
  }
}

}  // namespace
