/*
 * Parses a JPEG 2000 codestream held in memory. readSizeOnly checks SOC and SIZ and fills the
 * image, tile grid and component fields. read then runs the main-header markers through
 * readSegment into mainStyle and splits the rest into tile-parts, stored per tile as pointers into
 * the caller's buffer, so that buffer must outlive the tile-part list. readTileHeader later lays
 * one tile-part header over a copy of mainStyle through the same readSegment. COD/QCD fill only
 * components whose codingSet/quantSet flag is clear, while COC/QCC set the flag, so per-component
 * values beat the default within one header.
 */
#include "filters/jpx_codestream.h"

#include <cstdio>

#include "util/checked_math.h"
#include "util/limits.h"

namespace {

// Big-endian reads; be32 joins two 16-bit halves, so the caller must have four readable bytes at
// p.
uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

// Two-byte marker codes as they appear big-endian in the stream; markers outside readSegment's
// switch and the parse loops are passed over by length.
constexpr int kSoc = 0xFF4F, kSiz = 0xFF51, kCod = 0xFF52, kCoc = 0xFF53, kTlm = 0xFF55, kPlm = 0xFF57,
              kPlt = 0xFF58, kQcd = 0xFF5C, kQcc = 0xFF5D, kRgn = 0xFF5E, kPoc = 0xFF5F, kPpm = 0xFF60,
              kPpt = 0xFF61, kCrg = 0xFF63, kCom = 0xFF64, kSot = 0xFF90, kSod = 0xFF93, kEoc = 0xFFD9;

// Reads the coding style parameters shared by COD and COC (SPcod/SPcoc).
bool readCodingParams(const uint8_t* p, size_t n, bool precincts, JpxCodingStyle* cs) {
  // SPcod layout: levels, code-block width and height exponents, block style, transform, then one
  // precinct byte per resolution when precincts are on. The exponents are stored minus 2, so a
  // nibble of 4 gives 6 (64 samples).
  if (n < 5) return false;
  JpxCodingStyle s;
  s.levels = p[0];
  s.cbw = static_cast<uint8_t>((p[1] & 0x0F) + 2);
  s.cbh = static_cast<uint8_t>((p[2] & 0x0F) + 2);
  s.blockStyle = p[3];
  s.reversible = p[4] == 1;
  // Exponents over 10 or summing past 12 are refused, and the transform byte must be 0 (9/7) or 1
  // (5/3).
  if (s.levels > limits::kMaxJpxLevels || s.cbw > 10 || s.cbh > 10 || s.cbw + s.cbh > 12 || p[4] > 1) return false;
  for (int r = 0; r <= s.levels; ++r) {
    if (precincts) {
      // Resolution r needs byte 5 + r; with 5 levels that is 6 precinct bytes, so n must reach 11.
      // The low nibble is the width exponent, the high nibble the height.
      if (n < 5 + static_cast<size_t>(r) + 1) return false;
      s.ppx[r] = p[5 + r] & 0x0F;
      s.ppy[r] = p[5 + r] >> 4;
      // Only the lowest resolution may have 1-sample precincts.
      if (r > 0 && (s.ppx[r] == 0 || s.ppy[r] == 0)) return false;
    } else {
      // No precinct bytes: every resolution gets exponent 15, the same default the constructor
      // sets.
      s.ppx[r] = s.ppy[r] = 15;
    }
  }
  *cs = s;
  return true;
}

// The Sqcd/Sqcc byte holds the style in its low 5 bits and the guard bits in its top 3; the rest
// is one entry per sub-band.
bool readQuantParams(const uint8_t* p, size_t n, JpxQuantization* q) {
  if (n < 1) return false;
  JpxQuantization s;
  s.style = p[0] & 0x1F;
  s.guardBits = p[0] >> 5;
  ++p;
  --n;
  // Style 0 has one byte per band with the exponent in its top 5 bits; any number of bytes,
  // including none, is accepted, capped at the 97 array slots.
  if (s.style == 0) {
    s.count = static_cast<uint8_t>(n > 97 ? 97 : n);
    for (int i = 0; i < s.count; ++i) s.exponent[i] = p[i] >> 3;
  } else if (s.style == 1 || s.style == 2) {
    // Styles 1 and 2 use 16-bit entries: top 5 bits exponent, low 11 mantissa. Style 1 keeps only
    // the first entry, from which setUp derives the others; a trailing odd byte is ignored.
    size_t count = n / 2;
    if (count == 0) return false;
    if (s.style == 1) count = 1;
    s.count = static_cast<uint8_t>(count > 97 ? 97 : count);
    for (int i = 0; i < s.count; ++i) {
      uint32_t v = be16(p + 2 * i);
      s.exponent[i] = static_cast<uint8_t>(v >> 11);
      s.mantissa[i] = static_cast<uint16_t>(v & 0x7FF);
    }
  } else {
    return false;
  }
  *q = s;
  return true;
}

}  // namespace

