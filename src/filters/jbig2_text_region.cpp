/*
 * Decodes the data of a text region segment in two stages. decode() parses the flags, any Huffman
 * table selections, the refinement AT pixels and the instance count. It then fills the region with
 * its default pixel and hands off to decodeInstances(). In Huffman mode it first reads a symbol
 * identifier code table from the bit stream; otherwise it starts the shared MQ decoder with fresh
 * contexts. decodeInstances() walks strips, building T from DT deltas and S from FS and DS deltas,
 * then reads an identifier, optionally refines the symbol, and combines it into the region at a
 * position set by the reference corner. All positions are clamped, and a running byte count bounds
 * the total work.
 */
#include "filters/jbig2_text_region.h"

#include <algorithm>

#include "filters/jbig2_bit_reader.h"
#include "filters/jbig2_huffman_table.h"
#include "filters/mq_decoder.h"
#include "util/limits.h"

namespace {

// Reference corners (REFCORNER).
enum Corner { kBottomLeft = 0, kTopLeft = 1, kBottomRight = 2, kTopRight = 3 };

using Result = Jbig2HuffmanTable::Result;

// Reads the symbol identifier code table of a Huffman text region
// (T.88 7.4.3.1.7): run-length code lengths, then the symbols' code
// lengths, then a byte boundary.
bool readSymbolIdTable(Jbig2BitReader& bits, int64_t symbolCount, Jbig2HuffmanTable* out) {
  // Each of the 35 run-length codes gets a 4-bit prefix length and no range bits, so code i
  // decodes to value i. Values 0 to 31 are literal code lengths, 32 repeats the previous length,
  // and 33 and 34 give runs of zero lengths.
  std::vector<Jbig2HuffmanTable::Line> runLines;
  for (int32_t i = 0; i < 35; ++i) runLines.push_back({static_cast<int32_t>(bits.bits(4)), 0, i});
  // A single failure check after all 35 reads is enough.
  if (bits.failed()) return false;
  const Jbig2HuffmanTable runCodes(std::move(runLines));
  std::vector<int32_t> lengths;
  lengths.reserve(static_cast<size_t>(symbolCount));
  // A run that would pass symbolCount is cut off by the bound in the push loop, so exactly
  // symbolCount lengths result.
  while (static_cast<int64_t>(lengths.size()) < symbolCount) {
    int64_t code;
    if (runCodes.decode(bits, &code) != Result::Value) return false;
    int32_t value = 0;
    int64_t repeat = 1;
    if (code < 32) {
      value = static_cast<int32_t>(code);
    } else if (code == 32) {
      // A repeat code before any length has been read has nothing to repeat, so the table is
      // refused.
      if (lengths.empty()) return false;
      value = lengths.back();
      // Two extra bits give 3 to 6 copies; for example, bits 3 gives 6.
      repeat = 3 + bits.bits(2);
    } else if (code == 33) {
      // Three extra bits give a zero run of 3 to 10.
      repeat = 3 + bits.bits(3);
    } else {
      // Seven extra bits give a zero run of 11 to 138.
      repeat = 11 + bits.bits(7);
    }
    for (int64_t i = 0; i < repeat && static_cast<int64_t>(lengths.size()) < symbolCount; ++i) lengths.push_back(value);
  }
  // The instance data that follows starts on a byte boundary.
  bits.align();
  if (bits.failed()) return false;
  std::vector<Jbig2HuffmanTable::Line> lines;
  lines.reserve(lengths.size());
  // Symbol i is the table's value i, with prefix length lengths[i].
  for (size_t i = 0; i < lengths.size(); ++i) lines.push_back({lengths[i], 0, static_cast<int64_t>(i)});
  *out = Jbig2HuffmanTable(std::move(lines));
  return true;
}

// Floor division by 2 of a possibly negative value.
inline int64_t half(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

// iaid is sized by the symbol code length, and the refinement contexts start at zero, one per
// context of the refinement template.
Jbig2TextContexts::Jbig2TextContexts(int32_t symbolCodeLength, int32_t refinementTemplate)
    : iaid(symbolCodeLength),
      refinement(static_cast<size_t>(Jbig2RefinementRegion::contextCount(refinementTemplate)), 0) {}

// Returns false only for problems in the header fields or the code table. Once instance decoding
// has begun, the result is true however decoding ends.
bool Jbig2TextRegion::decode(const uint8_t* data, size_t size, const std::vector<Jbig2Symbol>& symbols,
                             const std::vector<const Jbig2HuffmanTable*>& customTables, MqDecoder& mq,
                             Jbig2Bitmap* region) {
  // Flags (7.4.3.1.1).
  if (size < 2) return false;
  // The 16-bit flags are big-endian; bit 0 is the lowest bit of the second byte.
  const uint32_t flags = static_cast<uint32_t>(data[0]) << 8 | data[1];
  size_t pos = 2;
  Jbig2TextParams p;
  p.huffman = flags & 1;
  p.refine = (flags >> 1) & 1;
  p.logStrips = static_cast<int32_t>((flags >> 2) & 3);
  p.corner = static_cast<int32_t>((flags >> 4) & 3);
  p.transposed = (flags >> 6) & 1;
  p.op = static_cast<Jbig2Combine>((flags >> 7) & 3);
  const bool defaultBlack = (flags >> 9) & 1;
  p.dsOffset = static_cast<int32_t>((flags >> 10) & 0x1F);
  // SBDSOFFSET is a 5-bit two's complement value: 31 becomes -1 and 16 becomes -16.
  if (p.dsOffset >= 16) p.dsOffset -= 32;
  p.refinement.templateId = static_cast<int32_t>((flags >> 15) & 1);
  if (static_cast<int64_t>(symbols.size()) > limits::kMaxJbig2Symbols) return false;

  // Huffman table selections (7.4.3.1.2); custom tables are taken from
  // the referred-to ones in order.
  size_t nextCustom = 0;
  bool missing = false;
  // A selector below the list's size whose entry is positive yields that standard table; 0 entries
  // mark selectors with no standard table. Selector 3 takes the next referred-to custom table.
  // Anything else sets missing, and the region is refused. The calls below run in table order, so
  // custom tables are taken in that order.
  auto pick = [&](uint32_t sel, std::initializer_list<int> standard) -> const Jbig2HuffmanTable* {
    if (sel < standard.size() && standard.begin()[sel] > 0) return &Jbig2HuffmanTable::standard(standard.begin()[sel]);
    if (sel == 3 && nextCustom < customTables.size()) return customTables[nextCustom++];
    missing = true;
    return nullptr;
  };
  if (p.huffman) {
    // pos never exceeds size here, so the unsigned subtraction cannot wrap.
    if (size - pos < 2) return false;
    const uint32_t h = static_cast<uint32_t>(data[pos]) << 8 | data[pos + 1];
    pos += 2;
    p.fs = pick(h & 3, {6, 7, 0});
    p.ds = pick((h >> 2) & 3, {8, 9, 10});
    p.dt = pick((h >> 4) & 3, {11, 12, 13});
    p.rdw = pick((h >> 6) & 3, {14, 15, 0});
    p.rdh = pick((h >> 8) & 3, {14, 15, 0});
    p.rdx = pick((h >> 10) & 3, {14, 15, 0});
    p.rdy = pick((h >> 12) & 3, {14, 15, 0});
    p.rsize = pick((h >> 14) & 1, {1});
    if (missing) return false;
  }
  // AT pixel offsets exist only for refinement template 0, and each is a signed byte.
  if (p.refine && p.refinement.templateId == 0) {
    if (size - pos < 4) return false;
    for (int i = 0; i < 2; ++i) {
      p.refinement.at[i][0] = static_cast<int8_t>(data[pos++]);
      p.refinement.at[i][1] = static_cast<int8_t>(data[pos++]);
    }
  }
  if (size - pos < 4) return false;
  // The instance count is a big-endian 32-bit value.
  p.instances = static_cast<int64_t>(data[pos]) << 24 | data[pos + 1] << 16 | data[pos + 2] << 8 | data[pos + 3];
  pos += 4;

  // The region is filled before any coded data is read, so a stop during decoding leaves the
  // default pixel plus whatever instances were placed.
  region->fill(defaultBlack);
  const int64_t symbolCount = static_cast<int64_t>(symbols.size());
  if (p.huffman) {
    Jbig2BitReader bits(data + pos, size - pos);
    Jbig2HuffmanTable ids;
    if (!readSymbolIdTable(bits, symbolCount, &ids)) return false;
    // ids lives on this stack frame; p.symbolIds points to it only for the duration of the call
    // below.
    p.symbolIds = &ids;
    Jbig2TextContexts contexts(0, p.refinement.templateId);  // refinements are arithmetic coded
    decodeInstances(p, symbols, mq, &contexts, &bits, region);
  } else {
    // Arithmetic identifiers use a fixed bit count derived from the number of symbols.
    p.symbolCodeLength = jbig2SymbolCodeLength(symbolCount);
    Jbig2TextContexts contexts(p.symbolCodeLength, p.refinement.templateId);
    mq.start(data + pos, size - pos);
    decodeInstances(p, symbols, mq, &contexts, nullptr, region);
  }
  return true;
}

void Jbig2TextRegion::decodeInstances(const Jbig2TextParams& p, const std::vector<Jbig2Symbol>& symbols,
                                      MqDecoder& mq, Jbig2TextContexts* ax, Jbig2BitReader* bits,
                                      Jbig2Bitmap* region) {
  // logStrips 2 gives 4 strips; CURT values then range over 0 to 3.
  const int64_t strips = int64_t{1} << p.logStrips;
  // One value from a Huffman table or an arithmetic integer procedure;
  // Failed when the coded data is used up.
  auto number = [&](const Jbig2HuffmanTable* table, Jbig2IntegerDecoder Jbig2TextContexts::*procedure,
                    int64_t* v) -> Result {
    // Huffman mode needs a non-null bits reader and a table set for every field it reads.
    if (p.huffman) return table->decode(*bits, v);
    if (mq.exhausted()) return Result::Failed;
    // An integer decoder reporting false means out-of-band, which ends a strip for DS.
    return (ax->*procedure).decode(mq, v) ? Result::Value : Result::OutOfBand;
  };

  // Positions are kept in 64 bits and clamped so that hostile deltas can
  // neither overflow nor place anything (placement clips to the region).
  constexpr int64_t kFar = int64_t{1} << 40;
  auto clamp = [](int64_t v) { return v < -kFar ? -kFar : v > kFar ? kFar : v; };
  // Refined bitmaps larger than this cannot matter to the region.
  const int64_t maxRefinedBytes = std::max<int64_t>(region->byteCount(), int64_t{1} << 16);

  int64_t dt;
  if (number(p.dt, &Jbig2TextContexts::iadt, &dt) != Result::Value) return;
  // STRIPT starts at minus the initial DT times the strip count. With 4 strips and an initial DT
  // of 2 it is -8; a first strip DT of 3 then gives 4.
  int64_t stripT = clamp(-dt * strips);
  int64_t firstS = 0;
  int64_t placed = 0;
  int64_t work = 0;
  // placed counts every decoded identifier, including ones that draw nothing.
  while (placed < p.instances) {
    if (number(p.dt, &Jbig2TextContexts::iadt, &dt) != Result::Value) return;
    stripT = clamp(stripT + dt * strips);
    int64_t dfs;
    if (number(p.fs, &Jbig2TextContexts::iafs, &dfs) != Result::Value) return;
    // firstS carries over from strip to strip; each strip's first instance starts at the
    // accumulated value.
    firstS = clamp(firstS + dfs);
    int64_t s = firstS;
    // A strip ends with an out-of-band S difference, also after the last
    // instance (6.4.5 step 4c).
    for (bool first = true;; first = false) {
      if (!first) {
        int64_t ds;
        const Result r = number(p.ds, &Jbig2TextContexts::iads, &ds);
        if (r == Result::OutOfBand) break;  // end of the strip
        if (r == Result::Failed) return;
        // s still holds the far S edge of the previous symbol. For example, an edge at 19 with ds
        // 2 and dsOffset -1 gives 20.
        s = clamp(s + ds + p.dsOffset);
      }
      int64_t ct = 0;
      // With a single strip, CURT is always 0; Huffman mode reads it as logStrips raw bits.
      if (strips > 1) {
        if (p.huffman)
          ct = bits->bits(p.logStrips);
        else if (!ax->iait.decode(mq, &ct))
          return;
      }
      const int64_t t = clamp(stripT + ct);
      int64_t id;
      if (p.huffman) {
        // decode() always sets symbolIds; a null table means fixed-length codes of
        // symbolCodeLength bits.
        if (p.symbolIds) {
          if (p.symbolIds->decode(*bits, &id) != Result::Value) return;
        } else {
          id = bits->bits(p.symbolCodeLength);
        }
        // This one failure check also covers a failed CURT read earlier in the same pass.
        if (bits->failed()) return;
      } else {
        if (mq.exhausted()) return;
        id = ax->iaid.decode(mq);
      }
      // The count is taken before the identifier is checked, so an out-of-range identifier still
      // uses up an instance.
      ++placed;
      int64_t ri = 0;
      if (p.refine) {
        if (p.huffman)
          ri = bits->bit();
        else
          ax->iari.decode(mq, &ri);
      }
      // An out-of-range identifier leaves symbol null; its refinement data is still consumed so
      // the stream stays in step.
      const Jbig2Bitmap* symbol = id >= 0 && id < static_cast<int64_t>(symbols.size())
                                      ? symbols[static_cast<size_t>(id)].get()
                                      : nullptr;
      Jbig2Bitmap refined;
      if (ri) {
        // 6.4.11: the refined bitmap, coded against the symbol.
        int64_t rdw, rdh, rdx, rdy, rsize = 0;
        // All four size and offset deltas must decode, or the procedure stops.
        if (number(p.rdw, &Jbig2TextContexts::iardw, &rdw) != Result::Value ||
            number(p.rdh, &Jbig2TextContexts::iardh, &rdh) != Result::Value ||
            number(p.rdx, &Jbig2TextContexts::iardx, &rdx) != Result::Value ||
            number(p.rdy, &Jbig2TextContexts::iardy, &rdy) != Result::Value)
          return;
        if (p.huffman) {
          // rsize is the byte length of the refinement data, which starts on the next byte
          // boundary.
          if (p.rsize->decode(*bits, &rsize) != Result::Value || rsize < 0) return;
          bits->align();
        }
        if (symbol) {
          const int64_t w = symbol->width() + rdw, h = symbol->height() + rdh;
          // For a 10x12 symbol with rdw -2 and rdh 3, the refined bitmap is 8x15, costing
          // (8+7)/8*15 = 15 bytes against both limits.
          if (!Jbig2Bitmap::sizeAllowed(w, h) || (w + 7) / 8 * h > maxRefinedBytes) return;
          work += (w + 7) / 8 * h;
          if (work > limits::kMaxJbig2TextPlacementBytes) return;
          refined = Jbig2Bitmap(w, h);
          if (p.huffman) {
            MqDecoder refineMq;
            // A separate MQ decoder reads at most rsize bytes. The bit reader is then advanced by
            // rsize, however much of that data the refinement used.
            refineMq.start(bits->data() + bits->bytePosition(),
                           std::min<size_t>(static_cast<size_t>(rsize), bits->bytesLeft()));
            Jbig2RefinementRegion::decode(refineMq, ax->refinement.data(), p.refinement, *symbol,
                                          half(rdw) + rdx, half(rdh) + rdy, &refined);
          } else {
            // Arithmetic mode shares the region's MQ decoder and refinement contexts, so they stay
            // in sequence with the other integer decoders.
            Jbig2RefinementRegion::decode(mq, ax->refinement.data(), p.refinement, *symbol, half(rdw) + rdx,
                                          half(rdh) + rdy, &refined);
          }
          symbol = &refined;
        }
        if (p.huffman) bits->skipBytes(static_cast<uint64_t>(rsize));
      }
      // A skipped instance neither draws nor advances s.
      if (!symbol) continue;
      const int64_t w = symbol->width(), h = symbol->height();
      // The S extent of the symbol, before or after placing it by corner.
      const int64_t extent = p.transposed ? h : w;
      // The corner lies on the far S side: the right corners when S runs along x, and the bottom
      // corners when transposed and S runs along y. In that case s is first moved to the far edge,
      // and the symbol is placed back from it.
      const bool endsAtCorner = p.transposed ? (p.corner == kBottomLeft || p.corner == kBottomRight)
                                             : (p.corner == kTopRight || p.corner == kBottomRight);
      if (endsAtCorner) s = clamp(s + extent - 1);
      int64_t x, y;
      const bool right = p.corner == kTopRight || p.corner == kBottomRight;
      const bool bottom = p.corner == kBottomLeft || p.corner == kBottomRight;
      if (!p.transposed) {
        // A right corner makes s the last column: with w 8 and s 20 the symbol spans x 13 to 20.
        x = right ? s - w + 1 : s;
        y = bottom ? t - h + 1 : t;
      } else {
        x = right ? t - w + 1 : t;
        y = bottom ? s - h + 1 : s;
      }
      // The clipped size of the placement counts against the budget.
      const int64_t cols = std::min<int64_t>(x + w, region->width()) - std::max<int64_t>(x, 0);
      const int64_t rows = std::min<int64_t>(y + h, region->height()) - std::max<int64_t>(y, 0);
      if (cols > 0 && rows > 0) {
        // The cost estimate is (cols/8+2)*rows, so 7 columns by 5 rows counts 10.
        work += (cols / 8 + 2) * rows;
        if (work > limits::kMaxJbig2TextPlacementBytes) return;
        region->combine(*symbol, x, y, p.op);
      }
      // In either case s ends on the symbol's far S edge, and the next DS is added from there.
      if (!endsAtCorner) s = clamp(s + extent - 1);
    }
  }
}
