/*
 * Splits PostScript-like input into tokens through one character source and one character of
 * lookahead. peek() fills the lookahead from the source and take() consumes it. nextToken() skips
 * white space and comments, then reads one string, hex string, bracket or regular token.
 */
#include "config/ps_tokenizer.h"

#include "util/resource_file.h"

namespace {

bool isSpace(int c) {
  return c == 0x00 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isDelimiter(int c) {
  switch (c) {
    case '%': case '(': case ')': case '/': case '<': case '>':
    case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

}  // namespace

PsTokenizer::NextChar PsTokenizer::fromFile(ResourceFile* file) {
  return [file] { return getResourceByte(file); };
}

PsTokenizer::NextChar PsTokenizer::fromText(std::string_view text) {
  // The position lives inside the lambda, so each NextChar made here reads the text once from its
  // start.
  return [text, pos = size_t{0}]() mutable {
    if (pos >= text.size() || text[pos] == '\0') return -1;
    return static_cast<int>(static_cast<unsigned char>(text[pos++]));
  };
}

int PsTokenizer::peek() {
  // -2 marks an empty lookahead because -1 already means end of input.
  if (lookahead_ == -2) lookahead_ = next_();
  return lookahead_;
}

int PsTokenizer::take() {
  int c = peek();
  lookahead_ = -2;
  return c;
}

bool PsTokenizer::nextToken(char* buffer, int size, int* length) {
  int n = 0;
  auto put = [&](int c) {
    // Characters past size - 1 are dropped, which keeps one byte for the terminating 0.
    if (n < size - 1) buffer[n++] = static_cast<char>(c);
  };
  auto finish = [&](bool ok) {
    buffer[n] = '\0';
    *length = n;
    return ok;
  };

  // White space and comments.
  for (;;) {
    int c = peek();
    if (c < 0) return finish(false);
    if (isSpace(c)) {
      take();
    } else if (c == '%') {
      while ((c = peek()) >= 0 && c != '\n' && c != '\r') take();
    } else {
      break;
    }
  }

  int c = take();
  if (c == '(') {
    put(c);
    bool backslash = false;
    while ((c = take()) >= 0) {
      put(c);
      // A ')' right after a backslash is kept as part of the string instead of ending it.
      if (c == ')' && !backslash) break;
      backslash = (c == '\\');
    }
  } else if (c == '<') {
    put(c);
    while ((c = take()) >= 0) {
      if (isSpace(c)) continue;
      put(c);
      if (c == '>') break;
    }
  } else if (c == '[' || c == ']') {
    put(c);
  } else {
    // A regular token; a delimiter other than the ones above starts one.
    put(c);
    while ((c = peek()) >= 0 && !isSpace(c) && !isDelimiter(c)) put(take());
  }
  return finish(true);
}
