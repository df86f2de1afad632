// A table-driven command-line option parser. The caller describes its
// options as an array of OptionRow ending in a row with a null name;
// parseOptions stores each recognised option's value where its row points
// and removes the consumed words, so that only the program name and the
// positional words stay in argv. The parser knows nothing about the options.
//
// Bad input never stops parsing: a missing or malformed value makes the
// result false and parsing goes on; unknown words are left for the caller.
#pragma once

#include <cstdint>
#include <cstdio>

enum class ArgKind : int32_t {
  Flag = 0,          // int32_t set to 1
  Integer = 1,       // int32_t
  Floating = 2,      // double
  Text = 3,          // bytes into a buffer of `size` bytes, always terminated
  FlagListed = 4,    // the four "listed" kinds only show in the usage listing
  IntegerListed = 5,
  FloatingListed = 6,
  TextListed = 7,
};

struct OptionRow {
  const char* name;   // the option word with its dash, e.g. "-mono"; null ends the table
  ArgKind kind;
  void* value;        // where the value is stored (borrowed)
  int32_t size;       // Text: size of the destination buffer, terminator included
  const char* usage;  // one-line help, or null
};

// Walks argv[1..argc-1]. "--" is removed and ends parsing. A word equal to
// the name of a row of kind Flag..Text (the first such row from the top)
// consumes itself and, for valued kinds, the next word. Returns true when
// every matched option had a valid value. On return argc/argv hold the
// program name and the words not consumed, in their order.
bool parseOptions(const OptionRow* table, int* argc, char* argv[]);

// Writes "Usage: <programName> [options] <positionalText>" and one line per
// row (name, value placeholder, usage) to the standard error stream.
void printOptionUsage(const char* programName, const char* positionalText, const OptionRow* table);
// The same, written to out.
void printOptionUsage(FILE* out, const char* programName, const char* positionalText,
                      const OptionRow* table);

// Optional sign, then decimal digits only. "" and a lone sign pass (value 0).
bool isIntegerText(const char* text);
// Optional sign, digits, optional "." and digits, and (after at least one
// digit) an optional exponent "e"/"E" [sign] digits. "", "+" and "." pass.
bool isNumberText(const char* text);
