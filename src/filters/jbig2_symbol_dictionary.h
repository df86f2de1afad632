// Jbig2SymbolDictionary: a decoded JBIG2 symbol dictionary segment (ITU-T
// T.88 6.5, 7.4.2), the list of symbols it exports to later dictionaries
// and text regions.
//
// Decoded: arithmetic-coded dictionaries with direct symbol coding (height
// classes, width differences, each symbol a generic-region bitmap) and the
// export run lengths. Not decoded (unsupported()): Huffman coding and
// refinement/aggregate coding. With the bitmap-context-retained flag the
// generic contexts are kept with the dictionary; with bitmap-context-used
// decoding starts from the contexts of the last referred-to dictionary
// (fresh ones when it kept none or used another template).
//
// Bad input: a header that cannot be read, a symbol count over
// limits::kMaxJbig2Symbols, a height class or width that becomes zero or
// negative, keptBytes() over byteBudget, more exported
// symbols than declared, or coded data that runs out fail the dictionary
// (read() returns false).
// Symbols are shared (immutable) with the dictionaries that re-export them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "filters/jbig2_bitmap.h"
#include "pdf/object/checked_allocator.h"

class MqDecoder;

using Jbig2Symbol = std::shared_ptr<const Jbig2Bitmap>;

class Jbig2SymbolDictionary {
public:
  // Whether the segment data uses codings not decoded here.
  static bool unsupported(const uint8_t* data, size_t size);
  // Decodes the segment data (after the segment header); inputSymbols are
  // those of the referred-to dictionaries, in order; previous: the last
  // referred-to dictionary (or null).
  bool read(const uint8_t* data, size_t size, const std::vector<Jbig2Symbol>& inputSymbols,
            const Jbig2SymbolDictionary* previous, int64_t byteBudget, MqDecoder& mq);
  // Memory the dictionary holds: new symbol pixels, the export list and
  // retained contexts.
  int64_t keptBytes() const {
    return newBytes_ + static_cast<int64_t>(exported_.size() * sizeof(Jbig2Symbol) + retainedContexts_.size() +
                                            sizeof(*this));
  }

  const std::vector<Jbig2Symbol>& exported() const { return exported_; }

private:
  std::vector<Jbig2Symbol> exported_;
  int64_t newBytes_ = 0;
  int32_t templateId_ = 0;
  CheckedVector<uint8_t> retainedContexts_;  // empty unless retained
};
