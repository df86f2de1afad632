/*
 * Decodes one JPEG 2000 tile of a parsed codestream. decode runs setUp, which clips the tile to
 * the image, lays out resolutions, sub-bands and step sizes per component and joins the packet
 * data of all tile-parts; then readPackets, which walks packets in the tile's progression order
 * and builds precincts and code-blocks as the first packet reaches them; then decodeBlocks and the
 * inverse wavelet. The bit reader, contribution lists and built-object counters are member state
 * shared by these steps, and decode resets them.
 */
#include "filters/jpx_tile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "util/limits.h"

namespace {

// Floor division for a positive divisor, rounding toward minus infinity: floorDiv(-3, 2) = -2, and
// ceilDiv(7, 2) = 4.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

// floorLog2(5) = 2; both 0 and 1 give 0.
int floorLog2(uint32_t v) {
  int r = 0;
  while (v >>= 1) ++r;
  return r;
}

}  // namespace

bool JpxTile::setUp(const JpxCodestream& cs, uint32_t index) {
  // p and q are the tile column and row; the tile rectangle is its grid cell clipped to the image,
  // e.g. tileX0 = 0, tileW = 256, x0 = 10 on an image at least 256 wide gives a first tile from 10
  // to 256.
  const uint32_t p = index % cs.tilesX, q = index / cs.tilesX;
  x0 = static_cast<int32_t>(std::max<int64_t>(cs.tileX0 + static_cast<int64_t>(p) * cs.tileW, cs.x0));
  y0 = static_cast<int32_t>(std::max<int64_t>(cs.tileY0 + static_cast<int64_t>(q) * cs.tileH, cs.y0));
  x1 = static_cast<int32_t>(std::min<int64_t>(cs.tileX0 + static_cast<int64_t>(p + 1) * cs.tileW, cs.x1));
  y1 = static_cast<int32_t>(std::min<int64_t>(cs.tileY0 + static_cast<int64_t>(q + 1) * cs.tileH, cs.y1));
  if (x1 <= x0 || y1 <= y0) return false;
  const auto& parts = cs.tileParts[index];
  // Only the first tile-part's header is applied to the tile's style.
  if (parts.empty() || !cs.readTileHeader(parts[0], &style)) return false;

  const size_t numComps = cs.components.size();
  comps.clear();
  comps.resize(numComps);
  for (size_t c = 0; c < numComps; ++c) {
    const JpxComponentInfo& ci = cs.components[c];
    const JpxCodingStyle& cod = style.coding[c];
    const JpxQuantization& qu = style.quant[c];
    JpxTileComponent& tc = comps[c];
    // Component bounds are the ceilings of the tile bounds divided by the sub-sampling.
    tc.x0 = static_cast<int32_t>(ceilDiv(x0, ci.dx));
    tc.y0 = static_cast<int32_t>(ceilDiv(y0, ci.dy));
    tc.x1 = static_cast<int32_t>(ceilDiv(x1, ci.dx));
    tc.y1 = static_cast<int32_t>(ceilDiv(y1, ci.dy));
    tc.levels = cod.levels;
    tc.reversible = cod.reversible;
    const int nl = cod.levels;
    for (int r = 0; r <= nl; ++r) {
      JpxResolution& res = tc.res[r];
      // Resolution r is reduced by 2^(levels - r) from the full component; r = levels is the
      // component itself.
      const int64_t scale = int64_t{1} << (nl - r);
      res.rect.x0 = static_cast<int32_t>(ceilDiv(tc.x0, scale));
      res.rect.y0 = static_cast<int32_t>(ceilDiv(tc.y0, scale));
      res.rect.x1 = static_cast<int32_t>(ceilDiv(tc.x1, scale));
      res.rect.y1 = static_cast<int32_t>(ceilDiv(tc.y1, scale));
      res.ppx = cod.ppx[r];
      res.ppy = cod.ppy[r];
      // Above r = 0 a precinct maps to half its size in each sub-band, so code-blocks are capped
      // at the precinct exponent minus one there.
      res.cbw = static_cast<uint8_t>(std::min<int>(cod.cbw, r > 0 ? res.ppx - 1 : res.ppx));
      res.cbh = static_cast<uint8_t>(std::min<int>(cod.cbh, r > 0 ? res.ppy - 1 : res.ppy));
      if (res.rect.x1 > res.rect.x0 && res.rect.y1 > res.rect.y0) {
        // Precinct indices are absolute: precinctX0 is the index of the precinct holding the first
        // column, and the count runs to the ceiling of the right edge over the precinct width.
        res.precinctX0 = res.rect.x0 >> res.ppx;
        res.precinctY0 = res.rect.y0 >> res.ppy;
        res.precinctsWide = static_cast<int32_t>(ceilDiv(res.rect.x1, int64_t{1} << res.ppx) - res.precinctX0);
        res.precinctsHigh = static_cast<int32_t>(ceilDiv(res.rect.y1, int64_t{1} << res.ppy) - res.precinctY0);
      } else {
        res.precinctsWide = res.precinctsHigh = 0;
      }
      int64_t count = static_cast<int64_t>(res.precinctsWide) * res.precinctsHigh;
      builtPrecincts_ += count;
      // The count is summed over every component and resolution of the tile and reset by decode.
      if (builtPrecincts_ > limits::kMaxJpxTilePrecincts) return false;
      res.precincts.clear();
      res.precincts.resize(static_cast<size_t>(count));
      // Sub-bands.
      res.bandCount = r == 0 ? 1 : 3;
      for (int b = 0; b < res.bandCount; ++b) {
        JpxBand& band = res.bands[b];
        band.orientation = r == 0 ? 0 : b + 1;
        // Band bounds follow T.800 B-15: ceil((tc - o * 2^(nb-1)) / 2^nb), with o = 1 in the
        // high-pass direction; nb is the band's decomposition level.
        const int nb = r == 0 ? nl : nl - r + 1;
        const int64_t xo = (band.orientation == 1 || band.orientation == 3) ? 1 : 0;
        const int64_t yo = (band.orientation == 2 || band.orientation == 3) ? 1 : 0;
        const int64_t div = int64_t{1} << nb;
        const int64_t half = nb > 0 ? int64_t{1} << (nb - 1) : 0;
        band.x0 = static_cast<int32_t>(ceilDiv(tc.x0 - xo * half, div));
        band.y0 = static_cast<int32_t>(ceilDiv(tc.y0 - yo * half, div));
        band.x1 = static_cast<int32_t>(ceilDiv(tc.x1 - xo * half, div));
        band.y1 = static_cast<int32_t>(ceilDiv(tc.y1 - yo * half, div));
        if (r > 0) {
          const JpxLevelRect& low = tc.res[r - 1].rect;
          // In the coefficient buffer a high-pass band sits after the lower resolution's width
          // (HL, HH) or height (LH, HH), the layout the inverse wavelet reads.
          band.offsetX = xo ? low.x1 - low.x0 : 0;
          band.offsetY = yo ? low.y1 - low.y0 : 0;
        }
        // Quantisation.
        int idx = r == 0 ? 0 : 3 * (r - 1) + band.orientation;
        int exponent, mantissa;
        if (qu.style == 1) {
          // Derived quantisation scales the single LL exponent by the band's level, exponent[0] -
          // levels + nb.
          exponent = qu.exponent[0] - nl + nb;
          mantissa = qu.mantissa[0];
        } else {
          // Entries are LL first, then three per resolution (r = 2, HH gives 3 + 3 = 6); an index
          // past the signalled entries reuses the last one.
          int i = qu.count == 0 ? 0 : std::min<int>(idx, qu.count - 1);
          exponent = qu.exponent[i];
          mantissa = qu.mantissa[i];
        }
        if (exponent < 0) exponent = 0;
        // Magnitude bit-planes are guard bits plus exponent minus one; decodeBlocks subtracts each
        // block's missing planes from this.
        band.magnitudeBits = qu.guardBits + exponent - 1;
        // The band's nominal gain (T.800 E.1) is carried by the 2/K scaling
        // of high-pass samples in the 9/7 synthesis, so it is left out here.
        band.step = static_cast<float>((1.0 + mantissa / 2048.0) * std::ldexp(1.0, ci.depth - exponent));
      }
    }
  }
  // Packet data of every tile-part, in order.
  size_t total = 0;
  // Tile-parts are copied end to end so packets read as one stream across part boundaries.
  for (const JpxTilePart& part : parts) total += part.dataSize;
  data_.resize(total);
  size_t at = 0;
  for (const JpxTilePart& part : parts) {
    if (part.dataSize) std::memcpy(data_.data() + at, part.data, part.dataSize);
    at += part.dataSize;
  }
  return true;
}

