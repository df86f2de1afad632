// Scan conversion of a sorted EdgeList under the even-odd or nonzero rule.
// For each integer row (a subrow index when the list was scaled by 4) it
// builds the list of crossings, the pixel columns each edge touches in that
// row, and walks them as spans. A span always covers the columns an edge
// touches, even where the winding rule says outside.
//
// The scanner reads the edge list without owning it; the list must outlive
// it and must not change. The crossing list of one row is cached: walking
// rows top to bottom is linear in segments plus crossings; asking for an
// earlier row rebuilds from the first segment. Each row's crossings are
// charged to the page's work budget, more per crossing for long edge lists
// (see limits::kCrossingUnits).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/edge_list.h"

class CoverageBuffer;

struct Crossing {
  int x0, x1;   // pixel columns touched in the row, x0 <= x1
  int count;    // winding contribution: +1, -1 or 0
  int segment;  // index of the edge in the list
};

class SpanScanner {
 public:
  SpanScanner(const EdgeList* edges, bool evenOdd);
  SpanScanner(const SpanScanner&) = default;
  SpanScanner& operator=(const SpanScanner&) = default;
  // A scanner over the same edges that starts afresh; the box is this
  // one's, not found again by reading every edge (clip paths are copied
  // with each saved state).
  std::unique_ptr<SpanScanner> restartedCopy() const;

  // Integer bounding box of the edges; empty (xMin > xMax) for no edges.
  int xMin() const { return xMin_; }
  int yMin() const { return yMin_; }
  int xMax() const { return xMax_; }
  int yMax() const { return yMax_; }
  // The box divided by 4 (truncating), for a list scaled for coverage.
  void coverageBox(int* x0, int* y0, int* x1, int* y1) const;

  // Next span [*x0, *x1] (inclusive) of row y, or false when the row has no
  // further span. Asking for a new row restarts at its first span.
  bool nextSpan(int y, int* x0, int* x1);
  bool containsPoint(int x, int y);
  // Clears inside[k] for each point (x0 + k * step, y), k < n, that
  // containsPoint calls outside: one walk of the row for all of them
  // (step > 0).
  void clearOutside(int x0, int step, int n, int y, uint8_t* inside);
  // True when every pixel x0..x1 of row y is inside (or on an edge).
  bool containsSpan(int x0, int x1, int y);

  // Clears the buffer and renders pixel row y into its 4 subrows. The list
  // must have been scaled by 4. Returns the covered page columns in
  // *xMin..*xMax (xMin > xMax when the row is empty).
  void renderCoverageRow(CoverageBuffer* buffer, int y, int* xMin, int* xMax);
  // Clears the coverage bits of page columns x0..x1 in row y that lie outside
  // this scanner's shape (the list must have been scaled by 4).
  void clipCoverageRow(CoverageBuffer* buffer, int x0, int x1, int y);

  const EdgeList* edges() const { return edges_; }
  bool evenOdd() const { return evenOdd_; }

  // Rows with at least this many crossings, and at least one per column of
  // the box, are merged by column instead of sorted (see mergeByColumn).
  // The spans are the same either way; tests lower it to compare the two.
  static constexpr int kMergeThreshold = 1024;
  void setMergeThreshold(int64_t crossings) { mergeThreshold_ = crossings; }
  // Whether the current row was merged.
  bool rowMerged() const { return merged_; }

 private:
  void buildCrossings(int y);
  // Orders the crossings by x0; fresh lists are unordered, lists carried
  // over from the row above are nearly sorted.
  void sortCrossings(bool fresh);
  // Replaces the crossings that share a first column by one crossing with
  // their summed count and widest end, in column order, in time linear in
  // crossings plus columns. A span absorbs every crossing of a column once
  // it absorbs the first, so the spans do not change; rows of many edges
  // that cross each other are not sorted at all.
  void mergeByColumn();
  // The list the spans are read from.
  const std::vector<Crossing>& rowCrossings() const { return merged_ ? columnRow_ : crossings_; }
  bool inside() const { return evenOdd_ ? (windSum_ & 1) != 0 : windSum_ != 0; }
  // Merged span at the cursor (as nextSpan), without the row check.
  bool takeSpan(int* x0, int* x1);
  struct Restart {};
  SpanScanner(const SpanScanner& other, Restart);

  const EdgeList* edges_;
  bool evenOdd_;
  int xMin_ = 1, yMin_ = 1, xMax_ = 0, yMax_ = 0;
  int32_t crossingUnits_ = 1;  // work units charged per crossing
  int row_;
  int firstSegment_ = 0;
  int stopSegment_ = 0;  // first segment past the current row's candidates
  // The row's crossings: sorted by x0 or, when merged_, in segment order
  // with the merged list in columnRow_.
  std::vector<Crossing> crossings_;
  std::vector<int> carried_;  // when merged_: each crossing's bottom column
  bool merged_ = false;
  int64_t mergeThreshold_ = kMergeThreshold;
  std::vector<Crossing> columnRow_;
  struct Column {
    static constexpr int kNone = -2147483647 - 1;
    int end = kNone;  // widest x1 of the crossings starting in the column
    int count = 0;    // their summed count
  };
  std::vector<Column> columns_;  // per column of the box, reset after each merge
  int cursor_ = 0;
  int windSum_ = 0;
};
