// Jbig2HuffmanTable: a JBIG2 Huffman code table (ITU-T T.88 Annex B): the
// standard tables B.1 to B.15, tables read from code table segments (B.2)
// and the symbol-identifier tables of Huffman text regions (7.4.3.1.7),
// with canonical prefix codes assigned as in B.3 and values decoded as in
// B.4.
//
// A table line covers a range of values: a prefix code, then rangeLength
// bits added to rangeLow; the lower-range line subtracts a 32-bit offset
// from its rangeLow, the upper-range line adds one; the out-of-band line
// (OOB) has no value. Lines whose prefix length is 0 or over 32 are never
// decoded.
//
// Bad input: a code table segment that cannot be read, has a range length
// over 32 or more than limits::kMaxJbig2HuffmanLines lines fails
// (parse() returns false). Decoding bits that match no line, or running
// out of data, gives Failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Jbig2BitReader;

class Jbig2HuffmanTable {
public:
  enum class LineKind : uint8_t { Normal, Lower, Upper, OutOfBand };
  struct Line {
    int32_t prefixLength;
    int32_t rangeLength;
    int64_t rangeLow;
    LineKind kind = LineKind::Normal;
  };
  enum class Result { Value, OutOfBand, Failed };

  Jbig2HuffmanTable() = default;
  // A table of the given lines, codes assigned in line order per length.
  explicit Jbig2HuffmanTable(std::vector<Line> lines);
  // Standard table B.n (n = 1..15).
  static const Jbig2HuffmanTable& standard(int n);
  // A code table segment's data (B.2); false when it cannot be read.
  static bool parse(const uint8_t* data, size_t size, Jbig2HuffmanTable* out);

  Result decode(Jbig2BitReader& bits, int64_t* value) const;
  const std::vector<Line>& lines() const { return lines_; }

private:
  static constexpr int kMaxCodeLength = 32;
  std::vector<Line> lines_;
  // Canonical codes: the lines of prefix length L are order_[first_[L] ..
  // first_[L] + count_[L]) with codes firstCode_[L] + 0, 1, ...
  std::vector<int32_t> order_;
  uint64_t firstCode_[kMaxCodeLength + 1] = {};
  int32_t first_[kMaxCodeLength + 1] = {};
  int32_t count_[kMaxCodeLength + 1] = {};
};
