// The anti-aliased coverage of one complex clip path, kept row by row once
// scan converted: every fill under the clip needs the clip's coverage of the
// same rows, and a clip of thousands of edges costs as much to scan convert
// as the fill itself. Rows (4 subrows of 4 * page width bits each) are made
// on first use from the path's scanner and kept until the clip is dropped;
// copies of a clip share the mask (it only ever holds what the immutable
// edge list gives). Clipping through the mask clears exactly the bits that
// SpanScanner::clipCoverageRow clears.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CoverageBuffer;
class SpanScanner;

class ClipMask {
 public:
  ClipMask() = default;
  ClipMask(const ClipMask&) = delete;
  ClipMask& operator=(const ClipMask&) = delete;
  ~ClipMask();

  // As SpanScanner::clipCoverageRow(buffer, x0, x1, y) with the scanner of
  // the path this mask belongs to (any copy of it). Rows outside the
  // bitmap, or a buffer of another width than the first, go to the scanner.
  void clipCoverageRow(SpanScanner& scanner, CoverageBuffer* buffer, int x0, int x1, int y);

 private:
  const uint8_t* rowBits(SpanScanner& scanner, int y);

  int pageWidth_ = 0;  // fixed by the first buffer
  int rowBytes_ = 0;   // bytes of one subrow
  std::unique_ptr<CoverageBuffer> scratch_;
  std::vector<std::vector<uint8_t>> rows_;  // by page row; empty until made
};
