// Test data for the JBIG2 decoder: the MQ arithmetic encoder of ITU-T T.88
// Annex E.2, a generic region encoder (T.88 6.2.5, written pixel by pixel
// from the template pictures, independently of the decoder's running
// windows) and builders for segments and whole segment streams.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace jbig2test {

// A bilevel image, one byte per pixel: 1 = black.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> px;
  int at(int32_t x, int32_t y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : px[static_cast<size_t>(y) * width + x];
  }
};

class MqEncoder {
public:
  MqEncoder() { out_.push_back(0); }  // the byte before the first (BPST - 1)

  void encode(int d, uint8_t* cx) {
    const Qe& q = table()[*cx >> 1];
    int mps = *cx & 1;
    if (d == mps) {
      a_ -= q.qe;
      if ((a_ & 0x8000) == 0) {
        if (a_ < q.qe)
          a_ = q.qe;
        else
          c_ += q.qe;
        *cx = static_cast<uint8_t>(q.nmps << 1 | mps);
        renorm();
      } else {
        c_ += q.qe;
      }
    } else {
      a_ -= q.qe;
      if (a_ < q.qe)
        c_ += q.qe;
      else
        a_ = q.qe;
      if (q.sw) mps = 1 - mps;
      *cx = static_cast<uint8_t>(q.nlps << 1 | mps);
      renorm();
    }
  }