// Builds precinct index of a resolution on first use. The precinct is projected into each band, at
// half size above resolution 0, clipped to the band and cut on a code-block grid aligned to
// multiples of 2^cbw: a band range 64..100 with cbw 5 gives blocks 64..96 and 96..100. Bands the
// precinct misses keep no blocks and no trees.
bool JpxTile::buildPrecinct(JpxResolution& res, int64_t index) {
  auto prec = std::make_unique<JpxPrecinct>();
  const int64_t px = res.precinctX0 + index % res.precinctsWide;
  const int64_t py = res.precinctY0 + index / res.precinctsWide;
  const bool low = res.bandCount == 1;
  const int sx = low ? res.ppx : res.ppx - 1, sy = low ? res.ppy : res.ppy - 1;
  for (int b = 0; b < res.bandCount; ++b) {
    const JpxBand& band = res.bands[b];
    JpxPrecinctBand& pb = prec->bands[b];
    const int64_t rx0 = std::max<int64_t>(px << sx, band.x0), rx1 = std::min<int64_t>((px + 1) << sx, band.x1);
    const int64_t ry0 = std::max<int64_t>(py << sy, band.y0), ry1 = std::min<int64_t>((py + 1) << sy, band.y1);
    if (rx1 <= rx0 || ry1 <= ry0) continue;
    const int64_t bx0 = rx0 >> res.cbw, bx1 = ceilDiv(rx1, int64_t{1} << res.cbw);
    const int64_t by0 = ry0 >> res.cbh, by1 = ceilDiv(ry1, int64_t{1} << res.cbh);
    const int64_t count = (bx1 - bx0) * (by1 - by0);
    builtBlocks_ += count;
    // The code-block total covers the whole tile; passing the limit makes readPacket end the
    // reader.
    if (builtBlocks_ > limits::kMaxJpxTileCodeBlocks) return false;
    pb.blocksWide = static_cast<int32_t>(bx1 - bx0);
    pb.blocksHigh = static_cast<int32_t>(by1 - by0);
    pb.blocks.resize(static_cast<size_t>(count));
    for (int64_t j = 0; j < pb.blocksHigh; ++j) {
      for (int64_t i = 0; i < pb.blocksWide; ++i) {
        JpxCodeBlock& cb = pb.blocks[static_cast<size_t>(j * pb.blocksWide + i)];
        cb.x0 = static_cast<int32_t>(std::max<int64_t>((bx0 + i) << res.cbw, rx0));
        cb.x1 = static_cast<int32_t>(std::min<int64_t>((bx0 + i + 1) << res.cbw, rx1));
        cb.y0 = static_cast<int32_t>(std::max<int64_t>((by0 + j) << res.cbh, ry0));
        cb.y1 = static_cast<int32_t>(std::min<int64_t>((by0 + j + 1) << res.cbh, ry1));
      }
    }
    pb.inclusion.reset(pb.blocksWide, pb.blocksHigh);
    pb.zeroPlanes.reset(pb.blocksWide, pb.blocksHigh);
  }
  res.precincts[static_cast<size_t>(index)] = std::move(prec);
  return true;
}

