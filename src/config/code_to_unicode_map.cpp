/*
 * Builds and reads CodeToUnicodeMap tables. map_ holds one Unicode value per code, 0 meaning none;
 * a code with a sequence has 0 in map_ and its values in multi_, found by code through
 * multiIndex_. The Unicode-to-Unicode reader and the ToUnicode parser fill these through
 * setMapping and addMapping, which grow map_ with growToCover and drop codes at or above
 * kMaxUnicodeMapCodes; fromCidToUnicodeFile and from8BitTable fill map_ directly. unicodeForCode
 * checks map_ first and only then the sequences.
 */
#include "config/code_to_unicode_map.h"

#include <algorithm>
#include <cstring>

#include "config/ps_tokenizer.h"
#include "util/file_helpers.h"
#include "util/hex_digits.h"
#include "util/limits.h"
#include "util/resource_file.h"

namespace {

constexpr int kTokenSize = 256;

// A bracketed code of exactly nDigits hex digits.
bool parseBracketedCode(const char* token, int length, int nDigits, uint32_t* code) {
  // E.g. with nDigits 4, "<0041>" has length 6 and passes, while "<41>" fails.
  if (length != nDigits + 2 || token[0] != '<' || token[length - 1] != '>') return false;
  int digits = 0;
  *code = parseHexPrefix(token + 1, nDigits, &digits);
  return digits == nDigits;
}

bool isBracketed(const char* token, int length) {
  return length >= 2 && token[0] == '<' && token[length - 1] == '>';
}

// Splits a line into blank-, tab- and line-end-separated tokens.
int splitLine(char* line, char** tokens, int max) {
  // Cuts line in place, writing a null after each token; once max tokens are found, the rest of
  // the line is ignored.
  int n = 0;
  char* p = line;
  while (*p && n < max) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (!*p) break;
    tokens[n++] = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    if (*p) *p++ = '\0';
  }
  return n;
}

}  // namespace

SharedRef<CodeToUnicodeMap> CodeToUnicodeMap::fromCidToUnicodeFile(const ByteString& fileName,
                                                                   const ByteString& collection) {
  ResourceFile* file = openResourceFile(fileName.chars(), "r");
  if (!file) return nullptr;
  SharedRef<CodeToUnicodeMap> map = SharedRef<CodeToUnicodeMap>::adopt(new CodeToUnicodeMap());
  map->hasTag_ = true;
  map->tag_ = collection;
  std::vector<uint32_t>& values = map->map_;
  values.reserve(32768);
  char line[64];
  // Line n gives CID n; a line without leading hex stores 0, so later lines keep their positions.
  // Reading stops after kMaxUnicodeMapCodes lines.
  while (values.size() < limits::kMaxUnicodeMapCodes && readLine(line, sizeof line, file)) {
    int digits = 0;
    uint32_t u = parseHexPrefix(line, static_cast<int>(std::strlen(line)), &digits);
    values.push_back(digits > 0 ? u : 0);
  }
  closeResourceFile(file);
  return map;
}

SharedRef<CodeToUnicodeMap> CodeToUnicodeMap::fromUnicodeToUnicodeFile(const ByteString& fileName) {
  ResourceFile* file = openResourceFile(fileName.chars(), "r");
  if (!file) return nullptr;
  SharedRef<CodeToUnicodeMap> map = SharedRef<CodeToUnicodeMap>::adopt(new CodeToUnicodeMap());
  map->hasTag_ = true;
  map->tag_ = fileName;
  // Starts at 4096 codes and doubles as needed; the end trims to the highest code used.
  map->map_.assign(4096, 0);
  uint32_t highest = 0;
  bool any = false;
  char line[256];
  while (readLine(line, sizeof line, file)) {
    char* tokens[1 + kMaxValues];
    // The first token is the code and up to kMaxValues values follow; any later tokens are
    // ignored.
    const int n = splitLine(line, tokens, 1 + kMaxValues);
    if (n < 2) continue;
    int digits = 0;
    const uint32_t code = parseHexPrefix(tokens[0], static_cast<int>(std::strlen(tokens[0])), &digits);
    if (digits == 0 || code >= limits::kMaxUnicodeMapCodes) continue;
    uint32_t values[kMaxValues];
    int count = 0;
    for (int i = 1; i < n; ++i) {
      int d = 0;
      const uint32_t u = parseHexPrefix(tokens[i], static_cast<int>(std::strlen(tokens[i])), &d);
      // Tokens without leading hex are dropped, so the kept values stay packed.
      if (d > 0) values[count++] = u;
    }
    if (count == 0) continue;
    while (code >= map->map_.size()) map->map_.resize(map->map_.size() * 2, 0);
    map->setMapping(code, values, count);
    highest = std::max(highest, code);
    any = true;
  }
  closeResourceFile(file);
  // A file with no usable lines gives an empty map, so every lookup returns 0.
  map->map_.resize(any ? highest + 1 : 0);
  return map;
}

