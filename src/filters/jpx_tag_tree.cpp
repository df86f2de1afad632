/*
 * Builds and decodes tag trees stored as one flat array: the leaves first, then each coarser level
 * of (w+1)/2 by (h+1)/2 nodes up to a single root. Each node keeps its parent index, its value
 * once decoded, and the lower bound reached so far.
 */
#include "filters/jpx_tag_tree.h"

#include <climits>

void JpxTagTree::reset(int32_t w, int32_t h) {
  width_ = w;
  // Count the nodes of every level first.
  size_t total = 0;
  // For 5 x 3 leaves the levels hold 15, 6, 2 and 1 nodes, 24 in all; a leaf (x, y) points at node
  // (x/2, y/2) of the next level.
  for (int32_t lw = w, lh = h;; lw = (lw + 1) / 2, lh = (lh + 1) / 2) {
    total += static_cast<size_t>(lw) * lh;
    if (lw == 1 && lh == 1) break;
  }
  // INT_MAX marks an unknown value; the root keeps parent -1, which ends the path walk in decode.
  nodes_.assign(total, Node{INT_MAX, 0, -1});
  size_t levelStart = 0;
  for (int32_t lw = w, lh = h; !(lw == 1 && lh == 1);) {
    int32_t pw = (lw + 1) / 2, ph = (lh + 1) / 2;
    size_t parentStart = levelStart + static_cast<size_t>(lw) * lh;
    for (int32_t y = 0; y < lh; ++y)
      for (int32_t x = 0; x < lw; ++x)
        nodes_[levelStart + static_cast<size_t>(y) * lw + x].parent =
            static_cast<int32_t>(parentStart + static_cast<size_t>(y / 2) * pw + x / 2);
    levelStart = parentStart;
    lw = pw;
    lh = ph;
  }
}

bool JpxTagTree::decode(JpxBitReader& br, int32_t x, int32_t y, int32_t threshold) {
  // The path from the leaf to the root (at most 32 levels for 2^31 leaves).
  int32_t path[40];
  int depth = 0;
  for (int32_t n = y * width_ + x; n >= 0 && depth < 40; n = nodes_[n].parent) path[depth++] = n;
  int32_t low = 0;
  // Going from root to leaf, each node starts from the larger of its parent's bound and its own; a
  // 1 bit fixes the value at the bound, a 0 raises the bound, and reading stops at the threshold.
  for (int i = depth - 1; i >= 0; --i) {
    Node& node = nodes_[path[i]];
    if (low > node.low) node.low = low;
    else low = node.low;
    while (low < threshold && low < node.value) {
      if (br.ended()) break;
      if (br.bit()) node.value = low;
      else ++low;
    }
    node.low = low;
    if (br.ended()) return false;
  }
  return nodes_[path[0]].value < threshold;
}
