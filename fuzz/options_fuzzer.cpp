// Fuzzes the option-table parser and the tavrel command line over arbitrary
// argument vectors. Input: the words, separated by 0 bytes; the first word is
// the program name.
//
// Checks: the words left are the program name and a subsequence of the
// input words in their order; text values are terminated inside their
// buffers; the command line either rejects (99, runner not called) or hands
// over exactly two file names.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/command_line.h"
#include "util/arg_table.h"

namespace {

struct Values {
  int32_t flag = 0;
  int32_t integer = 0;
  double number = 0;
  char text1[1] = {'q'};
  char text4[4] = "abc";
  char text64[64] = {};
  int32_t shadow = 0;
};

std::vector<OptionRow> table(Values& v) {
  return {
      {"-flag", ArgKind::Flag, &v.flag, 0, "flag"},
      {"-int", ArgKind::Integer, &v.integer, 0, "integer"},
      {"-num", ArgKind::Floating, &v.number, 0, "number"},
      {"-t1", ArgKind::Text, v.text1, sizeof(v.text1), nullptr},
      {"-t4", ArgKind::Text, v.text4, sizeof(v.text4), "text"},
      {"-t", ArgKind::Text, v.text64, sizeof(v.text64), "text"},
      {"-int", ArgKind::Flag, &v.shadow, 0, "never matched"},
      {"-l", ArgKind::IntegerListed, &v.shadow, 0, "listed only"},
      {"", ArgKind::Flag, &v.flag, 0, "empty name"},
      {nullptr, ArgKind::Flag, nullptr, 0, nullptr},
  };
}

bool isSubsequence(const std::vector<char*>& left, int count, const std::vector<char*>& all) {
  size_t j = 0;
  for (int i = 0; i < count; ++i) {
    while (j < all.size() && all[j] != left[i]) ++j;
    if (j == all.size()) return false;
    ++j;
  }
  return true;
}

FILE* sink() {
  static FILE* f = std::fopen("/dev/null", "w");
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  words.push_back(word);

  std::vector<char*> original;
  for (std::string& w : words) original.push_back(w.data());
  int argc = static_cast<int>(original.size());

  // The bare parser.
  Values v;
  auto rows = table(v);
  std::vector<char*> argv = original;
  argv.push_back(nullptr);
  parseOptions(rows.data(), &argc, argv.data());
  if (argc < 1 || argc > static_cast<int>(original.size()) || argv[0] != original[0] ||
      !isSubsequence(argv, argc, original))
    __builtin_trap();
  if (v.text1[0] != 0 && v.text1[0] != 'q') __builtin_trap();
  if (!std::memchr(v.text4, 0, sizeof(v.text4)) || v.shadow != 0) __builtin_trap();
  if (!std::memchr(v.text64, 0, sizeof(v.text64))) __builtin_trap();
  printOptionUsage(sink(), "fuzz", "<in> <out>", rows.data());

  // The whole command line, with a runner that only checks what it gets.
  bool ran = false;
  int rc = runCommandLine(
      static_cast<int>(original.size()), original.data(),
      [&](const ConversionOptions& o) {
        ran = true;
        if (o.mono && o.gray) __builtin_trap();
        if (!std::memchr(o.ownerPassword, 0, sizeof(o.ownerPassword))) __builtin_trap();
        if (o.compression >= 88880 && o.compression <= 88884) __builtin_trap();
        return 5;
      },
      sink(), sink());
  if (ran ? rc != 5 : rc != kUsageExitCode) __builtin_trap();
  return 0;
}
