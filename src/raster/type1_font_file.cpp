/*
 * Scans the clear-text header of a Type 1 font once, on the first call to name(), encoding() or
 * encodingIsStandard(), for the /FontName value and the /Encoding definition. LineReader splits
 * the bytes into lines, and parseCode reads the code after each "dup". For a font's own encoding,
 * the names are copied into encodingNames_, and ownEncoding_ holds pointers into those strings, so
 * encoding() hands out an array that lives as long as the object. A "StandardEncoding" line
 * instead points encoding_ at the shared kType1StandardEncoding table.
 */
#include "raster/type1_font_file.h"

#include <cstring>
#include <string_view>

#include "raster/font_data_reader.h"
#include "raster/font_file_limits.h"

// A null pointer or a non-positive length gives an empty file, so the scan reads no lines and
// finds neither a name nor an encoding.
Type1FontFile::Type1FontFile(const uint8_t* data, int32_t length)
    : data_(data), length_(data && length > 0 ? length : 0) {}

// data_ points into owned_, which must stay declared before data_ so that it is filled first;
// sizes past INT32_MAX are cut to INT32_MAX.
Type1FontFile::Type1FontFile(std::vector<uint8_t> data)
    : owned_(std::move(data)),
      data_(owned_.data()),
      length_(owned_.size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(owned_.size())) {}

const char* Type1FontFile::name() {
  if (!scanned_) scan();
  return hasName_ ? name_.c_str() : nullptr;
}

const char* const* Type1FontFile::encoding() {
  if (!scanned_) scan();
  return encoding_;
}

bool Type1FontFile::encodingIsStandard() {
  if (!scanned_) scan();
  return encoding_ == kType1StandardEncoding;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isNameEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Walks the data line by line; a line ends at CR, LF or CR LF.
class LineReader {
public:
  LineReader(const uint8_t* data, int32_t length) : data_(data), length_(length) {}
  bool atEnd() const { return pos_ >= length_; }
  // The next line without its end, cut to kType1LineBytes.
  std::string_view next() {
    int32_t start = pos_;
    while (pos_ < length_ && data_[pos_] != '\r' && data_[pos_] != '\n') ++pos_;
    int32_t end = pos_;
    if (pos_ < length_ && data_[pos_] == '\r') ++pos_;
    // A CR LF pair counts as one line end, and a lone CR or a lone LF counts as one each; pos_ ==
    // end means no CR was taken, so this LF stands alone.
    if (pos_ < length_ && data_[pos_] == '\n' && (pos_ == end || data_[pos_ - 1] == '\r')) ++pos_;
    int32_t n = end - start;
    // Only the returned view is cut; pos_ is already past the whole line, so the next call starts
    // at the following line.
    if (n > limits::kType1LineBytes) n = limits::kType1LineBytes;
    return {reinterpret_cast<const char*>(data_ + start), static_cast<size_t>(n)};
  }

private:
  const uint8_t* data_;
  int32_t length_;
  int32_t pos_ = 0;
};

// A code after "dup": decimal digits, or "8#" and octal digits. -1 if none.
int parseCode(std::string_view s, size_t* i) {
  int base = 10;
  if (s.substr(*i, 2) == "8#") {
    base = 8;
    *i += 2;
  }
  size_t start = *i;
  long v = 0;
  while (*i < s.size() && s[*i] >= '0' && s[*i] < '0' + base) {
    // Digits past 100000 stop adding to the value so it cannot overflow, and the caller's range
    // check then rejects such a code. Example: "8#101" gives 65.
    if (v < 100000) v = v * base + (s[*i] - '0');
    ++*i;
  }
  return *i == start ? -1 : static_cast<int>(v);
}

}  // namespace

void Type1FontFile::scan() {
  // Set before scanning, so a header without a name or an encoding is scanned only once and later
  // calls just return null.
  scanned_ = true;
  LineReader lines(data_, length_);
  // Stops after kType1HeaderLines lines or once both the name and the encoding are found; lines
  // read inside an encoding block count against kType1EncodingLines, not against this limit.
  for (int n = 0; n < limits::kType1HeaderLines && !lines.atEnd() && !(hasName_ && encoding_); ++n) {
    std::string_view line = lines.next();
    if (!hasName_ && line.starts_with("/FontName")) {
      // The search starts past the 9 characters of "/FontName". Example: "/FontName /Times-Roman
      // def" gives "Times-Roman"; a line without a second slash leaves hasName_ false, so later
      // lines are still tried.
      size_t slash = line.find('/', 9);
      if (slash != std::string_view::npos) {
        size_t end = slash + 1;
        while (end < line.size() && !isNameEnd(line[end])) ++end;
        name_ = std::string(line.substr(slash + 1, end - slash - 1));
        hasName_ = true;
      }
    } else if (!encoding_ && line.starts_with("/Encoding StandardEncoding def")) {
      encoding_ = kType1StandardEncoding;
    } else if (!encoding_ && line.starts_with("/Encoding 256 array")) {
      // All 256 slots start empty and null, so codes with no "dup" line stay unnamed.
      encodingNames_.assign(256, std::string());
      ownEncoding_.fill(nullptr);
      for (int k = 0; k < limits::kType1EncodingLines && !lines.atEnd(); ++k) {
        std::string_view e = lines.next();
        size_t i = 0;
        while (i < e.size() && isBlank(e[i])) ++i;
        e = e.substr(i);
        if (e.starts_with("dup")) {
          i = 3;
          while (i < e.size() && isBlank(e[i])) ++i;
          int code = parseCode(e, &i);
          while (i < e.size() && isBlank(e[i])) ++i;
          if (code >= 0 && code < 256 && i < e.size() && e[i] == '/') {
            size_t end = ++i;
            while (end < e.size() && !isBlank(e[end])) ++end;
            // A repeated code overwrites the earlier name, and its pointer is taken again; the
            // vector is never resized after assign, so each pointer stays tied to its string.
            // Example: "dup 32 /space put" names code 32 "space".
            encodingNames_[code] = std::string(e.substr(i, end - i));
            ownEncoding_[code] = encodingNames_[code].c_str();
          }
        } else {
          // "readonly def" (or any "x def") ends the encoding.
          size_t t = 0;
          while (t < e.size() && !isBlank(e[t])) ++t;
          while (t < e.size() && isBlank(e[t])) ++t;
          size_t t2 = t;
          while (t2 < e.size() && !isBlank(e[t2])) ++t2;
          // The test is on the second blank-separated word, as in "readonly def"; any other line
          // is skipped.
          if (e.substr(t, t2 - t) == "def") break;
        }
      }
      // Set even when no entry was read, in which case encoding() returns an array of 256 nulls.
      encoding_ = ownEncoding_.data();
    }
  }
}

std::unique_ptr<Type1FontFile> loadType1FontFile(const char* path) {
  auto bytes = readFontFileBytes(path);
  if (!bytes) return nullptr;
  return std::make_unique<Type1FontFile>(std::move(*bytes));
}
