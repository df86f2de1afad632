// DisplayFontEntry: a font file on disk that stands in for a font a PDF file
// names but does not embed. The settings' registries own their entries;
// lookups hand out copies.
#pragma once

#include "util/byte_string.h"

enum class DisplayFontKind {
  Type1 = 0,     // a Type 1 font file (.pfa or .pfb)
  TrueType = 1,  // a TrueType file, or one face of a TrueType collection
};

struct DisplayFontEntry {
  ByteString name;  // the font name it is registered under
  DisplayFontKind kind = DisplayFontKind::Type1;
  ByteString file;  // full path
  // Face to load from the file with FreeType: the face inside a collection
  // (.ttc) or a variable font's named instance; 0 for a single-font file.
  int faceIndex = 0;
};
