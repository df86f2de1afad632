// The resources compiled into the program: the configuration text "rc" and
// the language files (glyph-name and Unicode-map files) it registers. The
// table lists every built-in name; rows the program has no file for have
// length 0 and count as absent. The data comes from
// resources/embedded/gen_embedded.py (embedded_resources_data.cpp).
#pragma once

#include "util/resource_file.h"

extern const EmbeddedResource kEmbeddedResources[];
extern const int kEmbeddedResourceCount;
extern const unsigned char kEmbeddedScrambleKey;

// Hands the table to the file-open layer; called once at start-up, before
// anything opens a file.
void installEmbeddedResources();
