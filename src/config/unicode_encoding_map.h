// UnicodeEncodingMap: encodes Unicode values into the bytes of an output
// encoding (Latin1, UTF-8, a Unicode-map file ...), for text written out.
//
//   SharedRef<UnicodeEncodingMap> utf8 = UnicodeEncodingMap::makeBuiltIn("UTF-8");
//   char out[8];
//   int n = utf8->mapUnicode(0x20AC, out, sizeof out);   // E2 82 AC
//
// Three kinds: read from a Unicode-map file (ranges and multi-byte
// exceptions), a built-in range table ("Latin1", "ASCII7", "Symbol",
// "ZapfDingbats"), or an encoder function ("UTF-8", "UCS-2"). Shared
// (reference counted) through the cache of GlobalSettings. Malformed lines
// are skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "util/byte_string.h"
#include "util/shared_ref.h"

class ResourceFile;

// Unicode start..end (inclusive) to code + (u - start), written big-endian
// in nBytes bytes.
struct UnicodeRange {
  uint32_t start;
  uint32_t end;
  uint32_t code;
  int32_t nBytes;
};

class UnicodeEncodingMap : public SharedObject {
public:
  enum class Kind { File = 0, BuiltInTable = 1, Encoder = 2 };

  // Reads a Unicode-map file (borrowed, not closed); ranges must be listed
  // in ascending order of start.
  static SharedRef<UnicodeEncodingMap> parseFile(const ByteString& encodingName, ResourceFile* file);
  // One of the built-in encodings; null for another name.
  static SharedRef<UnicodeEncodingMap> makeBuiltIn(const ByteString& encodingName);

  // Writes the bytes of u into out[0..size); returns their number, 0 when u
  // has no code or the code does not fit.
  int mapUnicode(uint32_t u, char* out, int size) const;
  bool isUnicodeOut() const { return unicodeOut_; }
  Kind kind() const { return kind_; }
  const ByteString& encodingName() const { return encodingName_; }

private:
  struct MultiByte {
    uint32_t u;
    uint8_t bytes[16];
    int32_t count;
  };
  using Encoder = int (*)(uint32_t u, char* out, int size);

  explicit UnicodeEncodingMap(const ByteString& name) : encodingName_(name) {}

  ByteString encodingName_;
  Kind kind_ = Kind::File;
  bool unicodeOut_ = false;
  Encoder encoder_ = nullptr;
  std::vector<UnicodeRange> ranges_;
  std::vector<MultiByte> exceptions_;
};
