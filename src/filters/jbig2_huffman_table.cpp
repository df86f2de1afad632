/*
 * Builds canonical prefix-code tables for JBIG2 Huffman decoding. A table is a list of lines
 * (prefix length, range length, lowest value, kind). From these the constructor derives, for each
 * prefix length, the count of codes, the first code and the lines in code order. The fifteen
 * standard tables are built once, on first use, and parse() turns a code table segment into lines.
 * decode() reads a prefix bit by bit, finds its line and adds the range bits that follow to the
 * line's lowest value.
 */
#include "filters/jbig2_huffman_table.h"

#include <utility>

#include "filters/jbig2_bit_reader.h"
#include "util/limits.h"

namespace {

using Line = Jbig2HuffmanTable::Line;
using Kind = Jbig2HuffmanTable::LineKind;

// Lower and upper lines read a 32-bit offset after the prefix: lower subtracts it from its value,
// upper adds it. An out-of-band line has a prefix and nothing after it.
constexpr Line lower(int32_t p, int64_t low) { return {p, 32, low, Kind::Lower}; }
constexpr Line upper(int32_t p, int64_t low) { return {p, 32, low, Kind::Upper}; }
constexpr Line oob(int32_t p) { return {p, 0, 0, Kind::OutOfBand}; }

// T.88 Tables B.1 to B.15: (prefix length, range length, range low), then
// the lower-range, upper-range and out-of-band lines.
std::vector<Line> standardLines(int n) {
  // Unknown numbers give no lines, and so a table with no codes.
  switch (n) {
    case 1: return {{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, upper(3, 65808)};
    case 2: return {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11}, upper(6, 75), oob(6)};
    case 3:
      return {{8, 8, -256}, {1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11},
              lower(8, -257), upper(7, 75), oob(6)};
    case 4: return {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, upper(5, 76)};
    case 5:
      return {{7, 8, -255}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, lower(7, -256), upper(6, 76)};
    case 6:
      return {{5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256}, {5, 6, -128}, {5, 5, -64}, {4, 5, -32},
              {2, 7, 0},      {3, 7, 128},   {3, 8, 256},  {4, 9, 512},  {4, 10, 1024}, lower(6, -2049),
              upper(6, 2048)};
    case 7:
      return {{4, 9, -1024}, {3, 8, -512}, {4, 7, -256}, {5, 6, -128}, {5, 5, -64}, {4, 5, -32},
              {4, 5, 0},     {5, 5, 32},   {5, 6, 64},   {4, 7, 128},  {3, 8, 256}, {3, 9, 512},
              {3, 10, 1024}, lower(5, -1025), upper(5, 2048)};
    case 8:
      return {{8, 3, -15}, {9, 1, -7},  {8, 1, -5},  {9, 0, -3},   {7, 0, -2},    {4, 0, -1},    {2, 1, 0},
              {5, 0, 2},   {6, 0, 3},   {3, 4, 4},   {6, 1, 20},   {4, 4, 22},    {4, 5, 38},    {5, 6, 70},
              {5, 7, 134}, {6, 7, 262}, {7, 8, 390}, {6, 10, 646}, lower(9, -16), upper(9, 1670), oob(2)};
    case 9:
      return {{8, 4, -31},  {9, 2, -15},  {8, 2, -11},  {9, 1, -7},   {7, 1, -5},    {4, 1, -3},     {3, 1, -1},
              {3, 1, 1},    {5, 1, 3},    {6, 1, 5},    {3, 5, 7},    {6, 2, 39},    {4, 5, 43},     {4, 6, 75},
              {5, 7, 139},  {5, 8, 267},  {6, 8, 523},  {7, 9, 779},  {6, 11, 1291}, lower(9, -32), upper(9, 3339),
              oob(2)};
    case 10:
      return {{7, 4, -21},  {8, 0, -5},   {7, 0, -4},   {5, 0, -3},    {2, 2, -2},    {5, 0, 2},
              {6, 0, 3},    {7, 0, 4},    {8, 0, 5},    {2, 6, 6},     {5, 5, 70},    {6, 5, 102},
              {6, 6, 134},  {6, 7, 198},  {6, 8, 326},  {6, 9, 582},   {6, 10, 1094}, {7, 11, 2118},
              lower(8, -22), upper(8, 4166), oob(2)};
    case 11:
      return {{1, 0, 1},  {2, 1, 2},  {4, 0, 4},  {4, 1, 5},  {5, 1, 7},  {5, 2, 9},
              {6, 2, 13}, {7, 2, 17}, {7, 3, 21}, {7, 4, 29}, {7, 5, 45}, {7, 6, 77}, upper(7, 141)};
    case 12:
      return {{1, 0, 1},  {2, 0, 2},  {3, 1, 3},  {5, 0, 5},  {5, 1, 6},  {6, 1, 8},
              {7, 0, 10}, {7, 1, 11}, {7, 2, 13}, {7, 3, 17}, {7, 4, 25}, {8, 5, 41}, upper(8, 73)};
    case 13:
      return {{1, 0, 1},  {3, 0, 2},  {4, 0, 3},  {5, 0, 4},  {4, 1, 5},  {3, 3, 7},
              {6, 1, 15}, {6, 2, 17}, {6, 3, 21}, {6, 4, 29}, {6, 5, 45}, {7, 6, 77}, upper(7, 141)};
    case 14: return {{3, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {3, 0, 2}};
    case 15:
      return {{7, 4, -24}, {6, 2, -8}, {5, 1, -4}, {4, 0, -2}, {3, 0, -1}, {1, 0, 0},
              {3, 0, 1},   {4, 0, 2},  {5, 1, 3},  {6, 2, 5},  {7, 4, 9},  lower(7, -25), upper(7, 25)};
    default: return {};
  }
}

}  // namespace

Jbig2HuffmanTable::Jbig2HuffmanTable(std::vector<Line> lines) : lines_(std::move(lines)) {
  // T.88 B.3: codes of each prefix length are consecutive, in line order,
  // and follow on from the codes of the next shorter length.
  for (const Line& l : lines_)
    if (l.prefixLength > 0 && l.prefixLength <= kMaxCodeLength) ++count_[l.prefixLength];
  int32_t next = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len) {
    first_[len] = next;
    next += count_[len];
    // Canonical codes: prefix lengths 1, 2, 3, 3 give first codes 0, binary 10 and binary 110, so
    // the lines get 0, 10, 110 and 111.
    firstCode_[len] = (firstCode_[len - 1] + static_cast<uint64_t>(count_[len - 1])) << 1;
  }
  // order_ lists line indices grouped by prefix length, keeping line order within a length;
  // first_[len] is where the group of each length starts.
  order_.assign(static_cast<size_t>(next), 0);
  int32_t fill[kMaxCodeLength + 1] = {};
  for (size_t i = 0; i < lines_.size(); ++i) {
    const int32_t len = lines_[i].prefixLength;
    if (len > 0 && len <= kMaxCodeLength) order_[static_cast<size_t>(first_[len] + fill[len]++)] = static_cast<int32_t>(i);
  }
}

