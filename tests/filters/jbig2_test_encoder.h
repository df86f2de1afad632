// Test data for the JBIG2 decoder: the MQ arithmetic encoder of ITU-T T.88
// Annex E.2, a generic region encoder (T.88 6.2.5, written pixel by pixel
// from the template pictures, independently of the decoder's running
// windows) and builders for segments and whole segment streams.
#pragma once

#include <algorithm>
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
  int8_t at[4][2] = {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}};  // the nominal positions of template 0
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
inline void encodeGenericInto(MqEncoder& mq, std::vector<uint8_t>& cx, const Image& im, const GenericOptions& o) {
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
    for (int32_t x = 0; x < im.width; ++x) mq.encode(im.at(x, y), &cx[genericContext(im, o, x, y)]);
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

}  // namespace jbig2test
