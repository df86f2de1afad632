/*
 * Supplies PdfStream's default bulk and line reading on top of the per-byte virtuals. readSome()
 * and readRawSome() pull one byte at a time until -1. readBytes(), readRawBytes() and skipBytes()
 * loop over those virtual calls, so a stage's faster override is used. readLine() works through
 * peekByte() and nextByte().
 */
#include "pdf/object/pdf_stream.h"

PdfStream::~PdfStream() = default;

int32_t PdfStream::readSome(uint8_t* buf, int32_t n) {
  int32_t i = 0;
  for (; i < n; ++i) {
    int c = nextByte();
    if (c < 0) break;
    buf[i] = static_cast<uint8_t>(c);
  }
  return i;
}

int32_t PdfStream::readRawSome(uint8_t* buf, int32_t n) {
  int32_t i = 0;
  for (; i < n; ++i) {
    int c = nextRawByte();
    if (c < 0) break;
    buf[i] = static_cast<uint8_t>(c);
  }
  return i;
}

int32_t PdfStream::readBytes(uint8_t* buf, int32_t n) {
  int32_t done = 0;
  // Loops because readSome() may return fewer bytes than asked before the end; a 0 count means the
  // data has ended.
  while (done < n) {
    int32_t got = readSome(buf + done, n - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

int32_t PdfStream::readRawBytes(uint8_t* buf, int32_t n) {
  int32_t done = 0;
  while (done < n) {
    int32_t got = readRawSome(buf + done, n - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

int64_t PdfStream::skipBytes(int64_t n) {
  uint8_t scratch[4096];
  int64_t done = 0;
  while (done < n) {
    // Chunks of at most 4096 bytes: n = 10000 reads 4096, 4096, then 1808.
    int64_t want = n - done < static_cast<int64_t>(sizeof scratch) ? n - done : static_cast<int64_t>(sizeof scratch);
    int32_t got = readSome(scratch, static_cast<int32_t>(want));
    if (got <= 0) break;
    done += got;
  }
  return done;
}

char* PdfStream::readLine(char* buf, int32_t size) {
  // Null only when nothing is left; an empty line still returns buf holding an empty string.
  if (peekByte() < 0) return nullptr;
  int32_t i = 0;
  while (i < size - 1) {
    int c = peekByte();
    if (c < 0) break;
    if (c == '\n') {
      nextByte();
      break;
    }
    if (c == '\r') {
      nextByte();
      // CR LF counts as one line end, and both bytes are consumed.
      if (peekByte() == '\n') nextByte();
      break;
    }
    buf[i++] = static_cast<char>(nextByte());
  }
  if (size > 0) buf[i] = 0;
  return buf;
}
