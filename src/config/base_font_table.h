// The standard 14 fonts and the files that stand in for them: a Type 1 file
// in the Resource folder beside the program (named after the URW fonts the
// build copies there), else a TrueType file among the installed fonts.
#pragma once

#include <cstdint>

struct BaseFontRow {
  const char* name;      // PDF standard font name, e.g. "Helvetica-Bold"
  const char* type1File;  // file name in the Resource folder
  const char* trueTypeFile;  // Windows core-font file name, or null
};

extern const BaseFontRow kBaseFontTable[14];
