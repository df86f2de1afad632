// The built-in MacRomanEncoding: 256 glyph names (null where the code has no
// character), as tabulated in ISO 32000-1 Annex D. 0xCA repeats "space".
#pragma once

extern const char* const kMacRomanEncoding[256];
