/*
 * Builds a Type 0 font from its dictionary. The constructor reads the first descendant, its
 * Registry-Ordering collection, a Unicode map and the named CMap, then the CID-to-glyph map and
 * the width tables, and it returns early at the first unusable part. The width and vertical metric
 * arrays are flattened into CID ranges sorted by first CID. decodeNextChar searches these ranges
 * with findRange after the CMap has turned the string bytes into a CID. The CMap and the Unicode
 * tables come from the global settings when those exist.
 */
#include "pdf/content/composite_font.h"

#include <algorithm>

#include "config/global_settings.h"
#include "pdf/content/font_stream_text.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "util/limits.h"

namespace {

// The range of sorted ranges containing cid, or null.
template <class Range>
const Range* findRange(const std::vector<Range>& ranges, uint32_t cid) {
  // upper_bound finds the first range starting after cid, and stepping back gives the last range
  // starting at or before it, which must also reach cid. Example: with [10..20] and [30..40], cid
  // 25 steps back to [10..20]; its last is 20, so the result is null.
  auto it = std::upper_bound(ranges.begin(), ranges.end(), cid,
                             [](uint32_t c, const Range& r) { return c < r.first; });
  if (it == ranges.begin()) return nullptr;
  --it;
  return it->last >= cid ? &*it : nullptr;
}

// CIDs in W and W2 must be non-negative integers; reals and negative values are skipped by the
// parsers.
bool isCid(const PdfObject& obj) { return obj.isInt() && obj.getInt() >= 0; }

}  // namespace

CompositeFont::CompositeFont(ObjectResolver* doc, const ByteString& tag, ObjectRef identity, const PdfDict& dict)
    : PdfFont(tag, identity) {
  PdfObject base = dict.find("BaseFont");
  if (base.isName()) {
    hasName_ = true;
    name_ = ByteString(base.getName());
    declaredName_ = name_;
  }
  PdfObject descendants = dict.find("DescendantFonts");
  // Only the first DescendantFonts entry is used. An empty array or a non-array value leaves the
  // font invalid.
  if (!descendants.isArray() || descendants.getArray()->size() < 1) return;
  PdfObject descObj = descendants.getArray()->at(0);
  if (!descObj.isDict()) return;
  const PdfDict& desc = *descObj.getDict();
  PdfObject subtype = desc.find("Subtype");
  if (subtype.isName("CIDFontType0")) kind_ = FontKind::CidType0;
  else if (subtype.isName("CIDFontType2")) kind_ = FontKind::CidTrueType;
  else return;
  readFontDescriptor(doc, desc);

  // Without a string Registry and Ordering no CMap is looked up, so the font stays invalid.
  PdfObject info = desc.find("CIDSystemInfo");
  if (!info.isDict()) return;
  PdfObject registry = info.getDict()->find("Registry");
  PdfObject ordering = info.getDict()->find("Ordering");
  if (!registry.isString() || !ordering.isString()) return;
  std::string coll = std::string(registry.getString().chars(), registry.getString().length()) + "-" +
                     std::string(ordering.getString().chars(), ordering.getString().length());
  collection_ = ByteString(coll.data(), static_cast<int32_t>(coll.size()));

  GlobalSettings* settings = globalSettings();
  PdfObject toUnicode = dict.find("ToUnicode");
  // An embedded ToUnicode stream takes priority, and any external files it names are opened
  // through the settings. Otherwise the collection's own table is used, except for Adobe-Identity
  // and Adobe-UCS.
  if (toUnicode.isStream()) {
    const std::string text = readFontStreamText(toUnicode);
    unicode_ = CodeToUnicodeMap::fromToUnicodeText(
        text, 16,
        [settings](const ByteString& name) { return settings ? settings->openToUnicodeFile(name) : nullptr; });
  } else if (settings && collection_ != "Adobe-Identity" && collection_ != "Adobe-UCS") {
    unicode_ = settings->cidToUnicodeFor(collection_);
  }

  // The CMap must be named; an embedded CMap stream leaves the font invalid.
  PdfObject encoding = dict.find("Encoding");
  if (!encoding.isName()) return;
  const ByteString cMapName(encoding.getName());
  // Without global settings the CMap is parsed with null for both trailing arguments.
  cMap_ = settings ? settings->cMapFor(collection_, cMapName)
                   : CMapTable::parse(collection_, cMapName, nullptr, nullptr);
  if (!cMap_) return;

  if (kind_ == FontKind::CidTrueType || kind_ == FontKind::CidTrueTypeOpenType) readCidToGid(desc);
  readWidths(desc);
  // valid_ is set only here, after a CMap has been found; every earlier return skips it.
  valid_ = true;
}

CompositeFont::~CompositeFont() = default;

void CompositeFont::readCidToGid(const PdfDict& desc) {
  PdfObject map = desc.find("CIDToGIDMap");
  if (!map.isStream()) return;
  PdfStream* stream = map.getStream();
  stream->restart();
  uint8_t buf[4096];
  // pending holds a high byte, or -1 when there is none. This lets an entry whose two bytes
  // straddle two 4096-byte reads still pair up. A trailing odd byte is dropped.
  int32_t pending = -1;
  for (;;) {
    int32_t n = stream->readBytes(buf, sizeof buf);
    if (n <= 0) break;
    for (int32_t i = 0; i < n; ++i) {
      if (pending < 0) {
        pending = buf[i];
      } else {
        if (static_cast<int32_t>(cidToGid_.size()) >= limits::kMaxCidToGidEntries) break;
        // Entries are big-endian, so bytes 0x01 0x02 give glyph 258. The position of an entry in
        // cidToGid_ is its CID.
        cidToGid_.push_back(static_cast<uint16_t>(pending << 8 | buf[i]));
        pending = -1;
      }
    }
    // The break above leaves only the inner loop; this check stops reading once the cap is
    // reached.
    if (static_cast<int32_t>(cidToGid_.size()) >= limits::kMaxCidToGidEntries) break;
  }
  stream->finish();
}

