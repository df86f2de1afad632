/*
 * Provides an AES block cipher whose S-boxes and round tables are all computed at compile time
 * from GF(2^8) arithmetic. setKey expands the key into an encryption schedule and an
 * inverse-cipher schedule, and it must run before any block call. encryptBlock and decryptBlock
 * then need only four table look-ups and one XOR per output word in each round. The final round
 * uses the plain S-box or inverse S-box instead of the tables.
 */
#include "pdf/xref/aes.h"

#include <cstring>

namespace {

// Multiplies by x in the AES field: shift left, and when the top bit falls out, reduce by the
// field polynomial's low byte.
constexpr uint8_t xtime(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

// Shift-and-add multiplication that uses one bit of b per step: whenever the bit is set, the
// current multiple of a is XORed in. For example, gfMul(s, 3) equals s ^ xtime(s).
constexpr uint8_t gfMul(uint8_t a, uint8_t b) {
  uint8_t p = 0;
  while (b) {
    if (b & 1) p ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return p;
}

constexpr uint8_t rotl8(uint8_t x, int n) { return uint8_t((x << n) | (x >> (8 - n))); }
// The n == 0 case is handled apart because a shift by 32 is undefined for a 32-bit value; row 0 of
// each table needs it.
constexpr uint32_t rotr32(uint32_t x, int n) { return n == 0 ? x : (x >> n) | (x << (32 - n)); }

// S-box, inverse S-box and the combined round tables (FIPS-197 sections
// 5.1.1 to 5.3.3), generated at compile time from the field arithmetic.
struct Tables {
  uint8_t sbox[256];
  uint8_t inv[256];
  uint32_t te[4][256];  // SubBytes + MixColumns, one table per byte row
  uint32_t td[4][256];  // InvSubBytes + InvMixColumns
};

constexpr Tables makeTables() {
  Tables t{};
  // Multiplicative inverses through powers of the generator 3:
  // inverse(3^i) = 3^(255 - i).
  uint8_t power[256] = {};
  uint8_t logOf[256] = {};
  uint8_t g = 1;
  // g ^ xtime(g) multiplies g by 3, so 255 steps list every nonzero element once and fill both the
  // power table and the log table.
  for (int i = 0; i < 255; ++i) {
    power[i] = g;
    logOf[g] = uint8_t(i);
    g = uint8_t(g ^ xtime(g));
  }
  for (int a = 0; a < 256; ++a) {
    // For example, a = 1 has log 0, so the lookup is power[255 % 255] = power[0] = 1. Zero has no
    // inverse and maps to 0.
    uint8_t invA = a == 0 ? 0 : power[(255 - logOf[a]) % 255];
    // The FIPS-197 affine transform: the byte XORed with four left rotations of itself, then 0x63.
    uint8_t s = uint8_t(invA ^ rotl8(invA, 1) ^ rotl8(invA, 2) ^ rotl8(invA, 3) ^
                        rotl8(invA, 4) ^ 0x63);
    t.sbox[a] = s;
    t.inv[s] = uint8_t(a);
  }
  for (int x = 0; x < 256; ++x) {
    uint8_t s = t.sbox[x];
    // Row 0 packs the MixColumns column (2s, s, s, 3s) for byte s, and the decrypt word packs
    // (14v, 9v, 13v, 11v) for the inverse S-box value v.
    uint32_t e = (uint32_t(gfMul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) |
                 gfMul(s, 3);
    uint8_t v = t.inv[x];
    uint32_t d = (uint32_t(gfMul(v, 14)) << 24) | (uint32_t(gfMul(v, 9)) << 16) |
                 (uint32_t(gfMul(v, 13)) << 8) | gfMul(v, 11);
    for (int r = 0; r < 4; ++r) {
      // Each further row is row 0 rotated one more byte, so one look-up per state byte gives its
      // whole share of the mixed column.
      t.te[r][x] = rotr32(e, 8 * r);
      t.td[r][x] = rotr32(d, 8 * r);
    }
  }
  return t;
}

constexpr Tables kT = makeTables();

// Big-endian, so a word holds one state column with the first byte highest.
inline uint32_t load32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void store32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

inline uint32_t subWord(uint32_t w) {
  return (uint32_t(kT.sbox[w >> 24]) << 24) | (uint32_t(kT.sbox[(w >> 16) & 0xff]) << 16) |
         (uint32_t(kT.sbox[(w >> 8) & 0xff]) << 8) | kT.sbox[w & 0xff];
}

}  // namespace

bool Aes::setKey(const uint8_t* key, int keyLength) {
  if (keyLength != 16 && keyLength != 32) {
    rounds_ = 0;
    return false;
  }
  // Key expansion, FIPS-197 section 5.2.
  const int nk = keyLength / 4;
  // For example, a 16-byte key gives nk = 4, 10 rounds and 44 words, and a 32-byte key gives nk =
  // 8, 14 rounds and 60 words, which fills both schedule arrays.
  rounds_ = nk + 6;
  const int words = 4 * (rounds_ + 1);
  for (int i = 0; i < nk; ++i) encKey_[i] = load32(key + 4 * i);
  uint8_t rcon = 1;
  for (int i = nk; i < words; ++i) {
    uint32_t temp = encKey_[i - 1];
    // At the start of each key-length group the previous word is rotated by one byte, substituted,
    // and XORed with the round constant, which doubles each time.
    if (i % nk == 0) {
      temp = subWord((temp << 8) | (temp >> 24)) ^ (uint32_t(rcon) << 24);
      rcon = xtime(rcon);
    } else if (nk > 6 && i % nk == 4) {
      temp = subWord(temp);
    }
    encKey_[i] = encKey_[i - nk] ^ temp;
  }
  // Equivalent inverse cipher (FIPS-197 section 5.3.5): round keys in reverse
  // order, InvMixColumns applied to all but the first and the last.
  for (int r = 0; r <= rounds_; ++r) {
    for (int c = 0; c < 4; ++c) {
      uint32_t w = encKey_[4 * (rounds_ - r) + c];
      if (r > 0 && r < rounds_) {
        // td holds the inverse S-box combined with InvMixColumns, so passing each byte through
        // sbox first cancels the inverse S-box and applies only InvMixColumns to the round-key
        // word.
        w = kT.td[0][kT.sbox[w >> 24]] ^ kT.td[1][kT.sbox[(w >> 16) & 0xff]] ^
            kT.td[2][kT.sbox[(w >> 8) & 0xff]] ^ kT.td[3][kT.sbox[w & 0xff]];
      }
      decKey_[4 * r + c] = w;
    }
  }
  return true;
}

void Aes::encryptBlock(const uint8_t in[kBlockSize], uint8_t out[kBlockSize]) const {
  if (rounds_ == 0) {
    std::memset(out, 0, kBlockSize);
    return;
  }
  const uint32_t* rk = encKey_;
  uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1];
  uint32_t s2 = load32(in + 8) ^ rk[2], s3 = load32(in + 12) ^ rk[3];
  const auto& te = kT.te;
  // Each full round does SubBytes, ShiftRows, MixColumns and AddRoundKey at once. ShiftRows comes
  // from taking row r's byte from the column r places to the right.
  for (int r = 1; r < rounds_; ++r) {
    rk += 4;
    uint32_t t0 = te[0][s0 >> 24] ^ te[1][(s1 >> 16) & 0xff] ^ te[2][(s2 >> 8) & 0xff] ^
                  te[3][s3 & 0xff] ^ rk[0];
    uint32_t t1 = te[0][s1 >> 24] ^ te[1][(s2 >> 16) & 0xff] ^ te[2][(s3 >> 8) & 0xff] ^
                  te[3][s0 & 0xff] ^ rk[1];
    uint32_t t2 = te[0][s2 >> 24] ^ te[1][(s3 >> 16) & 0xff] ^ te[2][(s0 >> 8) & 0xff] ^
                  te[3][s1 & 0xff] ^ rk[2];
    uint32_t t3 = te[0][s3 >> 24] ^ te[1][(s0 >> 16) & 0xff] ^ te[2][(s1 >> 8) & 0xff] ^
                  te[3][s2 & 0xff] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  const uint8_t* sb = kT.sbox;
  // The last round has no MixColumns, so it assembles S-box bytes directly and then adds the final
  // round key.
  auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return ((uint32_t(sb[a >> 24]) << 24) | (uint32_t(sb[(b >> 16) & 0xff]) << 16) |
            (uint32_t(sb[(c >> 8) & 0xff]) << 8) | sb[d & 0xff]) ^
           k;
  };
  store32(out, last(s0, s1, s2, s3, rk[0]));
  store32(out + 4, last(s1, s2, s3, s0, rk[1]));
  store32(out + 8, last(s2, s3, s0, s1, rk[2]));
  store32(out + 12, last(s3, s0, s1, s2, rk[3]));
}

void Aes::decryptBlock(const uint8_t in[kBlockSize], uint8_t out[kBlockSize]) const {
  if (rounds_ == 0) {
    std::memset(out, 0, kBlockSize);
    return;
  }
  const uint32_t* rk = decKey_;
  uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1];
  uint32_t s2 = load32(in + 8) ^ rk[2], s3 = load32(in + 12) ^ rk[3];
  const auto& td = kT.td;
  for (int r = 1; r < rounds_; ++r) {
    rk += 4;
    // InvShiftRows takes row r's byte from the column r places to the left, the mirror of
    // encryption.
    uint32_t t0 = td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 0xff] ^ td[2][(s2 >> 8) & 0xff] ^
                  td[3][s1 & 0xff] ^ rk[0];
    uint32_t t1 = td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 0xff] ^ td[2][(s3 >> 8) & 0xff] ^
                  td[3][s2 & 0xff] ^ rk[1];
    uint32_t t2 = td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 0xff] ^ td[2][(s0 >> 8) & 0xff] ^
                  td[3][s3 & 0xff] ^ rk[2];
    uint32_t t3 = td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 0xff] ^ td[2][(s1 >> 8) & 0xff] ^
                  td[3][s0 & 0xff] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  const uint8_t* ib = kT.inv;
  auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return ((uint32_t(ib[a >> 24]) << 24) | (uint32_t(ib[(b >> 16) & 0xff]) << 16) |
            (uint32_t(ib[(c >> 8) & 0xff]) << 8) | ib[d & 0xff]) ^
           k;
  };
  store32(out, last(s0, s3, s2, s1, rk[0]));
  store32(out + 4, last(s1, s0, s3, s2, rk[1]));
  store32(out + 8, last(s2, s1, s0, s3, rk[2]));
  store32(out + 12, last(s3, s2, s1, s0, rk[3]));
}