SharedRef<CodeToUnicodeMap> CodeToUnicodeMap::from8BitTable(const uint32_t table[256]) {
  SharedRef<CodeToUnicodeMap> map = SharedRef<CodeToUnicodeMap>::adopt(new CodeToUnicodeMap());
  map->map_.assign(table, table + 256);
  return map;
}

SharedRef<CodeToUnicodeMap> CodeToUnicodeMap::fromToUnicodeText(std::string_view text, int nBits,
                                                                 const ToUnicodeOpener& open) {
  SharedRef<CodeToUnicodeMap> map = SharedRef<CodeToUnicodeMap>::adopt(new CodeToUnicodeMap());
  map->map_.assign(256, 0);
  map->mergeToUnicodeText(text, nBits, open);
  return map;
}

void CodeToUnicodeMap::mergeToUnicodeText(std::string_view text, int nBits, const ToUnicodeOpener& open) {
  PsTokenizer tokens(PsTokenizer::fromText(text));
  parseToUnicode(tokens, nBits, open, 0);
}

void CodeToUnicodeMap::parseToUnicode(PsTokenizer& tokens, int nBits, const ToUnicodeOpener& open,
                                      int depth) {
  // E.g. nBits 16 needs 4-digit codes, nBits 8 needs 2.
  const int nDigits = nBits / 4;
  char prev[kTokenSize], cur[kTokenSize], tok3[kTokenSize];
  int prevLen = 0, curLen = 0, len3 = 0;
  if (!tokens.nextToken(prev, kTokenSize, &prevLen)) return;
  while (tokens.nextToken(cur, kTokenSize, &curLen)) {
    // The used map is read into this same map, keeping the entries so far, before the rest of this
    // text, whose entries can override it.
    if (!std::strcmp(cur, "usecmap") && prev[0] == '/') {
      if (open && depth < limits::kMaxUseCMapDepth) {
        if (ResourceFile* file = open(ByteString(prev + 1))) {
          PsTokenizer used(PsTokenizer::fromFile(file));
          parseToUnicode(used, nBits, open, depth + 1);
          closeResourceFile(file);
        }
      }
    } else if (!std::strcmp(cur, "beginbfchar")) {
      while (tokens.nextToken(prev, kTokenSize, &prevLen) && std::strcmp(prev, "endbfchar")) {
        if (!tokens.nextToken(cur, kTokenSize, &curLen) || !std::strcmp(cur, "endbfchar")) break;
        uint32_t code;
        // The destination is passed as its digits only: brackets stripped, length less 2.
        if (parseBracketedCode(prev, prevLen, nDigits, &code) && isBracketed(cur, curLen)) {
          addMapping(code, cur + 1, curLen - 2, 0);
        }
      }
    } else if (!std::strcmp(cur, "beginbfrange")) {
      while (tokens.nextToken(prev, kTokenSize, &prevLen) && std::strcmp(prev, "endbfrange")) {
        if (!tokens.nextToken(cur, kTokenSize, &curLen) || !std::strcmp(cur, "endbfrange")) break;
        if (!tokens.nextToken(tok3, kTokenSize, &len3) || !std::strcmp(tok3, "endbfrange")) break;
        uint32_t start = 0, end = 0;
        const bool codesOk = parseBracketedCode(prev, prevLen, nDigits, &start) &&
                             parseBracketedCode(cur, curLen, nDigits, &end);
        if (!std::strcmp(tok3, "[")) {
          // One destination per code from start on, up to "]".
          uint32_t code = start;
          while (tokens.nextToken(tok3, kTokenSize, &len3) && std::strcmp(tok3, "]")) {
            // Skipped items still advance code, so each item stays at its position; items past end
            // are read but dropped.
            if (codesOk && code <= end && isBracketed(tok3, len3)) addMapping(code, tok3 + 1, len3 - 2, 0);
            ++code;
          }
        } else if (codesOk && isBracketed(tok3, len3)) {
          // The bound caps the loop; e.g. <0020> <0022> <0041> maps 0x20, 0x21 and 0x22 to 0x41,
          // 0x42 and 0x43.
          const uint32_t last = std::min(end, limits::kMaxUnicodeMapCodes - 1);
          for (uint32_t code = start; code <= last; ++code) addMapping(code, tok3 + 1, len3 - 2, code - start);
        }
      }
    } else {
      // An unhandled token becomes prev; continue skips the refetch below, which only follows a
      // handled keyword or section.
      std::memcpy(prev, cur, static_cast<size_t>(curLen) + 1);
      prevLen = curLen;
      continue;
    }
    if (!tokens.nextToken(prev, kTokenSize, &prevLen)) return;
  }
}