// Reads one packet: its header through the bit reader, then the body bytes appended to each
// included code-block. Returns false, with the reader ended, once data runs out or a header value
// is out of range, which stops every later packet of the tile. An index outside the resolution is
// skipped as success.
bool JpxTile::readPacket(int c, int r, int64_t index, int layer) {
  if (reader_.ended()) return false;
  JpxTileComponent& tc = comps[c];
  JpxResolution& res = tc.res[r];
  if (index < 0 || index >= static_cast<int64_t>(res.precincts.size())) return true;
  if (!res.precincts[index] && !buildPrecinct(res, index)) {
    reader_.markEnded();
    return false;
  }
  JpxPrecinct& prec = *res.precincts[index];
  const uint8_t* d = data_.data();
  const size_t size = data_.size();
  // An SOP segment (0xFF91 plus 4 bytes) is skipped whenever present, whatever Scod said.
  size_t pos = reader_.position();
  // SOP marker segment.
  if (pos + 6 <= size && d[pos] == 0xFF && d[pos + 1] == 0x91) pos += 6;
  reader_.setPosition(pos);
  if (pos >= size) {
    reader_.markEnded();
    return false;
  }
  const int blockStyle = style.coding[c].blockStyle;
  contributions_.clear();
  segmentLengths_.clear();
  // A first bit of 0 is an empty packet: only the alignment and an optional EPH follow.
  if (reader_.bit()) {
    for (int b = 0; b < res.bandCount; ++b) {
      JpxPrecinctBand& pb = prec.bands[b];
      for (int32_t j = 0; j < pb.blocksHigh; ++j) {
        for (int32_t i = 0; i < pb.blocksWide; ++i) {
          JpxCodeBlock& cb = pb.blocks[static_cast<size_t>(j) * pb.blocksWide + i];
          bool included;
          bool first = !cb.included;
          // A block not yet included reads the inclusion tree with threshold layer + 1, so it
          // enters when its first layer is at most this one; later packets take a single bit.
          if (first) included = pb.inclusion.decode(reader_, i, j, layer + 1);
          else included = reader_.bit();
          if (reader_.ended()) return false;
          if (!included) continue;
          if (first) {
            // Missing bit-planes: the threshold rises until the leaf's value is found below it, so
            // that value is the plane count; values of 64 or more end the reader.
            int32_t t = 1;
            while (!pb.zeroPlanes.decode(reader_, i, j, t)) {
              if (reader_.ended() || ++t > 64) {
                reader_.markEnded();
                return false;
              }
            }
            cb.zeroBitPlanes = static_cast<uint8_t>(pb.zeroPlanes.value(i, j));
            cb.included = true;
          }
          // Number of new coding passes.
          int passes;
          // Pass counts: 0 gives 1, 10 gives 2, 11 plus 2 bits gives 3..5, then 5 more bits give
          // 6..36, and 31 in those 5 bits adds 7 more for 37..164.
          if (!reader_.bit()) passes = 1;
          else if (!reader_.bit()) passes = 2;
          else {
            uint32_t v = reader_.bits(2);
            if (v < 3) passes = 3 + static_cast<int>(v);
            else {
              v = reader_.bits(5);
              passes = v < 31 ? 6 + static_cast<int>(v) : 37 + static_cast<int>(reader_.bits(7));
            }
          }
          // Each 1 bit raises Lblock by one before the lengths are read.
          while (reader_.bit()) {
            if (++cb.lblock > 32 || reader_.ended()) {
              reader_.markEnded();
              return false;
            }
          }
          if (cb.passes + passes > limits::kMaxJpxCodingPasses) {
            reader_.markEnded();
            return false;
          }
          // One length per codeword segment the new passes touch.
          int pass = cb.passes;
          int remaining = passes;
          int added = 0;
          uint32_t total = 0;
          while (remaining > 0) {
            int capacity;
            // The first length may continue the block's unfinished last segment; later ones open
            // new segments whose capacity segmentCapacity gives from the starting pass and block
            // style.
            if (!cb.segments.empty() && cb.segments.back().passes < cb.segments.back().maxPasses && added == 0)
              capacity = cb.segments.back().maxPasses - cb.segments.back().passes;
            else
              capacity = JpxBlockDecoder::segmentCapacity(pass, blockStyle);
            int n = std::min(remaining, capacity);
            // Each length has Lblock + floor(log2 passes) bits; Lblock 3 with 5 passes reads 5
            // bits.
            int bits = cb.lblock + floorLog2(static_cast<uint32_t>(n));
            if (bits > 31) {
              reader_.markEnded();
              return false;
            }
            uint32_t len = reader_.bits(bits);
            // Lengths and pass counts are stored as pairs in header order for the body loop below.
            segmentLengths_.push_back(len);
            segmentLengths_.push_back(static_cast<uint32_t>(n));
            total += len;
            pass += n;
            remaining -= n;
            ++added;
          }
          cb.passes = static_cast<uint8_t>(pass);
          contributions_.push_back({&cb, total, added});
        }
      }
    }
  }
  if (reader_.ended()) return false;
  // align drops the rest of the byte and the stuffed byte after a final 0xFF before the body
  // position is taken.
  reader_.align();
  pos = reader_.position();
  // EPH marker.
  if (pos + 2 <= size && d[pos] == 0xFF && d[pos + 1] == 0x92) pos += 2;
  // Packet body: each contribution's bytes, segment by segment.
  size_t li = 0;
  for (const Contribution& ct : contributions_) {
    JpxCodeBlock& cb = *ct.block;
    for (int s = 0; s < ct.segmentsAdded; ++s) {
      uint32_t len = segmentLengths_[li++];
      int n = static_cast<int>(segmentLengths_[li++]);
      size_t avail = pos < size ? size - pos : 0;
      uint32_t got = static_cast<uint32_t>(std::min<size_t>(len, avail));
      if (got) cb.data.insert(cb.data.end(), d + pos, d + pos + got);
      pos += got;
      // Only the first segment of a contribution can extend the last stored segment, matching the
      // capacity choice in the header loop.
      bool continues = s == 0 && !cb.segments.empty() && cb.segments.back().passes < cb.segments.back().maxPasses;
      if (continues) {
        cb.segments.back().length += got;
        cb.segments.back().passes = static_cast<uint8_t>(cb.segments.back().passes + n);
      } else {
        int startPass = 0;
        for (const JpxSegment& sg : cb.segments) startPass += sg.passes;
        JpxSegment seg;
        seg.length = got;
        seg.passes = static_cast<uint8_t>(n);
        seg.maxPasses = static_cast<uint8_t>(JpxBlockDecoder::segmentCapacity(startPass, blockStyle));
        cb.segments.push_back(seg);
      }
      // A body cut short keeps the bytes that were there, then ends the reader so no further
      // packets are read.
      if (got < len) {
        reader_.setPosition(size);
        reader_.markEnded();
        return false;
      }
    }
  }
  reader_.setPosition(pos);
  return true;
}