const Jbig2HuffmanTable& Jbig2HuffmanTable::standard(int n) {
  // Built once, on the first call, and shared by every later caller.
  static const Jbig2HuffmanTable kTables[15] = {
      Jbig2HuffmanTable(standardLines(1)),  Jbig2HuffmanTable(standardLines(2)),
      Jbig2HuffmanTable(standardLines(3)),  Jbig2HuffmanTable(standardLines(4)),
      Jbig2HuffmanTable(standardLines(5)),  Jbig2HuffmanTable(standardLines(6)),
      Jbig2HuffmanTable(standardLines(7)),  Jbig2HuffmanTable(standardLines(8)),
      Jbig2HuffmanTable(standardLines(9)),  Jbig2HuffmanTable(standardLines(10)),
      Jbig2HuffmanTable(standardLines(11)), Jbig2HuffmanTable(standardLines(12)),
      Jbig2HuffmanTable(standardLines(13)), Jbig2HuffmanTable(standardLines(14)),
      Jbig2HuffmanTable(standardLines(15)),
  };
  // Numbers outside 1..15 get table B.1.
  return kTables[n >= 1 && n <= 15 ? n - 1 : 0];
}

bool Jbig2HuffmanTable::parse(const uint8_t* data, size_t size, Jbig2HuffmanTable* out) {
  // T.88 B.2: flags, the lowest and highest value, then bit-packed lines.
  if (size < 9) return false;
  const uint8_t flags = data[0];
  // Flag bits: 0 out-of-band line present, 1-3 prefix field width minus 1, 4-6 range field width
  // minus 1.
  const bool hasOob = flags & 1;
  const int prefixBits = ((flags >> 1) & 7) + 1;
  const int rangeBits = ((flags >> 4) & 7) + 1;
  auto s32 = [](const uint8_t* p) {
    return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]));
  };
  const int64_t low = s32(data + 1);
  const int64_t high = s32(data + 5);
  Jbig2BitReader bits(data + 9, size - 9);
  std::vector<Line> lines;
  // The lines cover consecutive ranges from low until high is reached. For example, low 0 and high
  // 10 with range lengths 3 and then 1 give lines for 0..7 and 8..9.
  for (int64_t current = low; current < high;) {
    // Caps the line count: a range length of 0 moves current by only 1, so a wide low-to-high span
    // could otherwise need billions of lines.
    if (static_cast<int64_t>(lines.size()) >= limits::kMaxJbig2HuffmanLines) return false;
    const int32_t prefix = static_cast<int32_t>(bits.bits(prefixBits));
    const int32_t range = static_cast<int32_t>(bits.bits(rangeBits));
    // Range lengths over 32 are rejected, which keeps the shift below within int64.
    if (bits.failed() || range > 32) return false;
    lines.push_back({prefix, range, current});
    current += int64_t{1} << range;
  }
  // The lower line takes values below low, counted down from low - 1; the upper line takes values
  // from high upward.
  lines.push_back(lower(static_cast<int32_t>(bits.bits(prefixBits)), low - 1));
  lines.push_back(upper(static_cast<int32_t>(bits.bits(prefixBits)), high));
  if (hasOob) lines.push_back(oob(static_cast<int32_t>(bits.bits(prefixBits))));
  // Any read past the data fails the parse and leaves out unchanged.
  if (bits.failed()) return false;
  *out = Jbig2HuffmanTable(std::move(lines));
  return true;
}

