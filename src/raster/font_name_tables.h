// Fixed glyph-name tables that font programs refer to by number: the 258
// standard Macintosh glyph names of TrueType "post" tables, and the CFF
// standard strings, predefined charsets and predefined encodings (Adobe
// Technical Note #5176, appendices A-C).
#pragma once

#include <cstdint>

inline constexpr int kMacGlyphNameCount = 258;
extern const char* const kMacGlyphNames[kMacGlyphNameCount];

// SIDs 0..390 name these strings; higher SIDs index the font's String INDEX.
inline constexpr int kCffStandardStringCount = 391;
extern const char* const kCffStandardStrings[kCffStandardStringCount];

// Predefined encodings: code -> SID (0 = .notdef, i.e. unnamed).
extern const uint16_t kCffStandardEncodingSids[256];
extern const uint16_t kCffExpertEncodingSids[256];

// Predefined charsets: glyph -> SID. ISOAdobe is the identity on 0..228.
inline constexpr int kCffIsoAdobeCharsetCount = 229;
inline constexpr int kCffExpertCharsetCount = 166;
extern const uint16_t kCffExpertCharset[kCffExpertCharsetCount];
inline constexpr int kCffExpertSubsetCharsetCount = 87;
extern const uint16_t kCffExpertSubsetCharset[kCffExpertSubsetCharsetCount];

// The Adobe StandardEncoding as glyph names: code -> name, null for unnamed
// codes.
extern const char* const kType1StandardEncoding[256];