// p starts after Lsiz, so bytes 0..1 (Rsiz) are skipped and the 36 fixed bytes end with Csiz; each
// component then adds 3 bytes.
bool JpxCodestream::readSiz(const uint8_t* p, size_t n) {
  if (n < 36) return false;
  x1 = be32(p + 2);
  y1 = be32(p + 6);
  x0 = be32(p + 10);
  y0 = be32(p + 14);
  tileW = be32(p + 18);
  tileH = be32(p + 22);
  tileX0 = be32(p + 26);
  tileY0 = be32(p + 30);
  uint32_t count = be16(p + 34);
  if (count < 1 || count > limits::kMaxJpxComponents || n < 36 + 3 * static_cast<size_t>(count)) return false;
  // The tile grid origin may not lie right of or below the image origin, and the first tile must
  // reach past it.
  if (x1 <= x0 || y1 <= y0 || tileW == 0 || tileH == 0 || tileX0 > x0 || tileY0 > y0) return false;
  if (static_cast<uint64_t>(tileX0) + tileW <= x0 || static_cast<uint64_t>(tileY0) + tileH <= y0) return false;
  // Reference-grid coordinates stay below 2^31 so that every derived
  // coordinate fits in int32.
  if (x1 > 0x7FFFFFFFu || y1 > 0x7FFFFFFFu) return false;
  // Component samples per axis are ceil(x1/dx) - ceil(x0/dx); x0 = 0, x1 = 100, dx = 2 gives 50.
  // x1 below 2^31 keeps x1 + dx - 1 inside uint32.
  components.assign(count, {});
  uint64_t samples = 0;
  for (uint32_t c = 0; c < count; ++c) {
    const uint8_t* q = p + 36 + 3 * c;
    JpxComponentInfo& ci = components[c];
    // Ssiz: bit 7 is the sign, the low 7 bits the depth minus one, so 0x07 is an unsigned 8-bit
    // component.
    ci.depth = static_cast<uint8_t>((q[0] & 0x7F) + 1);
    ci.isSigned = q[0] >> 7;
    ci.dx = q[1];
    ci.dy = q[2];
    if (ci.dx == 0 || ci.dy == 0 || ci.depth > limits::kMaxJpxDepth) return false;
    uint64_t w = (x1 + ci.dx - 1) / ci.dx - (x0 + ci.dx - 1) / ci.dx;
    uint64_t h = (y1 + ci.dy - 1) / ci.dy - (y0 + ci.dy - 1) / ci.dy;
    samples += w * h;
  }
  if (samples > static_cast<uint64_t>(limits::kMaxJpxSamples)) return false;
  // Tile counts are ceilings over the span from the tile origin, e.g. x1 = 1000, tileX0 = 0, tileW
  // = 256 gives 4 columns; the 64-bit sum cannot wrap before the division.
  tilesX = static_cast<uint32_t>((static_cast<uint64_t>(x1) - tileX0 + tileW - 1) / tileW);
  tilesY = static_cast<uint32_t>((static_cast<uint64_t>(y1) - tileY0 + tileH - 1) / tileH);
  if (static_cast<uint64_t>(tilesX) * tilesY > limits::kMaxJpxTiles) return false;
  return true;
}