void CompositeFont::readWidths(const PdfDict& desc) {
  PdfObject dw = desc.find("DW");
  // Widths are stored in thousandths of text space. DW is accepted only as an integer, so a DW of
  // 1000 gives 1.0.
  if (dw.isInt()) defaultWidth_ = dw.getInt() * 0.001;
  PdfObject w = desc.find("W");
  if (w.isArray()) {
    const PdfArray& a = *w.getArray();
    int32_t i = 0;
    while (i + 1 < a.size()) {
      PdfObject first = a.at(i), second = a.at(i + 1);
      // Form cFirst cLast w takes three elements, and the triple is skipped whole even when w is
      // not a number. Two CIDs with nothing after them fall through to ++i.
      if (isCid(first) && isCid(second) && i + 2 < a.size()) {
        PdfObject width = a.at(i + 2);
        if (width.isNum())
          widths_.push_back({static_cast<uint32_t>(first.getInt()), static_cast<uint32_t>(second.getInt()),
                             width.getNum() * 0.001});
        i += 3;
      } else if (isCid(first) && second.isArray()) {
        const PdfArray& list = *second.getArray();
        uint32_t cid = static_cast<uint32_t>(first.getInt());
        for (int32_t j = 0; j < list.size(); ++j) {
          double v;
          if (list.getNum(j, &v)) {
            widths_.push_back({cid, cid, v * 0.001});
            ++cid;
          }
        }
        i += 2;
      } else {
        ++i;
      }
    }
    // The stable sort keeps array order among ranges with the same first CID, so findRange picks
    // the one listed last.
    std::stable_sort(widths_.begin(), widths_.end(),
                     [](const WidthRange& x, const WidthRange& y) { return x.first < y.first; });
  }
  PdfObject dw2 = desc.find("DW2");
  // DW2 is [originY height]. Unless both are numbers, the defaults 0.88 and -1.0 stay.
  if (dw2.isArray() && dw2.getArray()->size() == 2) {
    double y, h;
    if (dw2.getArray()->getNum(0, &y) && dw2.getArray()->getNum(1, &h)) {
      defaultOriginY_ = y * 0.001;
      defaultHeight_ = h * 0.001;
    }
  }
  PdfObject w2 = desc.find("W2");
  if (w2.isArray()) {
    const PdfArray& a = *w2.getArray();
    int32_t i = 0;
    while (i + 1 < a.size()) {
      PdfObject first = a.at(i), second = a.at(i + 1);
      if (isCid(first) && isCid(second)) {
        double v[3];
        // Form cFirst cLast h vx vy: v[0] is the height, v[1] originX and v[2] originY. With fewer
        // than five elements, or a non-numeric value, only one element is skipped.
        if (i + 5 <= a.size() && a.getNum(i + 2, &v[0]) && a.getNum(i + 3, &v[1]) && a.getNum(i + 4, &v[2])) {
          heights_.push_back({static_cast<uint32_t>(first.getInt()), static_cast<uint32_t>(second.getInt()),
                              v[0] * 0.001, v[1] * 0.001, v[2] * 0.001});
          i += 5;
        } else {
          ++i;
        }
      } else if (isCid(first) && second.isArray()) {
        const PdfArray& list = *second.getArray();
        uint32_t cid = static_cast<uint32_t>(first.getInt());
        // Form c [h vx vy ...] gives one triple per CID; an incomplete trailing triple is ignored.
        for (int32_t j = 0; j + 2 < list.size(); j += 3) {
          double v[3];
          if (list.getNum(j, &v[0]) && list.getNum(j + 1, &v[1]) && list.getNum(j + 2, &v[2])) {
            heights_.push_back({cid, cid, v[0] * 0.001, v[1] * 0.001, v[2] * 0.001});
            ++cid;
          }
        }
        i += 2;
      } else {
        ++i;
      }
    }
    std::stable_sort(heights_.begin(), heights_.end(),
                     [](const VerticalRange& x, const VerticalRange& y) { return x.first < y.first; });
  }
}

int32_t CompositeFont::writingMode() const { return cMap_ ? cMap_->writingMode() : 0; }

int32_t CompositeFont::decodeNextChar(const char* bytes, int32_t length, DecodedChar* out) const {
  *out = DecodedChar{};
  // Without a CMap, one byte is consumed and the zeroed character is returned.
  if (!cMap_) return 1;
  int32_t n = 0;  // the CMap consumes 1..length bytes
  const uint32_t cid = cMap_->lookupCid(bytes, length, &n);
  out->code = cid;
  out->unicodeCount = unicode_ ? unicode_->unicodeForCode(cid, out->unicode, 8) : 0;
  if (cMap_->writingMode() == 0) {
    const WidthRange* r = findRange(widths_, cid);
    out->dx = r ? r->width : defaultWidth_;
  } else {
    const VerticalRange* r = findRange(heights_, cid);
    if (r) {
      out->dy = r->height;
      out->originX = r->originX;
      out->originY = r->originY;
    } else {
      out->dy = defaultHeight_;
      // The default origin x is half the DW width, not the CID's W width. With no DW this gives
      // origin x 0.5, dy -1.0 and origin y 0.88.
      out->originX = defaultWidth_ / 2;
      out->originY = defaultOriginY_;
    }
  }
  return n;
}
