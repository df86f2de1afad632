// The parts every font kind shares: the font descriptor, the embedded font
// program and the search for a font file on disk.
#include "pdf/content/pdf_font.h"

#include "config/global_settings.h"
#include "pdf/object/object_resolver.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "util/limits.h"

// Base default for every kind but Type 3: no code has a glyph procedure, so the result is always
// Null.
PdfObject PdfFont::glyphProcedure(uint32_t) const { return PdfObject::makeNull(); }

void PdfFont::readFontDescriptor(ObjectResolver* doc, const PdfDict& dict) {
  // Stored before the descriptor check, so readEmbeddedProgram can later fetch through this
  // resolver even when the font has no descriptor.
  resolver_ = doc;
  PdfObject desc = dict.find("FontDescriptor");
  if (!desc.isDict()) return;
  const PdfDict& d = *desc.getDict();
  int32_t flags;
  // Flags is replaced only when present as an integer; otherwise the default of 2 stays.
  if (d.findInt("Flags", &flags)) flags_ = flags;
  PdfObject fontName = d.find("FontName");
  if (fontName.isName()) {
    hasEmbeddedName_ = true;
    embeddedName_ = ByteString(fontName.getName());
  }
  // findRaw keeps the entry unresolved, so only an indirect reference is taken as the program;
  // readEmbeddedProgram needs that reference to fetch the stream later.
  const PdfObject& file1 = d.findRaw("FontFile");
  if (file1.isRef()) embeddedProgram_ = file1.getRef();
  // FontFile2 and FontFile3 are consulted only when no earlier key gave a reference, so FontFile
  // wins over both.
  if (!hasEmbeddedProgram()) {
    const PdfObject& file2 = d.findRaw("FontFile2");
    if (file2.isRef()) {
      embeddedProgram_ = file2.getRef();
      // A FontFile2 program is TrueType data: CidType0 becomes CidTrueType and any other kind that
      // is not already TrueType becomes plain TrueType.
      if (kind_ != FontKind::TrueType && kind_ != FontKind::CidTrueType)
        kind_ = kind_ == FontKind::CidType0 ? FontKind::CidTrueType : FontKind::TrueType;
    }
  }
  if (!hasEmbeddedProgram()) {
    const PdfObject& file3 = d.findRaw("FontFile3");
    if (file3.isRef()) {
      // find resolves the reference that findRaw left alone, so the stream dictionary's Subtype
      // can be read.
      PdfObject stream = d.find("FontFile3");
      if (stream.isStream()) {
        PdfObject subtype = stream.getStreamDict()->find("Subtype");
        bool known = true;
        if (subtype.isName("Type1")) kind_ = FontKind::Type1;
        else if (subtype.isName("Type1C")) kind_ = FontKind::Type1C;
        else if (subtype.isName("TrueType")) kind_ = FontKind::TrueType;
        else if (subtype.isName("CIDFontType0C")) kind_ = FontKind::CidType0C;
        else if (subtype.isName("OpenType")) {
          // OpenType keeps the font's outline family and marks it as OpenType-wrapped; kinds not
          // listed keep kind_ as it is, but the program is still recorded.
          switch (kind_) {
            case FontKind::TrueType: kind_ = FontKind::TrueTypeOpenType; break;
            case FontKind::Type1: kind_ = FontKind::Type1COpenType; break;
            case FontKind::CidType0: kind_ = FontKind::CidType0COpenType; break;
            case FontKind::CidTrueType: kind_ = FontKind::CidTrueTypeOpenType; break;
            default: break;
          }
        } else {
          // An unrecognised or missing Subtype records no program, so hasEmbeddedProgram stays
          // false.
          known = false;
        }
        if (known) embeddedProgram_ = file3.getRef();
      }
    }
  }
  double v;
  if (d.findNum("MissingWidth", &v)) missingWidth_ = v;
  // Descriptor metrics are in thousandths of text space, so Ascent 718 gives 0.718; a zero value
  // keeps the 0.95 default.
  if (d.findNum("Ascent", &v) && v * 0.001 != 0) ascent_ = v * 0.001;
  // Descent is forced non-positive: 212 and -212 both give -0.212.
  if (d.findNum("Descent", &v) && v * 0.001 != 0) descent_ = v * 0.001 > 0 ? -v * 0.001 : v * 0.001;
  PdfObject box = d.find("FontBBox");
  if (box.isArray()) {
    const PdfArray& a = *box.getArray();
    // Up to four entries are read; a missing or non-numeric entry keeps its earlier value.
    for (int32_t i = 0; i < 4 && i < a.size(); ++i)
      if (a.getNum(i, &v)) fontBox_[i] = v * 0.001;
  }
}

void PdfFont::findExternalFontFile() {
  // Only a named font without an embedded program is searched for on disk.
  if (!hasName_ || hasEmbeddedProgram()) return;
  GlobalSettings* settings = globalSettings();
  if (!settings) return;
  // Type 1 tries .pfa, .pfb, .ps and then the bare name; TrueType tries only .ttf; every other
  // kind is never searched.
  if (kind_ == FontKind::Type1) externalFile_ = settings->searchFontDirs(name_, {".pfa", ".pfb", ".ps", ""});
  else if (kind_ == FontKind::TrueType) externalFile_ = settings->searchFontDirs(name_, {".ttf"});
}

std::optional<std::vector<uint8_t>> PdfFont::readEmbeddedProgram(ObjectResolver* doc) {
  if (!doc) doc = resolver_;
  if (!hasEmbeddedProgram() || !doc) return std::nullopt;
  PdfObject obj = doc->fetch(embeddedProgram_.num, embeddedProgram_.gen);
  if (!obj.isStream()) {
    // A reference to something that is not a stream is dropped, so hasEmbeddedProgram turns false
    // and later calls return none without fetching again.
    embeddedProgram_ = ObjectRef{-1, 0};
    return std::nullopt;
  }
  PdfStream* stream = obj.getStream();
  std::vector<uint8_t> bytes;
  stream->restart();
  uint8_t buf[4096];
  for (;;) {
    int32_t n = stream->readBytes(buf, sizeof buf);
    if (n <= 0) break;
    // Reading stops before a chunk would pass the cap, so a larger program yields its leading
    // whole chunks rather than none.
    if (static_cast<int64_t>(bytes.size()) + n > limits::kMaxFontProgramBytes) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  stream->finish();
  return bytes;
}