// p and n cover the segment body after its length field. COD, COC, QCD and QCC change only the
// given style; RGN, POC, PPM and PPT are logged and otherwise ignored, and every other marker is
// accepted unread.
bool JpxCodestream::readSegment(int marker, const uint8_t* p, size_t n, JpxTileStyle* style) const {
  const size_t numComps = components.size();
  // Component indices in COC/QCC take one byte when there are fewer than 257 components, two
  // otherwise.
  const size_t compBytes = numComps < 257 ? 1 : 2;
  switch (marker) {
    case kCod: {
      if (n < 5) return false;
      // Scod bit 0 says precinct sizes follow, bit 1 enables SOP, bit 2 EPH; SGcod is the
      // progression, a two-byte layer count and the MCT flag, and SPcod starts at byte 5.
      int scod = p[0];
      JpxCodingStyle cs;
      if (!readCodingParams(p + 5, n - 5, scod & 1, &cs)) return false;
      // Progression orders 0..4 only; readPackets and progressPositions switch on this value.
      if (p[1] > 4) return false;
      style->progression = p[1];
      style->layers = static_cast<uint16_t>(be16(p + 2));
      style->mct = p[4] & 1;
      style->sop = scod & 2;
      style->eph = scod & 4;
      if (style->layers == 0) return false;
      for (size_t c = 0; c < numComps; ++c)
        if (!style->codingSet[c]) style->coding[c] = cs;
      return true;
    }
    case kCoc: {
      if (n < compBytes + 1) return false;
      size_t c = compBytes == 1 ? p[0] : be16(p);
      if (c >= numComps) return false;
      JpxCodingStyle cs;
      if (!readCodingParams(p + compBytes + 1, n - compBytes - 1, p[compBytes] & 1, &cs)) return false;
      style->coding[c] = cs;
      style->codingSet[c] = 1;
      return true;
    }
    case kQcd: {
      JpxQuantization q;
      if (!readQuantParams(p, n, &q)) return false;
      for (size_t c = 0; c < numComps; ++c)
        if (!style->quantSet[c]) style->quant[c] = q;
      return true;
    }
    case kQcc: {
      if (n < compBytes) return false;
      size_t c = compBytes == 1 ? p[0] : be16(p);
      if (c >= numComps) return false;
      JpxQuantization q;
      if (!readQuantParams(p + compBytes, n - compBytes, &q)) return false;
      style->quant[c] = q;
      style->quantSet[c] = 1;
      return true;
    }
    case kRgn:
      std::fputs("RGN\n", stderr);
      return true;
    case kPoc:
      std::fputs("POC\n", stderr);
      return true;
    case kPpm:
      std::fputs("PPM\n", stderr);
      return true;
    case kPpt:
      std::fputs("PPT\n", stderr);
      return true;
    default:
      return true;  // TLM, PLM, PLT, CRG, COM and unknown segments
  }
}

bool JpxCodestream::readSizeOnly(const uint8_t* data, size_t size) {
  // The codestream must open with SOC directly followed by SIZ; the length field counts itself, so
  // the SIZ body is len - 2 bytes from data + 6 and must end within size.
  if (size < 6 || be16(data) != kSoc || be16(data + 2) != kSiz) return false;
  size_t len = be16(data + 4);
  if (len < 2 || 4 + len > size) return false;
  return readSiz(data + 6, len - 2);
}