  // FLUSH, then the 0xFF 0xAC end marker.
  std::string finish() {
    const uint32_t temp = c_ + a_;
    c_ |= 0xFFFF;
    if (c_ >= temp) c_ -= 0x8000;
    c_ <<= ct_;
    byteOut();
    c_ <<= ct_;
    byteOut();
    if (out_.back() != 0xFF) out_.push_back(0xFF);
    out_.push_back(0xAC);
    return std::string(out_.begin() + 1, out_.end());
  }

private:
  struct Qe {
    uint16_t qe;
    uint8_t nmps, nlps, sw;
  };
  static const Qe* table() {
    static const Qe kQe[47] = {
        {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
        {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
        {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
        {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
        {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
        {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
        {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
        {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
        {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
        {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
    };
    return kQe;
  }
  void renorm() {
    do {
      a_ <<= 1;
      c_ <<= 1;
      if (--ct_ == 0) byteOut();
    } while ((a_ & 0x8000) == 0);
  }
  void byteOut() {
    if (out_.back() == 0xFF) {
      out_.push_back(static_cast<uint8_t>(c_ >> 20));
      c_ &= 0xFFFFF;
      ct_ = 7;
    } else if (c_ < 0x8000000) {
      out_.push_back(static_cast<uint8_t>(c_ >> 19));
      c_ &= 0x7FFFF;
      ct_ = 8;
    } else {
      ++out_.back();
      if (out_.back() == 0xFF) {
        c_ &= 0x7FFFFFF;
        out_.push_back(static_cast<uint8_t>(c_ >> 20));
        c_ &= 0xFFFFF;
        ct_ = 7;
      } else {
        out_.push_back(static_cast<uint8_t>(c_ >> 19));
        c_ &= 0x7FFFF;
        ct_ = 8;
      }
    }
  }

  std::vector<uint8_t> out_;
  uint32_t a_ = 0x8000;
  uint32_t c_ = 0;
  int ct_ = 12;
};

struct GenericOptions {
  int templateId = 0;
  bool typicalPrediction = false;
  int at[4][2] = {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}};  // the nominal positions of template 0
};

// The nominal adaptive pixel of templates 1-3.
inline GenericOptions nominal(int templateId, bool tpgdon) {
  GenericOptions o;
  o.templateId = templateId;
  o.typicalPrediction = tpgdon;
  if (templateId == 1) o.at[0][0] = 3;
  if (templateId >= 2) o.at[0][0] = 2;
  return o;
}

inline uint32_t genericContext(const Image& im, const GenericOptions& o, int32_t x, int32_t y) {
  auto p = [&](int dx, int dy) { return static_cast<uint32_t>(im.at(x + dx, y + dy)); };
  auto a = [&](int i) { return p(o.at[i][0], o.at[i][1]); };
  switch (o.templateId) {
    case 0:
      return p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(-4, 0) << 3 | a(0) << 4 | p(2, -1) << 5 | p(1, -1) << 6 |
             p(0, -1) << 7 | p(-1, -1) << 8 | p(-2, -1) << 9 | a(1) << 10 | a(2) << 11 | p(1, -2) << 12 |
             p(0, -2) << 13 | p(-1, -2) << 14 | a(3) << 15;
    case 1:
      return p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | a(0) << 3 | p(2, -1) << 4 | p(1, -1) << 5 | p(0, -1) << 6 |
             p(-1, -1) << 7 | p(-2, -1) << 8 | p(2, -2) << 9 | p(1, -2) << 10 | p(0, -2) << 11 | p(-1, -2) << 12;
    case 2:
      return p(-1, 0) | p(-2, 0) << 1 | a(0) << 2 | p(1, -1) << 3 | p(0, -1) << 4 | p(-1, -1) << 5 | p(-2, -1) << 6 |
             p(1, -2) << 7 | p(0, -2) << 8 | p(-1, -2) << 9;
    default:
      return p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(-4, 0) << 3 | a(0) << 4 | p(1, -1) << 5 | p(0, -1) << 6 |
             p(-1, -1) << 7 | p(-2, -1) << 8 | p(-3, -1) << 9;
  }
}

inline void put32(std::string* s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s->push_back(static_cast<char>(v >> (8 * i)));
}

// Generic region coding (T.88 6.2.5.7 in reverse) into a running encoder
// with contexts cx (2^16 of them).
inline void encodeGenericInto(MqEncoder& mq, std::vector<uint8_t>& cx, const Image& im, const GenericOptions& o,
                              const Image* skip = nullptr) {
  static const uint32_t kLtp[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
  int ltp = 0;
  for (int32_t y = 0; y < im.height; ++y) {
    if (o.typicalPrediction) {
      bool same = true;
      for (int32_t x = 0; x < im.width && same; ++x) same = im.at(x, y) == im.at(x, y - 1);
      mq.encode(same != static_cast<bool>(ltp), &cx[kLtp[o.templateId]]);
      ltp = same;
      if (same) continue;
    }
    for (int32_t x = 0; x < im.width; ++x)
      if (!skip || !skip->at(x, y)) mq.encode(im.at(x, y), &cx[genericContext(im, o, x, y)]);
  }
}

// Arithmetic-coded generic region data.
inline std::string encodeGeneric(const Image& im, const GenericOptions& o) {
  std::vector<uint8_t> cx(1 << 16, 0);
  MqEncoder mq;
  encodeGenericInto(mq, cx, im, o);
  return mq.finish();
}

// One integer coding procedure (T.88 A.2 in reverse) with its contexts.
class IntEncoder {
public:
  void encode(MqEncoder& mq, int64_t v) { write(mq, v < 0, v < 0 ? -v : v); }
  void oob(MqEncoder& mq) { write(mq, true, 0); }

private:
  void write(MqEncoder& mq, bool negative, int64_t magnitude) {
    prev_ = 1;
    bit(mq, negative);
    static const struct { int prefix, bits; int64_t offset; } kRanges[] = {
        {0, 2, 0}, {1, 4, 4}, {2, 6, 20}, {3, 8, 84}, {4, 12, 340}, {5, 32, 4436}};
    for (const auto& r : kRanges) {
      const bool lastRange = r.prefix == 5;
      if (!lastRange && magnitude >= r.offset + (int64_t{1} << r.bits)) continue;
      for (int i = 0; i < r.prefix; ++i) bit(mq, 1);
      if (!lastRange) bit(mq, 0);
      for (int i = r.bits - 1; i >= 0; --i) bit(mq, static_cast<int>(((magnitude - r.offset) >> i) & 1));
      return;
    }
  }
  void bit(MqEncoder& mq, int d) {
    mq.encode(d, &cx_[prev_]);
    prev_ = prev_ < 256 ? (prev_ << 1 | static_cast<uint32_t>(d)) : (((prev_ << 1 | static_cast<uint32_t>(d)) & 511) | 256);
  }
  uint8_t cx_[512] = {};
  uint32_t prev_ = 1;
};

// A symbol identifier (IAID, A.3 in reverse) of codeLength bits.
inline void encodeSymbolId(MqEncoder& mq, std::vector<uint8_t>& cx, int codeLength, uint32_t id) {
  uint32_t prev = 1;
  for (int i = codeLength - 1; i >= 0; --i) {
    const int d = static_cast<int>((id >> i) & 1);
    mq.encode(d, &cx[prev]);
    prev = prev << 1 | static_cast<uint32_t>(d);
  }
}

inline int symbolCodeLength(size_t count) {
  int n = 0;
  while ((size_t{1} << n) < count) ++n;
  return n;
}

// Symbol dictionary data (arithmetic, direct coding): symbols in height
// classes of equal height (consecutive in the list), then export runs
// over the input symbols and the new ones (starting with a not-exported
// run). With contexts, the generic contexts start from and are left in
// *contexts, and the bitmap-context used/retained flags are set.
inline std::string symbolDictionary(const std::vector<Image>& symbols, const std::vector<int64_t>& exportRuns,
                                    uint32_t exportedCount, const GenericOptions& o,
                                    std::vector<uint8_t>* contexts = nullptr) {
  std::string d;
  d.push_back(static_cast<char>(o.templateId << 2 | (contexts ? 3 : 0)));  // SDTEMPLATE bits 10-11, context bits 8-9
  d.push_back(0);
  for (int i = 0; i < (o.templateId == 0 ? 4 : 1); ++i) {
    d.push_back(static_cast<char>(o.at[i][0]));
    d.push_back(static_cast<char>(o.at[i][1]));
  }
  put32(&d, exportedCount);
  put32(&d, static_cast<uint32_t>(symbols.size()));
  MqEncoder mq;
  std::vector<uint8_t> fresh(1 << 16, 0);
  std::vector<uint8_t>& cx = contexts ? *contexts : fresh;
  IntEncoder iadh, iadw, iaex;
  int32_t height = 0;
  for (size_t i = 0; i < symbols.size();) {
    iadh.encode(mq, symbols[i].height - height);
    height = symbols[i].height;
    int32_t width = 0;
    for (; i < symbols.size() && symbols[i].height == height; ++i) {
      iadw.encode(mq, symbols[i].width - width);
      width = symbols[i].width;
      GenericOptions g = o;
      g.typicalPrediction = false;
      encodeGenericInto(mq, cx, symbols[i], g);
    }
    iadw.oob(mq);
  }
  for (int64_t run : exportRuns) iaex.encode(mq, run);
  return d + mq.finish();
}

// One symbol instance of a text region: the symbol and its top left
// corner in the region.
struct Instance {
  uint32_t id;
  int32_t x, y;
};

struct TextOptions {
  int corner = 1;  // REFCORNER: 0 bottom left, 1 top left, 2 bottom right, 3 top right
  bool transposed = false;
  int logStrips = 0;
  int dsOffset = 0;  // -16..15
  int op = 0;        // SBCOMBOP
  bool defaultBlack = false;
};

// Immediate text region data (arithmetic, no refinement). Instances of
// one strip must be consecutive; sizes gives each symbol's (width, height).
inline std::string textRegion(int32_t width, int32_t height, uint32_t x, uint32_t y, int regionOp,
                              std::vector<Instance> instances,
                              const std::vector<std::pair<int32_t, int32_t>>& sizes, const TextOptions& t) {
  std::string d;
  put32(&d, static_cast<uint32_t>(width));
  put32(&d, static_cast<uint32_t>(height));
  put32(&d, x);
  put32(&d, y);
  d.push_back(static_cast<char>(regionOp));
  const uint32_t flags = static_cast<uint32_t>(t.logStrips) << 2 | static_cast<uint32_t>(t.corner) << 4 |
                         (t.transposed ? 1u << 6 : 0u) | static_cast<uint32_t>(t.op) << 7 |
                         (t.defaultBlack ? 1u << 9 : 0u) | (static_cast<uint32_t>(t.dsOffset) & 0x1F) << 10;
  d.push_back(static_cast<char>(flags >> 8));
  d.push_back(static_cast<char>(flags & 0xFF));
  put32(&d, static_cast<uint32_t>(instances.size()));
  MqEncoder mq;
  IntEncoder iadt, iafs, iads, iait;
  const int codeLength = symbolCodeLength(sizes.size());
  std::vector<uint8_t> idCx(size_t{1} << codeLength, 0);
  const int strips = 1 << t.logStrips;
  const bool right = t.corner == 2 || t.corner == 3, bottom = t.corner == 0 || t.corner == 2;
  auto coords = [&](const Instance& in) {
    const auto [w, h] = sizes[in.id];
    // T: the reference corner's coordinate across the strips; S: the near
    // edge along them.
    const int64_t tc = t.transposed ? (right ? in.x + w - 1 : in.x) : (bottom ? in.y + h - 1 : in.y);
    const int64_t sc = t.transposed ? in.y : in.x;
    const int64_t strip = (tc >= 0 ? tc / strips : (tc - strips + 1) / strips) * strips;
    return std::tuple<int64_t, int64_t, int64_t>(strip, sc, tc);
  };
  std::stable_sort(instances.begin(), instances.end(), [&](const Instance& a, const Instance& b) {
    const auto [sa, ca, ta] = coords(a);
    const auto [sb, cb, tb] = coords(b);
    return sa != sb ? sa < sb : ca < cb;
  });
  iadt.encode(mq, 0);  // STRIPT starts at 0
  int64_t stripT = 0, firstS = 0, curS = 0;
  for (size_t i = 0; i < instances.size(); ++i) {
    const Instance& in = instances[i];
    const auto [w, h] = sizes[in.id];
    const auto [strip, sCoord, tCoord] = coords(in);
    const bool firstInStrip = i == 0 || strip != stripT;
    if (firstInStrip) {
      if (i > 0) iads.oob(mq);
      iadt.encode(mq, (strip - stripT) / strips);
      stripT = strip;
      iafs.encode(mq, sCoord - firstS);
      firstS = sCoord;
    } else {
      iads.encode(mq, sCoord - curS - t.dsOffset);
    }
    if (strips > 1) iait.encode(mq, tCoord - stripT);
    encodeSymbolId(mq, idCx, codeLength, in.id);
    curS = sCoord + (t.transposed ? h : w) - 1;
  }
  if (!instances.empty()) iads.oob(mq);
  return d + mq.finish();
}

// A segment with a short-form header referring to up to four segments.
inline std::string segmentReferring(uint32_t number, uint32_t type, const std::vector<uint32_t>& refs,
                                    const std::string& data) {
  std::string s;
  put32(&s, number);
  s.push_back(static_cast<char>(type));
  s.push_back(static_cast<char>(refs.size() << 5));
  for (uint32_t r : refs) {
    if (number <= 256) s.push_back(static_cast<char>(r));
    else put32(&s, r);  // (numbers above 65536 only)
  }
  s.push_back(1);
  put32(&s, static_cast<uint32_t>(data.size()));
  return s + data;
}

// A segment with a short-form header: no referred-to segments, a 1-byte
// page association.
inline std::string segment(uint32_t number, uint32_t type, const std::string& data) {
  std::string s;
  put32(&s, number);
  s.push_back(static_cast<char>(type));
  s.push_back(0);  // no referred-to segments, no retention bits
  s.push_back(1);  // page 1
  put32(&s, static_cast<uint32_t>(data.size()));
  return s + data;
}

inline std::string pageInformation(uint32_t width, uint32_t height, bool defaultBlack, uint16_t striping = 0) {
  std::string d;
  put32(&d, width);
  put32(&d, height);
  put32(&d, 0);
  put32(&d, 0);
  d.push_back(static_cast<char>(defaultBlack ? 4 : 0));
  d.push_back(static_cast<char>(striping >> 8));
  d.push_back(static_cast<char>(striping & 0xFF));
  return d;
}

// Immediate generic region data: region information, flags, adaptive
// pixels, then the coded bitmap (arithmetic, or MMR data given as is).
inline std::string genericRegion(const Image& im, uint32_t x, uint32_t y, int op, const GenericOptions& o,
                                 const std::string* mmrData = nullptr) {
  std::string d;
  put32(&d, static_cast<uint32_t>(im.width));
  put32(&d, static_cast<uint32_t>(im.height));
  put32(&d, x);
  put32(&d, y);
  d.push_back(static_cast<char>(op));
  if (mmrData) {
    d.push_back(1);
    return d + *mmrData;
  }
  d.push_back(static_cast<char>(o.templateId << 1 | (o.typicalPrediction ? 8 : 0)));
  for (int i = 0; i < (o.templateId == 0 ? 4 : 1); ++i) {
    d.push_back(static_cast<char>(o.at[i][0]));
    d.push_back(static_cast<char>(o.at[i][1]));
  }
  return d + encodeGeneric(im, o);
}

// Rows of text-like marks and runs, with repeated rows for typical
// prediction.
inline Image sampleImage(int32_t width, int32_t height, uint32_t seed) {
  Image im{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  uint32_t s = seed * 2654435761u + 1;
  auto rnd = [&s] { return s = s * 1103515245u + 12345u, s >> 8; };
  for (int32_t y = 0; y < height; ++y) {
    if (y > 0 && rnd() % 4 == 0) {
      for (int32_t x = 0; x < width; ++x) im.px[static_cast<size_t>(y) * width + x] = im.at(x, y - 1);
      continue;
    }
    for (int32_t x = 0; x < width;) {
      int32_t len = 1 + static_cast<int32_t>(rnd() % (rnd() % 3 == 0 ? 40 : 6));
      uint8_t c = static_cast<uint8_t>(rnd() % 3 == 0);
      for (int32_t i = x; i < width && i < x + len; ++i) im.px[static_cast<size_t>(y) * width + i] = c;
      x += len;
    }
  }
  return im;
}


// ---- refinement coding (T.88 6.3.5 in reverse) ----

struct RefinementOptions {
  int templateId = 0;
  bool typicalPrediction = false;                 // TPGRON
  int at[2][2] = {{-1, -1}, {-1, -1}};            // template 0: in the image, in the reference
};

// The context of pixel (x, y) of im refined from ref, where im's (x, y)
// lies over ref's (x - dx, y - dy); pixels numbered as in the template
// pictures.
inline uint32_t refinementContext(const Image& im, const Image& ref, const RefinementOptions& o, int32_t x,
                                  int32_t y, int32_t dx, int32_t dy) {
  auto c = [&](int ox, int oy) { return static_cast<uint32_t>(im.at(x + ox, y + oy)); };
  auto r = [&](int ox, int oy) { return static_cast<uint32_t>(ref.at(x - dx + ox, y - dy + oy)); };
  if (o.templateId == 0)
    return c(-1, 0) | c(1, -1) << 1 | c(0, -1) << 2 | c(o.at[0][0], o.at[0][1]) << 3 | r(1, 1) << 4 | r(0, 1) << 5 |
           r(-1, 1) << 6 | r(1, 0) << 7 | r(0, 0) << 8 | r(-1, 0) << 9 | r(1, -1) << 10 | r(0, -1) << 11 |
           r(o.at[1][0], o.at[1][1]) << 12;
  return c(-1, 0) | c(1, -1) << 1 | c(0, -1) << 2 | c(-1, -1) << 3 | r(1, 1) << 4 | r(0, 1) << 5 | r(1, 0) << 6 |
         r(0, 0) << 7 | r(-1, 0) << 8 | r(0, -1) << 9;
}

// Refinement coding into a running encoder with contexts cx (2^13).
inline void encodeRefinementInto(MqEncoder& mq, std::vector<uint8_t>& cx, const Image& im, const Image& ref,
                                 int32_t dx, int32_t dy, const RefinementOptions& o) {
  // The reference's 3x3 neighbourhood value, or -1 when mixed.
  auto uniform = [&](int32_t x, int32_t y) {
    const int v = ref.at(x - dx, y - dy);
    for (int oy = -1; oy <= 1; ++oy)
      for (int ox = -1; ox <= 1; ++ox)
        if (ref.at(x - dx + ox, y - dy + oy) != v) return -1;
    return v;
  };
  int ltp = 0;
  for (int32_t y = 0; y < im.height; ++y) {
    if (o.typicalPrediction) {
      bool typical = true;
      for (int32_t x = 0; x < im.width && typical; ++x) {
        const int u = uniform(x, y);
        typical = u < 0 || u == im.at(x, y);
      }
      mq.encode(typical != static_cast<bool>(ltp), &cx[o.templateId == 0 ? 0x100 : 0x040]);
      ltp = typical;
    }
    for (int32_t x = 0; x < im.width; ++x)
      if (!ltp || uniform(x, y) < 0) mq.encode(im.at(x, y), &cx[refinementContext(im, ref, o, x, y, dx, dy)]);
  }
}

// Refinement region data (7.4.7): region information, flags, adaptive
// pixels, the coded image (refined from ref at dx = dy = 0).
inline std::string refinementRegion(const Image& im, const Image& ref, uint32_t x, uint32_t y, int op,
                                    const RefinementOptions& o) {
  std::string d;
  put32(&d, static_cast<uint32_t>(im.width));
  put32(&d, static_cast<uint32_t>(im.height));
  put32(&d, x);
  put32(&d, y);
  d.push_back(static_cast<char>(op));
  d.push_back(static_cast<char>(o.templateId | (o.typicalPrediction ? 2 : 0)));
  if (o.templateId == 0)
    for (int i = 0; i < 2; ++i) {
      d.push_back(static_cast<char>(o.at[i][0]));
      d.push_back(static_cast<char>(o.at[i][1]));
    }
  MqEncoder mq;
  std::vector<uint8_t> cx(1 << 13, 0);
  encodeRefinementInto(mq, cx, im, ref, 0, 0, o);
  return d + mq.finish();
}

// ---- Huffman coding (T.88 Annex B in reverse) ----

class BitWriter {
public:
  void put(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bit(static_cast<int>((v >> i) & 1));
  }
  void bit(int b) {
    if (used_ == 0) out_.push_back(0);
    if (b) out_.back() = static_cast<char>(out_.back() | (0x80 >> used_));
    used_ = (used_ + 1) & 7;
  }
  void align() { used_ = 0; }
  void bytes(const std::string& b) {
    align();
    out_ += b;
  }
  const std::string& data() const { return out_; }

private:
  std::string out_;
  int used_ = 0;
};

// A Huffman table as (prefix length, range length, range low, kind) lines
// with kind 0 normal, 1 lower range, 2 upper range, 3 out of band; codes
// assigned canonically (B.3).
struct HuffLine {
  int prefix, range;
  int64_t low;
  int kind = 0;
};

class HuffEncoder {
public:
  explicit HuffEncoder(std::vector<HuffLine> lines) : lines_(std::move(lines)), codes_(lines_.size()) {
    int maxLen = 0;
    for (const HuffLine& l : lines_) maxLen = std::max(maxLen, l.prefix);
    uint64_t code = 0;
    for (int len = 1; len <= maxLen; ++len) {
      for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].prefix == len) codes_[i] = code++;
      code <<= 1;
    }
  }
  void encode(BitWriter& w, int64_t v) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
      const HuffLine& l = lines_[i];
      if (l.kind == 0 && v >= l.low && v < l.low + (int64_t{1} << l.range)) {
        w.put(codes_[i], l.prefix);
        w.put(static_cast<uint64_t>(v - l.low), l.range);
        return;
      }
      if (l.kind == 1 && v <= l.low) {
        w.put(codes_[i], l.prefix);
        w.put(static_cast<uint64_t>(l.low - v), 32);
        return;
      }
      if (l.kind == 2 && v >= l.low) {
        w.put(codes_[i], l.prefix);
        w.put(static_cast<uint64_t>(v - l.low), 32);
        return;
      }
    }
    throw std::logic_error("value outside the table");
  }
  void oob(BitWriter& w) const {
    for (size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].kind == 3) w.put(codes_[i], lines_[i].prefix);
  }

private:
  std::vector<HuffLine> lines_;
  std::vector<uint64_t> codes_;
};

// The standard tables the builders below use, copied from T.88 Annex B.
inline const HuffEncoder& tableB(int n) {
  static const HuffEncoder b1({{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, {3, 32, 65808, 2}});
  static const HuffEncoder b2({{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11}, {6, 32, 75, 2}, {6, 0, 0, 3}});
  static const HuffEncoder b4({{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, {5, 32, 76, 2}});
  static const HuffEncoder b6({{5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256}, {5, 6, -128},
                               {5, 5, -64}, {4, 5, -32}, {2, 7, 0}, {3, 7, 128}, {3, 8, 256}, {4, 9, 512},
                               {4, 10, 1024}, {6, 32, -2049, 1}, {6, 32, 2048, 2}});
  static const HuffEncoder b8({{8, 3, -15}, {9, 1, -7}, {8, 1, -5}, {9, 0, -3}, {7, 0, -2}, {4, 0, -1},
                               {2, 1, 0}, {5, 0, 2}, {6, 0, 3}, {3, 4, 4}, {6, 1, 20}, {4, 4, 22},
                               {4, 5, 38}, {5, 6, 70}, {5, 7, 134}, {6, 7, 262}, {7, 8, 390}, {6, 10, 646},
                               {9, 32, -16, 1}, {9, 32, 1670, 2}, {2, 0, 0, 3}});
  static const HuffEncoder b11({{1, 0, 1}, {2, 1, 2}, {4, 0, 4}, {4, 1, 5}, {5, 1, 7}, {5, 2, 9}, {6, 2, 13},
                                {7, 2, 17}, {7, 3, 21}, {7, 4, 29}, {7, 5, 45}, {7, 6, 77}, {7, 32, 141, 2}});
  static const HuffEncoder b15({{7, 4, -24}, {6, 2, -8}, {5, 1, -4}, {4, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1},
                                {4, 0, 2}, {5, 1, 3}, {6, 2, 5}, {7, 4, 9}, {7, 32, -25, 1}, {7, 32, 25, 2}});
  switch (n) {
    case 1: return b1;
    case 2: return b2;
    case 4: return b4;
    case 6: return b6;
    case 8: return b8;
    case 11: return b11;
    default: return b15;
  }
}

// ---- text region instances, arithmetic or Huffman ----

// A refined instance: the symbol, refined to `image` with the refinement
// offsets (RDX, RDY); the image gives RDW and RDH.
struct Refinement {
  const Image* image = nullptr;
  int32_t rdx = 0, rdy = 0;
};

struct TextInstance {
  uint32_t id;
  int32_t x, y;  // top left corner of what is placed
  Refinement refine;
};

// Codes the instances of one strip each (T = top edge, top left corner,
// no transposition), in the given order (Huffman: rows growing). huffman selects tables B.6,
// B.8, B.11, B.15 (RDW..RDY), B.1 (RSIZE) and symbol codes of codeLength
// bits (the symbol dictionary's aggregate coding); otherwise arithmetic.
// Refined instances need refine set.
class InstanceCoder {
public:
  InstanceCoder(bool huffman, bool refine, int codeLength, RefinementOptions ro = {},
                const HuffEncoder* dtTable = nullptr)
      : huffman_(huffman), refine_(refine), codeLength_(codeLength), ro_(ro), dtTable_(dtTable),
        idCx_(size_t{1} << codeLength, 0), grCx_(1 << 13, 0) {}

  // Codes the instances into the running encoders.
  void code(MqEncoder& mq, BitWriter& w, const std::vector<TextInstance>& instances,
            const std::vector<Image>& symbols) {
    auto integer = [&](IntEncoder& ia, int table, int64_t v) {
      if (huffman_)
        (table == 11 && dtTable_ ? *dtTable_ : tableB(table)).encode(w, v);
      else
        ia.encode(mq, v);
    };
    // STRIPT starts at -1, so that B.11 (values from 1) codes strips at
    // rows from 0 on; Huffman-coded instances must come in growing rows.
    integer(iadt_, 11, 1);
    int64_t stripT = -1, firstS = 0;
    for (const TextInstance& in : instances) {
      // One instance per strip.
      integer(iadt_, 11, in.y - stripT);
      stripT = in.y;
      integer(iafs_, 6, in.x - firstS);
      firstS = in.x;
      if (huffman_)
        w.put(in.id, codeLength_);
      else
        encodeSymbolId(mq, idCx_, codeLength_, in.id);
      if (refine_) {
        const bool ri = in.refine.image != nullptr;
        if (huffman_)
          w.bit(ri);
        else
          iari_.encode(mq, ri);
        if (ri) {
          const Image& s = symbols[in.id];
          const Image& t = *in.refine.image;
          const int32_t rdw = t.width - s.width, rdh = t.height - s.height;
          integer(iardw_, 15, rdw);
          integer(iardh_, 15, rdh);
          integer(iardx_, 15, in.refine.rdx);
          integer(iardy_, 15, in.refine.rdy);
          const int32_t dx = (rdw >= 0 ? rdw / 2 : -((-rdw + 1) / 2)) + in.refine.rdx;
          const int32_t dy = (rdh >= 0 ? rdh / 2 : -((-rdh + 1) / 2)) + in.refine.rdy;
          if (huffman_) {
            MqEncoder r;
            encodeRefinementInto(r, grCx_, t, s, dx, dy, ro_);
            const std::string data = r.finish();
            tableB(1).encode(w, static_cast<int64_t>(data.size()));
            w.bytes(data);
          } else {
            encodeRefinementInto(mq, grCx_, t, s, dx, dy, ro_);
          }
        }
      }
      if (huffman_)
        tableB(8).oob(w);
      else
        iads_.oob(mq);
    }
  }

  // A symbol dictionary's single refinement (REFAGGNINST 1): the symbol
  // identifier, offsets and refinement coding share this coder's contexts.
  void codeRefinement(MqEncoder& mq, BitWriter& w, uint32_t id, int32_t rdx, int32_t rdy, const Image& image,
                      const Image& reference) {
    if (huffman_) {
      w.put(id, codeLength_);
      tableB(15).encode(w, rdx);
      tableB(15).encode(w, rdy);
      MqEncoder r;
      encodeRefinementInto(r, grCx_, image, reference, rdx, rdy, ro_);
      const std::string data = r.finish();
      tableB(1).encode(w, static_cast<int64_t>(data.size()));
      w.bytes(data);
    } else {
      encodeSymbolId(mq, idCx_, codeLength_, id);
      iardx_.encode(mq, rdx);
      iardy_.encode(mq, rdy);
      encodeRefinementInto(mq, grCx_, image, reference, rdx, rdy, ro_);
    }
  }

private:
  bool huffman_, refine_;
  int codeLength_;
  RefinementOptions ro_;
  const HuffEncoder* dtTable_;
  IntEncoder iadt_, iafs_, iads_, iari_, iardw_, iardh_, iardx_, iardy_;
  std::vector<uint8_t> idCx_, grCx_;
};

// Text region data with the given flags: top left corner, one strip,
// instances as given. Huffman: tables B.6, B.8, B.11, B.15, B.1 and a
// symbol-code table giving every symbol codeLength bits.
// dtTable: a custom DT table (the first referred-to code table) instead of B.11.
inline std::string codedTextRegion(int32_t width, int32_t height, uint32_t x, uint32_t y, bool huffman, bool refine,
                                   const std::vector<TextInstance>& instances, const std::vector<Image>& symbols,
                                   RefinementOptions ro = {}, const HuffEncoder* dtTable = nullptr) {
  std::string d;
  put32(&d, static_cast<uint32_t>(width));
  put32(&d, static_cast<uint32_t>(height));
  put32(&d, x);
  put32(&d, y);
  d.push_back(0);
  const uint32_t flags = (huffman ? 1u : 0u) | (refine ? 2u : 0u) | 1u << 4 | static_cast<uint32_t>(ro.templateId) << 15;
  d.push_back(static_cast<char>(flags >> 8));
  d.push_back(static_cast<char>(flags & 0xFF));
  if (huffman) {
    // FS B.6, DS B.8, DT B.11, RDW..RDY B.15, RSIZE B.1.
    const uint32_t h = 1u << 6 | 1u << 8 | 1u << 10 | 1u << 12 | (dtTable ? 3u << 4 : 0u);
    d.push_back(static_cast<char>(h >> 8));
    d.push_back(static_cast<char>(h & 0xFF));
  }
  if (refine && ro.templateId == 0)
    for (int i = 0; i < 2; ++i) {
      d.push_back(static_cast<char>(ro.at[i][0]));
      d.push_back(static_cast<char>(ro.at[i][1]));
    }
  put32(&d, static_cast<uint32_t>(instances.size()));
  const int codeLength = std::max(1, symbolCodeLength(symbols.size()));
  MqEncoder mq;
  BitWriter w;
  if (huffman) {
    // Run codes: all 35 of length 6 (code = value); then codeLength for
    // every symbol.
    for (int i = 0; i < 35; ++i) w.put(6, 4);
    for (size_t i = 0; i < symbols.size(); ++i) w.put(static_cast<uint64_t>(codeLength), 6);
    w.align();
  }
  InstanceCoder coder(huffman, refine, huffman ? codeLength : symbolCodeLength(symbols.size()), ro, dtTable);
  coder.code(mq, w, instances, symbols);
  return d + (huffman ? w.data() : mq.finish());
}

// ---- symbol dictionaries with refinement/aggregate or Huffman coding ----

// A new symbol: refined from an earlier one, or made of instances of
// earlier ones (aggregate), of the given image.
struct AggregateSymbol {
  Image image;
  // REFAGGNINST 1: refine symbol `from` with offsets (rdx, rdy).
  int from = -1;
  int32_t rdx = 0, rdy = 0;
  // Otherwise: instances of earlier symbols (top left corners), one strip each.
  std::vector<TextInstance> instances;
};

// Refinement/aggregate symbol dictionary data (arithmetic or Huffman),
// one height class per symbol; inputs are the referred-to symbols;
// everything new is exported.
inline std::string aggregateDictionary(const std::vector<Image>& inputs, const std::vector<AggregateSymbol>& symbols,
                                       bool huffman, RefinementOptions ro = {}) {
  std::string d;
  const uint32_t flags = (huffman ? 1u : 0u) | 2u | static_cast<uint32_t>(ro.templateId) << 12;
  d.push_back(static_cast<char>(flags >> 8));
  d.push_back(static_cast<char>(flags & 0xFF));
  if (!huffman) {
    const int at[4][2] = {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}};
    for (const auto& a : at) {
      d.push_back(static_cast<char>(a[0]));
      d.push_back(static_cast<char>(a[1]));
    }
  }
  if (ro.templateId == 0)
    for (int i = 0; i < 2; ++i) {
      d.push_back(static_cast<char>(ro.at[i][0]));
      d.push_back(static_cast<char>(ro.at[i][1]));
    }
  put32(&d, static_cast<uint32_t>(symbols.size()));
  put32(&d, static_cast<uint32_t>(symbols.size()));
  MqEncoder mq;
  BitWriter w;
  IntEncoder iadh, iadw, iaex, iaai;
  const int codeLength = std::max(huffman ? 1 : 0, symbolCodeLength(inputs.size() + symbols.size()));
  InstanceCoder text(huffman, true, codeLength, ro);
  auto integer = [&](IntEncoder& ia, int table, int64_t v) {
    if (huffman)
      tableB(table).encode(w, v);
    else
      ia.encode(mq, v);
  };
  std::vector<Image> all(inputs);
  int32_t height = 0;
  for (const AggregateSymbol& s : symbols) {
    integer(iadh, 4, s.image.height - height);
    height = s.image.height;
    integer(iadw, 2, s.image.width);
    if (s.from >= 0) {
      integer(iaai, 1, 1);
      text.codeRefinement(mq, w, static_cast<uint32_t>(s.from), s.rdx, s.rdy, s.image,
                          all[static_cast<size_t>(s.from)]);
    } else {
      integer(iaai, 1, static_cast<int64_t>(s.instances.size()));
      text.code(mq, w, s.instances, all);
    }
    if (huffman)
      tableB(2).oob(w);
    else
      iadw.oob(mq);
    all.push_back(s.image);
  }
  // Export: none of the inputs, all new symbols.
  integer(iaex, 1, static_cast<int64_t>(inputs.size()));
  integer(iaex, 1, static_cast<int64_t>(symbols.size()));
  return d + (huffman ? w.data() : mq.finish());
}

// Huffman symbol dictionary data without refinement: DH B.4, DW B.2,
// BMSIZE and export B.1; symbols consecutive by height class; each class's
// collective bitmap stored (mmr null) or given as MMR data per class.
inline std::string huffmanDictionary(const std::vector<Image>& symbols, const std::vector<std::string>* mmr = nullptr) {
  std::string d;
  d.push_back(0);
  d.push_back(1);
  put32(&d, static_cast<uint32_t>(symbols.size()));
  put32(&d, static_cast<uint32_t>(symbols.size()));
  BitWriter w;
  int32_t height = 0;
  size_t heightClass = 0;
  for (size_t i = 0; i < symbols.size(); ++heightClass) {
    tableB(4).encode(w, symbols[i].height - height);
    height = symbols[i].height;
    int32_t width = 0, total = 0;
    const size_t first = i;
    for (; i < symbols.size() && symbols[i].height == height; ++i) {
      tableB(2).encode(w, symbols[i].width - width);
      width = symbols[i].width;
      total += width;
    }
    tableB(2).oob(w);
    if (mmr) {
      tableB(1).encode(w, static_cast<int64_t>((*mmr)[heightClass].size()));
      w.bytes((*mmr)[heightClass]);
      continue;
    }
    tableB(1).encode(w, 0);
    w.align();
    const int32_t stride = (total + 7) / 8;
    std::string rows(static_cast<size_t>(stride) * height, '\0');
    int32_t x0 = 0;
    for (size_t k = first; k < i; ++k) {
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < symbols[k].width; ++x)
          if (symbols[k].at(x, y))
            rows[static_cast<size_t>(y) * stride + (x0 + x) / 8] |= static_cast<char>(0x80 >> ((x0 + x) % 8));
      x0 += symbols[k].width;
    }
    w.bytes(rows);
  }
  tableB(1).encode(w, 0);
  tableB(1).encode(w, static_cast<int64_t>(symbols.size()));
  return d + w.data();
}

// ---- pattern dictionaries and halftone regions ----

// Pattern dictionary data: patterns of equal size side by side, generic
// template 0 with the fixed adaptive pixels (or MMR data given as is).
inline std::string patternDictionary(const std::vector<Image>& patterns, const std::string* mmr = nullptr) {
  const int32_t w = patterns[0].width, h = patterns[0].height;
  std::string d;
  d.push_back(mmr ? 1 : 0);
  d.push_back(static_cast<char>(w));
  d.push_back(static_cast<char>(h));
  put32(&d, static_cast<uint32_t>(patterns.size() - 1));
  if (mmr) return d + *mmr;
  Image all{w * static_cast<int32_t>(patterns.size()), h, {}};
  all.px.resize(static_cast<size_t>(all.width) * h);
  for (size_t i = 0; i < patterns.size(); ++i)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        all.px[static_cast<size_t>(y) * all.width + static_cast<int32_t>(i) * w + x] =
            static_cast<uint8_t>(patterns[i].at(x, y));
  GenericOptions o;
  o.at[0][0] = -w;
  o.at[0][1] = 0;
  return d + encodeGeneric(all, o);
}

struct HalftoneGrid {
  int32_t gridW, gridH;
  int32_t x, y;      // HGX, HGY (1/256 pixel)
  uint16_t rx, ry;   // HRX, HRY
  std::vector<int> gray;  // gridW x gridH values
};

inline int64_t cellX(const HalftoneGrid& g, int64_t m, int64_t n) { return (g.x + m * g.ry + n * g.rx) >> 8; }
inline int64_t cellY(const HalftoneGrid& g, int64_t m, int64_t n) { return (g.y + m * g.rx - n * g.ry) >> 8; }

// The gray values as Gray-coded bit-planes, most significant first.
inline std::vector<Image> grayPlanes(const HalftoneGrid& g, int patternCount) {
  const int planes = symbolCodeLength(static_cast<size_t>(patternCount));
  std::vector<Image> out;
  for (int j = planes - 1; j >= 0; --j) {
    Image plane{g.gridW, g.gridH, std::vector<uint8_t>(static_cast<size_t>(g.gridW) * g.gridH)};
    for (size_t i = 0; i < plane.px.size(); ++i) {
      const int v = g.gray[i];
      plane.px[i] = static_cast<uint8_t>(((v >> j) ^ (j + 1 < planes ? v >> (j + 1) : 0)) & 1);
    }
    out.push_back(plane);
  }
  return out;
}

// Halftone region data (arithmetic, template 0, or MMR planes given as
// coded data): the gray values as grayPlanes(). With skip, cells whose
// pattern lies outside the region are skipped (their values must be 0).
inline std::string halftoneRegion(int32_t width, int32_t height, uint32_t x, uint32_t y, int op, bool defaultBlack,
                                  int combineOp, bool skip, const HalftoneGrid& g, int patternCount, int32_t pw,
                                  int32_t ph, const std::string* mmrPlanes = nullptr) {
  std::string d;
  put32(&d, static_cast<uint32_t>(width));
  put32(&d, static_cast<uint32_t>(height));
  put32(&d, x);
  put32(&d, y);
  d.push_back(static_cast<char>(op));
  d.push_back(static_cast<char>((mmrPlanes ? 1 : 0) | (skip ? 8 : 0) | combineOp << 4 | (defaultBlack ? 0x80 : 0)));
  put32(&d, static_cast<uint32_t>(g.gridW));
  put32(&d, static_cast<uint32_t>(g.gridH));
  put32(&d, static_cast<uint32_t>(g.x));
  put32(&d, static_cast<uint32_t>(g.y));
  d.push_back(static_cast<char>(g.rx >> 8));
  d.push_back(static_cast<char>(g.rx & 0xFF));
  d.push_back(static_cast<char>(g.ry >> 8));
  d.push_back(static_cast<char>(g.ry & 0xFF));
  if (mmrPlanes) return d + *mmrPlanes;
  Image skipped{g.gridW, g.gridH, std::vector<uint8_t>(static_cast<size_t>(g.gridW) * g.gridH)};
  for (int32_t m = 0; m < g.gridH; ++m)
    for (int32_t n = 0; n < g.gridW; ++n) {
      const int64_t cx = cellX(g, m, n), cy = cellY(g, m, n);
      skipped.px[static_cast<size_t>(m) * g.gridW + n] =
          skip && (cx + pw <= 0 || cx >= width || cy + ph <= 0 || cy >= height);
    }
  GenericOptions o;  // nominal template 0 positions
  std::vector<uint8_t> cx(1 << 16, 0);
  MqEncoder mq;
  for (const Image& plane : grayPlanes(g, patternCount)) encodeGenericInto(mq, cx, plane, o, skip ? &skipped : nullptr);
  return d + mq.finish();
}

// A code table segment's data (B.2) for the given lines over [low, high),
// with prefix and range lengths of 4 bits each.
inline std::string codeTable(bool oob, int32_t low, int32_t high, const std::vector<std::pair<int, int>>& lines,
                             int lowerPrefix, int upperPrefix, int oobPrefix) {
  std::string d;
  d.push_back(static_cast<char>((oob ? 1 : 0) | 3 << 1 | 3 << 4));
  put32(&d, static_cast<uint32_t>(low));
  put32(&d, static_cast<uint32_t>(high));
  BitWriter w;
  for (const auto& [prefix, range] : lines) {
    w.put(static_cast<uint64_t>(prefix), 4);
    w.put(static_cast<uint64_t>(range), 4);
  }
  w.put(static_cast<uint64_t>(lowerPrefix), 4);
  w.put(static_cast<uint64_t>(upperPrefix), 4);
  if (oob) w.put(static_cast<uint64_t>(oobPrefix), 4);
  return d + w.data();
}

}  // namespace jbig2test
