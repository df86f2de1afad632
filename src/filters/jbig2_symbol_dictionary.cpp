/*
 * Decodes a symbol dictionary segment. The header gives the flags, adaptive pixels, counts and
 * Huffman table choices. Height classes of new symbols are then appended to a list that starts
 * with the input symbols, so refinements and aggregates can refer to any earlier symbol. Under
 * Huffman direct coding, each class's symbols are cut from one collective bitmap once the class
 * ends. Export runs then select from that list. Pixel memory is charged to newBytes_ against
 * byteBudget throughout.
 */
#include "filters/jbig2_symbol_dictionary.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "filters/jbig2_bit_reader.h"
#include "filters/jbig2_generic_region.h"
#include "filters/jbig2_huffman_table.h"
#include "filters/jbig2_integer_decoder.h"
#include "filters/jbig2_refinement_region.h"
#include "filters/jbig2_text_region.h"
#include "filters/mq_decoder.h"
#include "util/limits.h"

namespace {

using Result = Jbig2HuffmanTable::Result;

uint32_t be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// Cuts a height class's collective bitmap into its symbols (6.5.9).
bool cutCollective(const Jbig2Bitmap& collective, const std::vector<int64_t>& widths, int64_t height,
                   std::vector<Jbig2Symbol>* all, int64_t* bytes, int64_t budget) {
  // x is where the next symbol starts in the collective bitmap; symbol k begins at the sum of the
  // widths before it.
  int64_t x = 0;
  for (int64_t w : widths) {
    auto symbol = std::make_shared<Jbig2Bitmap>(w, height);
    if (!symbol->hasPixels()) return false;
    *bytes += symbol->byteCount();
    // The budget is checked per symbol, before the copy, so a large class fails as soon as its
    // running total passes the budget.
    if (*bytes > budget) return false;
    symbol->combine(collective, -x, 0, Jbig2Combine::Replace);
    all->push_back(std::move(symbol));
    x += w;
  }
  return true;
}

}  // namespace