bool JpxCodestream::read(const uint8_t* data, size_t size) {
  if (!readSizeOnly(data, size)) return false;
  const size_t numComps = components.size();
  // Per-component styles are sized from SIZ before any COD/COC so readSegment can index them; all
  // set flags start clear.
  mainStyle.coding.assign(numComps, {});
  mainStyle.quant.assign(numComps, {});
  mainStyle.codingSet.assign(numComps, 0);
  mainStyle.quantSet.assign(numComps, 0);
  // A segment length counts its own two bytes, so the next marker sits at 2 (SOC) + 2 (SIZ marker)
  // + len.
  size_t pos = 4 + be16(data + 4);
  // Main header.
  for (;;) {
    if (pos + 2 > size) return false;
    int marker = static_cast<int>(be16(data + pos));
    // The main header ends at the first SOT; running out of data before one fails the whole read.
    if (marker == kSot) break;
    if (pos + 4 > size) return false;
    size_t len = be16(data + pos + 2);
    if (len < 2 || pos + 2 + len > size) return false;
    if (!readSegment(marker, data + pos + 4, len - 2, &mainStyle)) return false;
    pos += 2 + len;
  }
  // Tile-parts.
  tileParts.assign(static_cast<size_t>(tilesX) * tilesY, {});
  // The SOT body is fixed at Lsot = 10: Isot (2 bytes), Psot (4), TPsot and TNsot, 12 bytes with
  // marker and length. Any other layout, or a tile index past the grid, ends the list without
  // failing read.
  while (pos + 12 <= size && be16(data + pos) == kSot && be16(data + pos + 2) == 10) {
    uint32_t tile = be16(data + pos + 4);
    uint64_t partLength = be32(data + pos + 6);
    size_t start = pos;
    if (tile >= tileParts.size()) break;
    // Psot 0: the tile-part runs to the end of the codestream; a length
    // running past the data is cut there (truncated files).
    size_t end = partLength == 0 || start + partLength > size ? size : start + static_cast<size_t>(partLength);
    // A nonzero Psot must at least hold the 12 SOT bytes and the 2-byte SOD.
    if (partLength != 0 && partLength < 14) break;
    size_t hp = pos + 12;
    bool ok = false;
    // Tile-part header markers are only stepped over by their lengths here, up to SOD;
    // readTileHeader parses them later. A part with no SOD ends the list.
    while (hp + 2 <= end) {
      int marker = static_cast<int>(be16(data + hp));
      if (marker == kSod) {
        ok = true;
        break;
      }
      if (hp + 4 > end) break;
      size_t len = be16(data + hp + 2);
      if (len < 2 || hp + 2 + len > end) break;
      hp += 2 + len;
    }
    if (!ok) break;
    JpxTilePart part;
    part.header = data + pos + 12;
    part.headerSize = hp - (pos + 12);
    part.data = data + hp + 2;
    part.dataSize = end - (hp + 2);
    tileParts[tile].push_back(part);
    pos = end;
    // EOC right after a part ends the scan; bytes after it are not examined.
    if (pos + 2 <= size && be16(data + pos) == kEoc) break;
  }
  return true;
}

// Copies mainStyle, then clears the set flags so a tile COD or QCD overrides every component, even
// those a main-header COC or QCC set, while a tile COC/QCC still wins within the tile. Only the
// markers listed below reach readSegment; PLT, COM and others are stepped over by length.
bool JpxCodestream::readTileHeader(const JpxTilePart& part, JpxTileStyle* style) const {
  *style = mainStyle;
  style->codingSet.assign(components.size(), 0);
  style->quantSet.assign(components.size(), 0);
  size_t pos = 0;
  while (pos + 4 <= part.headerSize) {
    const uint8_t* p = part.header + pos;
    int marker = static_cast<int>(be16(p));
    size_t len = be16(p + 2);
    if (len < 2 || pos + 2 + len > part.headerSize) return false;
    if (marker == kCod || marker == kCoc || marker == kQcd || marker == kQcc || marker == kRgn || marker == kPoc ||
        marker == kPpt) {
      if (!readSegment(marker, p + 4, len - 2, style)) return false;
    }
    pos += 2 + len;
  }
  return true;
}