// Handles the position-driven orders: 2 RPCL, 3 PCRL and any other value CPRL. Each precinct
// reached has all its layers read at once, since layers come last in these orders.
void JpxTile::progressPositions(int order) {
  // T.800 B.12.1.3 to B.12.1.5: walk the tile on the reference grid in
  // steps of the smallest precinct, visiting each precinct at its corner.
  const int numComps = static_cast<int>(comps.size());
  int maxLevels = 0;
  for (const JpxTileComponent& tc : comps) maxLevels = std::max(maxLevels, tc.levels);
  int64_t steps = 0;
  auto visit = [&](int c, int r, int64_t x, int64_t y) -> bool {
    // Whether (x, y) starts a precinct of resolution r of component c; if
    // so, its packets for every layer are read.
    JpxTileComponent& tc = comps[c];
    if (++steps > limits::kMaxJpxPositionSteps) return false;
    if (r > tc.levels) return true;
    JpxResolution& res = tc.res[r];
    if (res.precinctsWide == 0 || res.precinctsHigh == 0) return true;
    const JpxComponentInfo& ci = cs_->components[c];
    const int rr = tc.levels - r;
    // xdiv is the precinct width mapped onto the reference grid, dx << (ppx + levels - r).
    const int64_t xdiv = static_cast<int64_t>(ci.dx) << (res.ppx + rr);
    const int64_t ydiv = static_cast<int64_t>(ci.dy) << (res.ppy + rr);
    // A position starts a precinct when it is a multiple of that width, or when it is the tile
    // edge and the resolution's origin is not aligned to a precinct (T.800 B.12.1.3).
    bool atY = y % ydiv == 0 || (y == y0 && ((static_cast<int64_t>(res.rect.y0) << rr) % (int64_t{1} << (res.ppy + rr))) != 0);
    bool atX = x % xdiv == 0 || (x == x0 && ((static_cast<int64_t>(res.rect.x0) << rr) % (int64_t{1} << (res.ppx + rr))) != 0);
    if (!atX || !atY) return true;
    // Precinct column: ceil(x over the grid scale) >> ppx, relative to the resolution's first
    // precinct.
    int64_t px = (ceilDiv(x, static_cast<int64_t>(ci.dx) << rr) >> res.ppx) - res.precinctX0;
    int64_t py = (ceilDiv(y, static_cast<int64_t>(ci.dy) << rr) >> res.ppy) - res.precinctY0;
    if (px < 0 || py < 0 || px >= res.precinctsWide || py >= res.precinctsHigh) return true;
    for (int l = 0; l < style.layers; ++l)
      if (!readPacket(c, r, py * res.precinctsWide + px, l)) return false;
    return true;
  };
  // Finds the smallest precinct size on the reference grid over the given components and
  // resolutions; 2^40 means none has precincts, and callers skip or stop on it.
  auto stepFor = [&](int cFrom, int cTo, int rFrom, int rTo, int64_t* sx, int64_t* sy) {
    *sx = *sy = int64_t{1} << 40;
    for (int c = cFrom; c < cTo; ++c) {
      const JpxTileComponent& tc = comps[c];
      for (int r = rFrom; r <= std::min(rTo, tc.levels); ++r) {
        const JpxResolution& res = tc.res[r];
        if (res.precinctsWide == 0 || res.precinctsHigh == 0) continue;
        *sx = std::min(*sx, static_cast<int64_t>(cs_->components[c].dx) << (res.ppx + tc.levels - r));
        *sy = std::min(*sy, static_cast<int64_t>(cs_->components[c].dy) << (res.ppy + tc.levels - r));
      }
    }
  };
  // Walks y, x from the tile corner; each step's position is the next
  // multiple of the step (the first one is the corner itself).
  auto walk = [&](int64_t sx, int64_t sy, auto&& body) -> bool {
    // From y0 = 10 with sy = 32 the rows are 10, 32, 64 and so on.
    for (int64_t y = y0; y < y1; y = (y / sy + 1) * sy) {
      for (int64_t x = x0; x < x1; x = (x / sx + 1) * sx) {
        // Steps are counted both here and in visit against the same limit.
        if (++steps > limits::kMaxJpxPositionSteps || reader_.ended()) return false;
        if (!body(x, y)) return false;
      }
    }
    return true;
  };
  int64_t sx, sy;
  if (order == 2) {  // RPCL
    for (int r = 0; r <= maxLevels; ++r) {
      stepFor(0, numComps, r, r, &sx, &sy);
      if (sx >= (int64_t{1} << 40)) continue;
      if (!walk(sx, sy, [&](int64_t x, int64_t y) {
            for (int c = 0; c < numComps; ++c)
              if (!visit(c, r, x, y)) return false;
            return true;
          }))
        return;
    }
  } else if (order == 3) {  // PCRL
    stepFor(0, numComps, 0, maxLevels, &sx, &sy);
    if (sx >= (int64_t{1} << 40)) return;
    walk(sx, sy, [&](int64_t x, int64_t y) {
      for (int c = 0; c < numComps; ++c)
        for (int r = 0; r <= comps[c].levels; ++r)
          if (!visit(c, r, x, y)) return false;
      return true;
    });
  } else {  // CPRL
    for (int c = 0; c < numComps; ++c) {
      stepFor(c, c + 1, 0, comps[c].levels, &sx, &sy);
      if (sx >= (int64_t{1} << 40)) continue;
      if (!walk(sx, sy, [&](int64_t x, int64_t y) {
            for (int r = 0; r <= comps[c].levels; ++r)
              if (!visit(c, r, x, y)) return false;
            return true;
          }))
        return;
    }
  }
}

