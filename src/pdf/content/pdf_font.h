// PdfFont: a font of the page resources, as the content interpreter uses it
// to decode the bytes of shown strings into character codes, Unicode values
// and advances, and as output devices use it to find glyph programs.
//
// Fonts belong to the FontDictionary of a resource scope; graphics states
// only point to them. makeFont builds the concrete font for a font
// dictionary (null when it cannot be built); decodeNextChar never fails:
// it always consumes at least one byte when bytes remain.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pdf/object/object_ref.h"
#include "pdf/object/pdf_object.h"
#include "util/byte_string.h"

class ObjectResolver;
class PdfDict;

enum class FontKind : int32_t {
  Unknown = 0,
  Type1 = 1,
  Type1C = 2,
  Type1COpenType = 3,
  Type3 = 4,
  TrueType = 5,
  TrueTypeOpenType = 6,
  CidType0 = 7,
  CidType0C = 8,
  CidType0COpenType = 9,
  CidTrueType = 10,
  CidTrueTypeOpenType = 11,
};

// One decoded character; metrics in text space per unit font size.
struct DecodedChar {
  uint32_t code = 0;
  uint32_t unicode[8] = {};
  int32_t unicodeCount = 0;
  double dx = 0, dy = 0;            // advance
  double originX = 0, originY = 0;  // vertical-writing origin offset
};

class PdfFont {
public:
  virtual ~PdfFont() = default;

  virtual bool isComposite() const = 0;
  // 0 horizontal, 1 vertical.
  virtual int32_t writingMode() const { return 0; }
  // Decodes the character at the start of bytes[0..length); returns the
  // bytes consumed (1..length).
  virtual int32_t decodeNextChar(const char* bytes, int32_t length, DecodedChar* out) const = 0;
  // Type 3 fonts: the glyph procedure of a code (Null when there is none)
  // and the font's own resources (null when it has none).
  virtual PdfObject glyphProcedure(uint32_t code) const;
  virtual const PdfDict* glyphResources() const { return nullptr; }

  bool isValid() const { return valid_; }
  const ByteString& tag() const { return tag_; }
  ObjectRef identity() const { return identity_; }
  // The "BaseFont" name (possibly a standard-14 substitute); null when none.
  const ByteString* name() const { return hasName_ ? &name_ : nullptr; }
  FontKind kind() const { return kind_; }
  int32_t flags() const { return flags_; }
  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  const double* fontBox() const { return fontBox_; }
  const double* fontMatrix() const { return fontMatrix_; }
  // The "BaseFont" name as the dictionary gives it; null when none.
  const ByteString* declaredName() const { return hasName_ ? &declaredName_ : nullptr; }
  // "FontName" of the descriptor, or the name inside the embedded program.
  const ByteString* embeddedFontName() const { return hasEmbeddedName_ ? &embeddedName_ : nullptr; }
  // The embedded font stream; num -1 when the font has none.
  ObjectRef embeddedProgram() const { return embeddedProgram_; }
  bool hasEmbeddedProgram() const { return embeddedProgram_.num >= 0; }
  // A font file on disk named by a font that is not embedded.
  const std::optional<ByteString>& externalFontFile() const { return externalFile_; }
  double missingWidth() const { return missingWidth_; }

  // The decoded bytes of the embedded font stream, at most
  // limits::kMaxFontProgramBytes, fetched through doc or, when null, the
  // resolver the font was built with; none when the reference is not a
  // stream (the reference is then dropped).
  std::optional<std::vector<uint8_t>> readEmbeddedProgram(ObjectResolver* doc = nullptr);

protected:
  PdfFont(ByteString tag, ObjectRef identity) : tag_(std::move(tag)), identity_(identity) {}

  // Reads "FontDescriptor" of dict: flags, font name, the embedded program
  // (which may change kind_), missing width, ascent, descent and box.
  void readFontDescriptor(ObjectResolver* doc, const PdfDict& dict);
  // Looks for a font file on disk for a named Type 1 or TrueType font.
  void findExternalFontFile();

  bool valid_ = false;
  ByteString tag_;
  ObjectRef identity_;
  bool hasName_ = false;
  ByteString name_;
  FontKind kind_ = FontKind::Unknown;
  int32_t flags_ = 2;
  double ascent_ = 0.95;
  double descent_ = -0.35;
  double fontBox_[4] = {0, 0, 0, 0};
  double fontMatrix_[6] = {1, 0, 0, 1, 0, 0};
  ByteString declaredName_;
  bool hasEmbeddedName_ = false;
  ByteString embeddedName_;
  ObjectRef embeddedProgram_{-1, 0};
  ObjectResolver* resolver_ = nullptr;  // the document's; outlives the font
  std::optional<ByteString> externalFile_;
  double missingWidth_ = 0;
};

// Builds the font for one entry of a "Font" resource dictionary: tag is the
// entry's key, identity the reference the font is known by, dict the font
// dictionary. Null when no usable font can be built.
std::unique_ptr<PdfFont> makeFont(ObjectResolver* doc, const ByteString& tag, ObjectRef identity,
                                  const PdfDict& dict);
