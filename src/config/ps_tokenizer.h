// PsTokenizer: the token reader of CMap, ToUnicode and Unicode-map files.
//
//   PsTokenizer tok(PsTokenizer::fromText("/WMode 1 def"));
//   char token[256]; int length;
//   while (tok.nextToken(token, sizeof token, &length)) { ... }
//
// Tokens are PostScript-like: "(...)" strings kept whole without escape
// processing, "<...>" hex strings with white space dropped, "[" and "]"
// alone, and regular tokens up to the next white space or delimiter; "%"
// comments run to the end of the line. Tokens longer than the buffer are
// cut (the rest is consumed). Nothing fails: the end of input ends tokens.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

class ResourceFile;

class PsTokenizer {
public:
  // Returns the next character (0..255) or -1 at the end.
  using NextChar = std::function<int()>;

  explicit PsTokenizer(NextChar next) : next_(std::move(next)) {}

  // Reads from an open file of the file-open layer (borrowed, not closed).
  static NextChar fromFile(ResourceFile* file);
  // Reads from text, which must outlive the tokenizer; stops at a 0 byte.
  static NextChar fromText(std::string_view text);

  // True with a token in buffer (0-terminated, length in *length); false at
  // the end of input with an empty token. size must be at least 1.
  bool nextToken(char* buffer, int size, int* length);

private:
  int peek();
  int take();

  NextChar next_;
  int lookahead_ = -2;  // -2: nothing looked at yet
};