Jbig2HuffmanTable::Result Jbig2HuffmanTable::decode(Jbig2BitReader& bits, int64_t* value) const {
  // code holds the prefix read so far; at each length it is tested against that length's block of
  // consecutive codes.
  uint64_t code = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len) {
    code = code << 1 | static_cast<uint64_t>(bits.bit());
    if (bits.failed()) return Result::Failed;
    if (count_[len] == 0 || code < firstCode_[len] || code - firstCode_[len] >= static_cast<uint64_t>(count_[len]))
      continue;
    const Line& l = lines_[static_cast<size_t>(order_[static_cast<size_t>(first_[len]) + (code - firstCode_[len])])];
    switch (l.kind) {
      case LineKind::OutOfBand: return Result::OutOfBand;
      case LineKind::Lower: *value = l.rangeLow - static_cast<int64_t>(bits.bits(32)); break;
      case LineKind::Upper: *value = l.rangeLow + static_cast<int64_t>(bits.bits(32)); break;
      // Example with table B.1: prefix 10 picks line (2, 8, 16), and the next 8 bits 00000101 give
      // 16 + 5 = 21.
      case LineKind::Normal: *value = l.rangeLow + static_cast<int64_t>(bits.bits(l.rangeLength)); break;
    }
    return bits.failed() ? Result::Failed : Result::Value;
  }
  // No code matched within kMaxCodeLength bits.
  return Result::Failed;
}