// Orders 0 (LRCP) and 1 (RLCP) iterate precinct indices directly; a resolution above a component's
// level count has 0 precincts. The first readPacket failure ends the tile.
void JpxTile::readPackets() {
  reader_ = JpxBitReader();
  reader_.start(data_.data(), data_.size(), 0);
  const int numComps = static_cast<int>(comps.size());
  int maxLevels = 0;
  for (const JpxTileComponent& tc : comps) maxLevels = std::max(maxLevels, tc.levels);
  auto precinctCount = [&](int c, int r) -> int64_t {
    if (r > comps[c].levels) return 0;
    return static_cast<int64_t>(comps[c].res[r].precinctsWide) * comps[c].res[r].precinctsHigh;
  };
  switch (style.progression) {
    case 0:  // LRCP
      for (int l = 0; l < style.layers; ++l)
        for (int r = 0; r <= maxLevels; ++r)
          for (int c = 0; c < numComps; ++c)
            for (int64_t p = 0; p < precinctCount(c, r); ++p)
              if (!readPacket(c, r, p, l)) return;
      break;
    case 1:  // RLCP
      for (int r = 0; r <= maxLevels; ++r)
        for (int l = 0; l < style.layers; ++l)
          for (int c = 0; c < numComps; ++c)
            for (int64_t p = 0; p < precinctCount(c, r); ++p)
              if (!readPacket(c, r, p, l)) return;
      break;
    default:
      progressPositions(style.progression);
      break;
  }
}

