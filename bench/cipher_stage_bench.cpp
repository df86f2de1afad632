// Decryption throughput of CipherStage (RC4, AES-128, AES-256) over 4 MB of
// stream data read in 64 KB blocks, as the decoders above it read; and the
// cost of one AES-256 revision 6 password check.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "filters/memory_source.h"
#include "pdf/xref/cipher_stage.h"
#include "pdf/xref/standard_password.h"

namespace {

// Each iteration decrypts 4 MB, and this is the byte count reported per iteration; the 16 extra
// input bytes below are read but not counted.
constexpr int64_t kDataBytes = 4 << 20;

void decrypt(benchmark::State& state, CryptCipher cipher, int keyLength) {
  std::vector<uint8_t> data(size_t(kDataBytes) + 16);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131 + 7);
  uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = uint8_t(i * 3 + 1);
  // Output goes in 64 KB blocks, so one pass over the 4 MB input takes about 64 reads.
  std::vector<uint8_t> out(64 << 10);
  for (auto _ : state) {
    // A new CipherStage is built every iteration, so its setup and key schedule are part of the
    // timed work.
    CipherStage stage(std::make_unique<MemorySource>(data.data(), 0, int64_t(data.size())), key,
                      keyLength, cipher, 12, 0);
    stage.restart();
    int64_t total = 0;
    // Reads continue until readSome returns zero or a negative count.
    for (int32_t n; (n = stage.readSome(out.data(), int32_t(out.size()))) > 0;) total += n;
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * kDataBytes);
}

// The key array holds 32 bytes, enough for the longest keyLength passed (32 for AES-256).
void BM_Rc4(benchmark::State& state) { decrypt(state, CryptCipher::Rc4, 16); }
void BM_Aes128(benchmark::State& state) { decrypt(state, CryptCipher::Aes128, 16); }
void BM_Aes256(benchmark::State& state) { decrypt(state, CryptCipher::Aes256, 32); }

// No byte count is set, so this benchmark reports the time of one revision 6 hash over a fixed
// password, salt and 48-byte user key.
void BM_Aes256Revision6PasswordHash(benchmark::State& state) {
  ByteString password("a user password");
  const uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> userKey(48, 0x5a);
  uint8_t hash[32];
  for (auto _ : state) {
    aes256PasswordHash(6, password, salt, userKey.data(), hash);
    benchmark::DoNotOptimize(hash);
  }
}

BENCHMARK(BM_Rc4);
BENCHMARK(BM_Aes128);
BENCHMARK(BM_Aes256);
BENCHMARK(BM_Aes256Revision6PasswordHash);

}  // namespace
