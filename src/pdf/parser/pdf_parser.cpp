#include "pdf/parser/pdf_parser.h"

#include <algorithm>
#include <utility>

#include "filters/filter_chain.h"
#include "filters/memory_source.h"
#include "pdf/object/byte_source.h"
#include "pdf/object/object_resolver.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "pdf/parser/object_decrypter.h"
#include "util/limits.h"

PdfParser::PdfParser(ObjectResolver* resolver, std::unique_ptr<PdfLexer> lexer, bool allowStreams)
    : resolver_(resolver), lexer_(std::move(lexer)), allowStreams_(allowStreams) {
  buf1_ = lexer_->nextToken();
  buf2_ = lexer_->nextToken();
}

PdfParser::~PdfParser() = default;

// Steps the look-ahead. After an inline image's "ID" the parser stops
// reading tokens (the image data follows) for two steps; the caller reads
// the data from the lexer's stream in between.
void PdfParser::advance() {
  if (inlineImage_ > 0) {
    inlineImage_ = inlineImage_ == 1 ? 2 : 0;
  } else if (buf2_.isCommand("ID")) {
    lexer_->skipOneByte();  // the separator after "ID"
    inlineImage_ = 1;
  }
  buf1_ = std::move(buf2_);
  if (inlineImage_ > 0)
    buf2_ = PdfObject::makeNull();
  else
    buf2_ = lexer_->nextToken();
}

PdfObject PdfParser::readObject(const ObjectDecrypter* decrypter, int32_t objNum, int32_t objGen) {
  return readObjectAt(0, decrypter, objNum, objGen);
}

PdfObject PdfParser::readObjectAt(int32_t depth, const ObjectDecrypter* decrypter, int32_t objNum,
                                  int32_t objGen) {
  if (inlineImage_ == 2) {
    // Fresh tokens after the inline image data.
    buf1_ = lexer_->nextToken();
    buf2_ = lexer_->nextToken();
    inlineImage_ = 0;
  }

  if (buf1_.isCommand("[")) {
    if (depth >= limits::kMaxObjectNesting) return skipNested();
    advance();
    PdfObject obj = PdfObject::makeArray(resolver_);
    PdfArray* array = obj.getArray();
    while (!buf1_.isCommand("]") && !buf1_.isEOF())
      array->append(readObjectAt(depth + 1, decrypter, objNum, objGen));
    advance();  // over "]", or past the end
    return obj;
  }

  if (buf1_.isCommand("<<")) {
    if (depth >= limits::kMaxObjectNesting) return skipNested();
    advance();
    PdfObject obj = PdfObject::makeDict(resolver_);
    PdfDict* dict = obj.getDict();
    while (!buf1_.isCommand(">>") && !buf1_.isEOF()) {
      if (!buf1_.isName()) {
        advance();  // not a key: skipped
        continue;
      }
      PdfObject key = std::move(buf1_);
      advance();
      if (buf1_.isEOF() || buf1_.isError()) break;  // the key is dropped
      dict->insert(std::move(key), readObjectAt(depth + 1, decrypter, objNum, objGen));
    }
    if (allowStreams_ && buf2_.isCommand("stream")) {
      PdfObject stream = buildStream(std::move(obj), decrypter, objNum, objGen);
      return stream.isStream() ? std::move(stream) : PdfObject::makeError();
    }
    advance();  // over ">>"
    return obj;
  }

  if (buf1_.isInt()) {
    const int32_t num = buf1_.getInt();
    advance();
    if (buf1_.isInt() && buf2_.isCommand("R")) {
      PdfObject ref = PdfObject::makeRef(num, buf1_.getInt());
      advance();
      advance();
      return ref;
    }
    return PdfObject::makeInt(num);
  }

  if (buf1_.isString() && decrypter) {
    PdfObject str = decryptString(buf1_, decrypter, objNum, objGen);
    advance();
    return str;
  }

  PdfObject obj = std::move(buf1_);
  advance();
  return obj;
}

// Too deep: the whole construct, up to its balancing close (or the end of
// the data), is skipped and stands as one Error object.
PdfObject PdfParser::skipNested() {
  int64_t level = 0;
  do {
    if (buf1_.isEOF()) break;
    if (buf1_.isCommand("[") || buf1_.isCommand("<<"))
      ++level;
    else if (buf1_.isCommand("]") || buf1_.isCommand(">>"))
      --level;
    advance();
  } while (level > 0);
  return PdfObject::makeError();
}

PdfObject PdfParser::decryptString(const PdfObject& str, const ObjectDecrypter* decrypter, int32_t objNum,
                                   int32_t objGen) {
  const ByteString& bytes = str.getString();
  auto source = std::make_unique<MemorySource>(reinterpret_cast<const uint8_t*>(bytes.chars()), 0,
                                               bytes.length());
  std::unique_ptr<PdfStream> stage = decrypter->decryptingStringStage(std::move(source), objNum, objGen);
  ByteString out;
  if (!stage) return PdfObject::makeString(std::move(out));
  stage->restart();
  uint8_t buf[256];
  for (;;) {
    int32_t got = stage->readSome(buf, sizeof buf);
    if (got <= 0) break;
    out.append(reinterpret_cast<const char*>(buf), got);
  }
  stage->finish();
  return PdfObject::makeString(std::move(out));
}

// Called with ">>" as the current token and "stream" next. Returns a Stream
// object, or None when the stream cannot be built.
PdfObject PdfParser::buildStream(PdfObject dict, const ObjectDecrypter* decrypter, int32_t objNum,
                                 int32_t objGen) {
  lexer_->skipLine();  // the end of the "stream" line
  const int64_t pos = lexer_->position();

  PdfStream* current = lexer_->currentStream();
  if (!current) return PdfObject();
  ByteSource* source = current->source();

  PdfObject lengthObj = dict.getDict()->find("Length");
  int64_t length = 0;
  int64_t end = 0;
  if (resolver_ && resolver_->streamEnd(pos, &end)) {
    length = end - pos;
  } else if (lengthObj.isInt()) {
    length = lengthObj.getInt();
  } else if (resolver_ && resolver_->endstreamAfter(pos, &end)) {
    // No usable "Length": the data runs to the next "endstream", less the
    // end-of-line marker before it (ISO 32000-1, 7.3.8.1).
    length = end - pos;
    current->seek(std::max(pos, end - 2), false);
    const int before = length >= 2 ? current->nextByte() : -1;
    const int last = length >= 1 ? current->nextByte() : -1;
    if (last == '\n' || last == '\r') --length;
    if (last == '\n' && before == '\r') --length;
  } else {
    return PdfObject();
  }

  // Look for "endstream" where Length says the data ends; without it the
  // stream runs on (a limited source still stops at the end of the file).
  current->seek(pos + length, false);
  advance();
  advance();
  if (buf1_.isCommand("endstream"))
    advance();
  else
    length += limits::kStreamLengthRunOn;

  PdfDict* dictPtr = dict.getDict();
  std::unique_ptr<ByteSource> sub = source->subStream(pos, true, length, dict);
  if (!sub) return PdfObject();
  std::unique_ptr<PdfStream> stream = std::move(sub);
  if (decrypter) {
    stream = decrypter->decryptingStage(std::move(stream), objNum, objGen);
    if (!stream) return PdfObject();
  }
  stream = buildFilterChain(std::move(stream), dictPtr);
  return PdfObject::makeStream(std::move(stream));
}