// Each component's coefficients go into one w x h buffer, integers for 5/3 and floats for 9/7;
// every code-block with data is decoded and copied to its band's offset inside it.
void JpxTile::decodeBlocks(JpxBlockDecoder& blockDecoder) {
  for (JpxTileComponent& tc : comps) {
    const int32_t w = tc.width(), h = tc.height();
    if (w <= 0 || h <= 0) continue;
    const size_t n = static_cast<size_t>(w) * h;
    if (tc.reversible) tc.ints.assign(n, 0);
    else tc.floats.assign(n, 0.0f);
    for (int r = 0; r <= tc.levels; ++r) {
      JpxResolution& res = tc.res[r];
      for (auto& precPtr : res.precincts) {
        if (!precPtr) continue;
        for (int b = 0; b < res.bandCount; ++b) {
          const JpxBand& band = res.bands[b];
          for (JpxCodeBlock& cb : precPtr->bands[b].blocks) {
            if (cb.segments.empty()) continue;
            const int32_t cw = cb.x1 - cb.x0, ch = cb.y1 - cb.y0;
            // Bit-planes passed are the band's magnitude bits minus the block's missing planes;
            // the style index is the component's position in comps.
            blockDecoder.decode(cb.data.data(), cb.segments.data(), static_cast<int>(cb.segments.size()), cw, ch,
                                band.orientation, style.coding[&tc - comps.data()].blockStyle,
                                band.magnitudeBits - cb.zeroBitPlanes);
            const int32_t* src = blockDecoder.coefficients();
            const size_t ox = static_cast<size_t>(band.offsetX + cb.x0 - band.x0);
            const size_t oy = static_cast<size_t>(band.offsetY + cb.y0 - band.y0);
            // Reversible values are halved with truncation toward zero; irreversible ones are
            // scaled by half the step.
            if (tc.reversible) {
              for (int32_t y = 0; y < ch; ++y) {
                int32_t* dst = tc.ints.data() + (oy + y) * w + ox;
                const int32_t* s = src + static_cast<size_t>(y) * cw;
                for (int32_t x = 0; x < cw; ++x) dst[x] = s[x] / 2;
              }
            } else {
              const float scale = band.step * 0.5f;
              for (int32_t y = 0; y < ch; ++y) {
                float* dst = tc.floats.data() + (oy + y) * w + ox;
                const int32_t* s = src + static_cast<size_t>(y) * cw;
                for (int32_t x = 0; x < cw; ++x) dst[x] = static_cast<float>(s[x]) * scale;
              }
            }
          }
        }
      }
    }
  }
}

// Runs setUp, packet reading, freeing the joined packet data, block decoding, then the inverse
// wavelet per component over its resolution rectangles, after which precincts are dropped. On
// setUp failure comps is emptied.
bool JpxTile::decode(const JpxCodestream& cs, uint32_t index, JpxBlockDecoder& blockDecoder, JpxWavelet& wavelet) {
  cs_ = &cs;
  builtBlocks_ = builtPrecincts_ = 0;
  if (!setUp(cs, index)) {
    comps.clear();
    return false;
  }
  readPackets();
  data_.clear();
  data_.shrink_to_fit();
  decodeBlocks(blockDecoder);
  for (JpxTileComponent& tc : comps) {
    if (tc.width() <= 0 || tc.height() <= 0) continue;
    JpxLevelRect levels[33];
    for (int r = 0; r <= tc.levels; ++r) levels[r] = tc.res[r].rect;
    if (tc.reversible) wavelet.inverse53(tc.ints.data(), tc.width(), levels, tc.levels);
    else wavelet.inverse97(tc.floats.data(), tc.width(), levels, tc.levels);
    for (int r = 0; r <= tc.levels; ++r) tc.res[r].precincts.clear();
  }
  return true;
}