bool CodeToUnicodeMap::growToCover(uint32_t code, uint32_t roundTo) {
  if (code >= limits::kMaxUnicodeMapCodes) return false;
  // E.g. code 300 with roundTo 256 grows map_ to 512 entries.
  if (code >= map_.size()) map_.resize((code / roundTo + 1) * roundTo, 0);
  return true;
}

void CodeToUnicodeMap::addMapping(uint32_t code, const char* hex, int hexLength, uint32_t offset) {
  if (!growToCover(code, 256)) return;
  // Up to four digits make one value with offset added: "0041" at offset 2 gives 0x43.
  if (hexLength <= 4) {
    int digits = 0;
    const uint32_t u = parseHexPrefix(hex, hexLength, &digits);
    map_[code] = u + offset;
    return;
  }
  uint32_t values[kMaxValues];
  int count = 0;
  // Longer destinations split into 4-digit groups, at most 8, with a partial last group ignored:
  // "00660069" gives 0x66, 0x69.
  for (int i = 0; i + 4 <= hexLength && count < kMaxValues; i += 4) {
    int digits = 0;
    values[count++] = parseHexPrefix(hex + i, 4, &digits);
  }
  if (count == 0) return;
  values[count - 1] += offset;
  map_[code] = 0;
  setMulti(code, values, count);
}

void CodeToUnicodeMap::setMulti(uint32_t code, const uint32_t* values, int count) {
  MultiEntry entry{};
  entry.count = std::min(count, kMaxValues);
  std::copy(values, values + entry.count, entry.values);
  auto it = multiIndex_.find(code);
  // A code set again reuses its slot, so multi_ holds one entry per code.
  if (it != multiIndex_.end()) {
    multi_[it->second] = entry;
  } else {
    multiIndex_.emplace(code, multi_.size());
    multi_.push_back(entry);
  }
}

void CodeToUnicodeMap::setMapping(uint32_t code, const uint32_t* values, int count) {
  if (count <= 0 || !growToCover(code, 256)) return;
  // A single value hides any sequence set earlier, since lookups read map_ first; a value of 0
  // leaves the code to its sequence, if any.
  if (count == 1) {
    map_[code] = values[0];
  } else {
    map_[code] = 0;
    setMulti(code, values, count);
  }
}

int CodeToUnicodeMap::unicodeForCode(uint32_t code, uint32_t* out, int max) const {
  if (code >= map_.size() || max <= 0) return 0;
  if (map_[code]) {
    out[0] = map_[code];
    return 1;
  }
  auto it = multiIndex_.find(code);
  if (it == multiIndex_.end()) return 0;
  const MultiEntry& entry = multi_[it->second];
  // A sequence longer than max is cut to max values.
  const int n = std::min(entry.count, max);
  std::copy(entry.values, entry.values + n, out);
  return n;
}