bool Jbig2SymbolDictionary::read(const uint8_t* data, size_t size, const std::vector<Jbig2Symbol>& inputSymbols,
                                 const Jbig2SymbolDictionary* previous,
                                 const std::vector<const Jbig2HuffmanTable*>& customTables, int64_t byteBudget,
                                 MqDecoder& mq) {
  exported_.clear();
  newBytes_ = 0;
  // Flags (7.4.2.1.1).
  if (size < 2) return false;
  // The flags are two big-endian bytes. Bit 0 is Huffman and bit 1 is refinement/aggregate. Bits 2
  // to 7 are table selectors, bits 8 and 9 are context used and retained, and bits 10-11 and 12
  // are the templates.
  const uint32_t flags = be(data, 2);
  size_t pos = 2;
  const bool huffman = flags & 1;
  const bool refineAggregate = (flags >> 1) & 1;
  const bool contextUsed = (flags >> 8) & 1, contextRetained = (flags >> 9) & 1;
  Jbig2GenericParams params;
  params.templateId = static_cast<int32_t>((flags >> 10) & 3);
  Jbig2RefinementParams refinement;
  refinement.templateId = static_cast<int32_t>((flags >> 12) & 1);
  if (!huffman) {
    // Only arithmetic coding has adaptive pixels: four pairs for template 0, one pair for the
    // others.
    const int pairs = params.templateId == 0 ? 4 : 1;
    if (size - pos < static_cast<size_t>(pairs) * 2) return false;
    for (int i = 0; i < pairs; ++i) {
      params.at[i][0] = static_cast<int8_t>(data[pos++]);
      params.at[i][1] = static_cast<int8_t>(data[pos++]);
    }
  }
  if (refineAggregate && refinement.templateId == 0) {
    if (size - pos < 4) return false;
    for (int i = 0; i < 2; ++i) {
      refinement.at[i][0] = static_cast<int8_t>(data[pos++]);
      refinement.at[i][1] = static_cast<int8_t>(data[pos++]);
    }
  }
  if (size - pos < 8) return false;
  const int64_t exportedCount = be(data + pos, 4);
  const int64_t newCount = be(data + pos + 4, 4);
  pos += 8;
  if (newCount > limits::kMaxJbig2Symbols) return false;
  const int64_t inputCount = static_cast<int64_t>(inputSymbols.size());

  // Huffman tables (7.4.2.1.6); custom ones in the order DH, DW, BMSIZE,
  // AGGINST.
  const Jbig2HuffmanTable *dhTable = nullptr, *dwTable = nullptr, *bmSizeTable = nullptr, *aggTable = nullptr;
  if (huffman) {
    size_t nextCustom = 0;
    bool missing = false;
    // sel 0 picks the first standard table, and sel 1 the second when the field has one. The
    // custom selector (3 for two-bit fields, 1 for one-bit ones) takes the next referred-to table,
    // so DH and DW both set to 3 use customTables[0] and [1]. Any other value marks the header as
    // failed.
    auto pick = [&](uint32_t sel, int first, int second) -> const Jbig2HuffmanTable* {
      if (sel == 0) return &Jbig2HuffmanTable::standard(first);
      if (sel == 1 && second > 0) return &Jbig2HuffmanTable::standard(second);
      if (sel == (second > 0 ? 3u : 1u) && nextCustom < customTables.size()) return customTables[nextCustom++];
      missing = true;
      return nullptr;
    };
    dhTable = pick((flags >> 2) & 3, 4, 5);
    dwTable = pick((flags >> 4) & 3, 2, 3);
    bmSizeTable = pick((flags >> 6) & 1, 1, 0);
    aggTable = pick((flags >> 7) & 1, 1, 0);
    if (missing) return false;
  }

  templateId_ = params.templateId;
  refinementTemplateId_ = refinement.templateId;
  CheckedVector<uint8_t> contexts;
  if (!huffman) {
    contexts.assign(static_cast<size_t>(Jbig2GenericRegion::contextCount(params.templateId)), 0);
    // Earlier contexts are reused only when the previous dictionary used the same template and
    // kept contexts of the same size; otherwise decoding starts from zeros.
    if (contextUsed && previous && previous->templateId_ == templateId_ &&
        previous->retainedGeneric_.size() == contexts.size())
      contexts = previous->retainedGeneric_;
  }
  // The aggregate text region procedure's state, with the refinement
  // contexts (T.88 6.5.8.2, Table 17). Symbol identifiers have the code
  // length of the whole dictionary (6.5.8.2.3), Huffman-coded ones at
  // least one bit.
  int32_t codeLength = jbig2SymbolCodeLength(inputCount + newCount);
  // No input symbols and one new symbol give length 0: arithmetic IAID then reads no bits, but
  // Huffman identifiers still read one.
  if (huffman && codeLength == 0) codeLength = 1;
  std::unique_ptr<Jbig2TextContexts> text;
  Jbig2TextParams textParams;
  if (refineAggregate) {
    text = std::make_unique<Jbig2TextContexts>(codeLength, refinement.templateId);
    if (contextUsed && previous && previous->refinementTemplateId_ == refinementTemplateId_ &&
        previous->retainedRefinement_.size() == text->refinement.size())
      text->refinement = previous->retainedRefinement_;
    textParams.huffman = huffman;
    textParams.refine = true;
    textParams.refinement = refinement;
    textParams.symbolCodeLength = codeLength;
    if (huffman) {
      textParams.fs = &Jbig2HuffmanTable::standard(6);
      textParams.ds = &Jbig2HuffmanTable::standard(8);
      textParams.dt = &Jbig2HuffmanTable::standard(11);
      textParams.rdw = textParams.rdh = textParams.rdx = textParams.rdy = &Jbig2HuffmanTable::standard(15);
      textParams.rsize = &Jbig2HuffmanTable::standard(1);
    }
  }

  Jbig2BitReader bits(data + pos, size - pos);
  if (!huffman) mq.start(data + pos, size - pos);
  Jbig2IntegerDecoder iadh, iadw, iaex, iaai;
  // One value from a Huffman table or an arithmetic procedure.
  auto number = [&](const Jbig2HuffmanTable* table, Jbig2IntegerDecoder& procedure, int64_t* v) -> Result {
    if (huffman) return table->decode(bits, v);
    if (mq.exhausted()) return Result::Failed;
    return procedure.decode(mq, v) ? Result::Value : Result::OutOfBand;
  };

  // The input symbols, then the new ones as they are decoded.
  std::vector<Jbig2Symbol> all(inputSymbols);
  auto addSymbol = [&](std::shared_ptr<Jbig2Bitmap> symbol) {
    newBytes_ += symbol->byteCount();
    if (newBytes_ > byteBudget) return false;
    all.push_back(std::move(symbol));
    return true;
  };
  // Counts new symbols so far; Huffman direct symbols count only after their class's collective
  // bitmap is cut.
  auto decoded = [&] { return static_cast<int64_t>(all.size()) - inputCount; };

  int64_t height = 0;
  // Height classes (6.5.5): a height difference, then symbols of growing
  // width differences up to an out-of-band value.
  while (decoded() < newCount) {
    int64_t dh;
    if (number(dhTable, iadh, &dh) != Result::Value) return false;
    height += dh;
    if (height <= 0 || height > INT32_MAX) return false;
    int64_t width = 0;
    std::vector<int64_t> widths;  // Huffman collective bitmaps
    int64_t totalWidth = 0;
    for (;;) {
      int64_t dw;
      const Result r = number(dwTable, iadw, &dw);
      if (r == Result::OutOfBand) break;
      if (r == Result::Failed) return false;
      // Pending Huffman widths are counted too, so a class can never add more symbols than
      // newCount declares.
      if (decoded() + static_cast<int64_t>(widths.size()) >= newCount) return false;
      width += dw;
      if (width <= 0 || width > INT32_MAX) return false;
      // Huffman direct coding only records widths here; the pixels come from the class's
      // collective bitmap after the OOB.
      if (huffman && !refineAggregate) {
        widths.push_back(width);
        totalWidth += width;
        if (totalWidth > INT32_MAX) return false;
        continue;
      }
      auto symbol = std::make_shared<Jbig2Bitmap>(width, height);
      if (!symbol->hasPixels() || symbol->byteCount() > byteBudget - newBytes_) return false;
      if (!refineAggregate) {
        Jbig2GenericRegion::decode(mq, contexts.data(), params, symbol.get());
        // Running out of data inside a symbol fails the dictionary instead of keeping a partly
        // white symbol.
        if (mq.exhausted()) return false;
        if (!addSymbol(std::move(symbol))) return false;
        continue;
      }
      // Refinement/aggregate coding (6.5.8.2).
      int64_t instances;
      // The instance count of the symbol's aggregate: 1 means a refinement of one earlier symbol,
      // and more means a text region.
      if (number(aggTable, iaai, &instances) != Result::Value || instances <= 0) return false;
      if (instances == 1) {
        int64_t id, rdx, rdy;
        if (huffman) {
          // Huffman symbol identifiers are plain codeLength-bit numbers, not Huffman codes.
          id = bits.bits(codeLength);
          if (Jbig2HuffmanTable::standard(15).decode(bits, &rdx) != Result::Value ||
              Jbig2HuffmanTable::standard(15).decode(bits, &rdy) != Result::Value)
            return false;
        } else {
          id = text->iaid.decode(mq);
          if (!text->iardx.decode(mq, &rdx) || !text->iardy.decode(mq, &rdy)) return false;
        }
        // id may name an input symbol or any new symbol decoded so far, since all holds both in
        // order.
        if (id >= static_cast<int64_t>(all.size())) return false;
        const Jbig2Bitmap& reference = *all[static_cast<size_t>(id)];
        if (huffman) {
          int64_t bmSize;
          if (Jbig2HuffmanTable::standard(1).decode(bits, &bmSize) != Result::Value || bmSize < 0) return false;
          bits.align();
          MqDecoder refineMq;
          // The refinement gets its own arithmetic decoder over bmSize bytes, cut to what remains;
          // the bit reader then skips the full bmSize.
          refineMq.start(bits.data() + bits.bytePosition(), std::min<size_t>(static_cast<size_t>(bmSize), bits.bytesLeft()));
          Jbig2RefinementRegion::decode(refineMq, text->refinement.data(), refinement, reference, rdx, rdy,
                                        symbol.get());
          bits.skipBytes(static_cast<uint64_t>(bmSize));
        } else {
          Jbig2RefinementRegion::decode(mq, text->refinement.data(), refinement, reference, rdx, rdy, symbol.get());
        }
      } else {
        // The aggregate is a text region of the given number of instances drawn from all, decoded
        // into the symbol's bitmap.
        textParams.instances = instances;
        Jbig2TextRegion::decodeInstances(textParams, all, mq, text.get(), huffman ? &bits : nullptr, symbol.get());
      }
      // A refinement or aggregate that ran out of data fails here, before the symbol is kept.
      if (huffman ? bits.failed() : mq.exhausted()) return false;
      if (!addSymbol(std::move(symbol))) return false;
    }
    if (huffman && !refineAggregate && !widths.empty()) {
      // The height class's collective bitmap (6.5.9): stored rows when its
      // size is 0, else MMR data of that size.
      int64_t bmSize;
      // bmSize 0 means the collective bitmap's rows follow uncompressed; otherwise bmSize bytes of
      // MMR data follow.
      if (bmSizeTable->decode(bits, &bmSize) != Result::Value || bmSize < 0) return false;
      bits.align();
      Jbig2Bitmap collective(totalWidth, height);
      if (!collective.hasPixels() || collective.byteCount() > byteBudget - newBytes_) return false;
      const uint8_t* start = bits.data() + bits.bytePosition();
      if (bmSize == 0) {
        const int64_t bytes = collective.byteCount();
        // All stored rows must be present; a short segment fails instead of being read past its
        // end.
        if (static_cast<int64_t>(bits.bytesLeft()) < bytes) return false;
        std::memcpy(collective.data(), start, static_cast<size_t>(bytes));
        bits.skipBytes(static_cast<uint64_t>(bytes));
      } else {
        Jbig2GenericRegion::decodeMmr(start, std::min<size_t>(static_cast<size_t>(bmSize), bits.bytesLeft()),
                                      &collective);
        // The full declared size is skipped even when the MMR data was cut short by the end of the
        // segment.
        bits.skipBytes(static_cast<uint64_t>(bmSize));
      }
      if (bits.failed()) return false;
      if (!cutCollective(collective, widths, height, &all, &newBytes_, byteBudget)) return false;
    }
    if (huffman ? bits.failed() : mq.exhausted()) return false;
  }

  // Export flags (6.5.10): alternating runs of not-exported and exported
  // symbols over the input symbols, then the new ones.
  const int64_t total = inputCount + newCount;
  // With total 5 and runs 2 then 3, symbols 0 and 1 stay unexported and symbols 2 to 4 are
  // exported; the first run is the not-exported one and may be 0.
  int64_t index = 0;
  bool exporting = false;
  while (index < total) {
    int64_t run;
    if (number(&Jbig2HuffmanTable::standard(1), iaex, &run) != Result::Value || run < 0 || run > total - index)
      return false;
    if (exporting) {
      // Exported entries share their bitmaps with all, so re-exported input symbols copy no
      // pixels.
      if (static_cast<int64_t>(exported_.size()) + run > exportedCount) return false;
      exported_.insert(exported_.end(), all.begin() + index, all.begin() + index + run);
    }
    index += run;
    exporting = !exporting;
  }
  if (contextRetained) {
    // The contexts are moved out only when retention is asked for; with Huffman coding the generic
    // contexts are empty.
    retainedGeneric_ = std::move(contexts);
    if (text) retainedRefinement_ = std::move(text->refinement);
  }
  // The final check adds the export list and any retained contexts to the new symbols' pixels.
  return keptBytes() <= byteBudget;
}
