// PdfParser: assembles the lexer's tokens into objects: arrays,
// dictionaries, indirect references "n g R", and stream objects (a
// dictionary followed by "stream").
//
// The parser owns its lexer and keeps two tokens of look-ahead, except
// after an inline image's "ID": then it reads no token until the caller has
// taken the image data straight from the lexer's current stream; the next
// readObject() starts fresh after the data.
//
// Malformed input never stops it: an unterminated array or dictionary ends
// with what was read; a dictionary key that is not a Name is skipped; a key
// followed by the end or an Error token ends the dictionary; a stream with a
// missing or non-integer "Length" runs to the next "endstream" the resolver
// finds (an Error object without one); a stream whose Length
// does not lead to "endstream" runs on for limits::kStreamLengthRunOn more
// bytes (bounded by the end of the file); containers nested deeper than
// limits::kMaxObjectNesting are skipped whole and read as one Error object.
// Nothing is printed; nothing is thrown except GMemException.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/object/checked_allocator.h"
#include "pdf/object/pdf_object.h"
#include "pdf/parser/pdf_lexer.h"

class ObjectDecrypter;
class ObjectResolver;
class PdfDict;

class PdfParser : public CheckedNew {
public:
  // resolver (borrowed, may be null) is bound to every array and dictionary
  // read, resolves a stream's "Length", and may know stream end positions.
  // Streams are only built when allowStreams is set. Reads two tokens now.
  PdfParser(ObjectResolver* resolver, std::unique_ptr<PdfLexer> lexer, bool allowStreams);
  PdfParser(const PdfParser&) = delete;
  PdfParser& operator=(const PdfParser&) = delete;
  ~PdfParser();

  // Parses the next object. With a decrypter, the strings and streams inside
  // the object are decrypted as belonging to indirect object (objNum,
  // objGen). At the end of the data the result is an EndOfFile object.
  PdfObject readObject(const ObjectDecrypter* decrypter = nullptr, int32_t objNum = 0, int32_t objGen = 0);

  // The lexer's position (of the byte after the look-ahead tokens).
  int64_t position() { return lexer_->position(); }
  PdfLexer* lexer() { return lexer_.get(); }

private:
  PdfObject readObjectAt(int32_t depth, const ObjectDecrypter* decrypter, int32_t objNum, int32_t objGen);
  PdfObject skipNested();
  void advance();
  PdfObject buildStream(PdfObject dict, const ObjectDecrypter* decrypter, int32_t objNum, int32_t objGen);
  PdfObject decryptString(const PdfObject& str, const ObjectDecrypter* decrypter, int32_t objNum,
                          int32_t objGen);

  ObjectResolver* resolver_;
  std::unique_ptr<PdfLexer> lexer_;
  bool allowStreams_;
  PdfObject buf1_;  // the current token
  PdfObject buf2_;  // the token after it
  int32_t inlineImage_ = 0;  // 0, or 1 / 2 after an inline image's "ID"
};
