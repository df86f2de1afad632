// PdfStream: the abstract byte stream every byte of a PDF passes through:
// the whole file, the range of one stream object, a string being decrypted,
// inline image data, and every decoding stage stacked on top of these.
//
// Ownership: a stream is reference counted (count 1 when made). A PdfObject
// of kind Stream shares the top of a chain; a decoding stage owns the stream
// below it exclusively (std::unique_ptr) and deletes it with itself, down to
// the ByteSource made for that stream object. Streams are made with `new`
// through the checked allocator and are deleted through the virtual
// destructor.
//
// Reading happens in passes: restart(), any number of reads, finish().
// Malformed data never raises anything: a stage ends its data early or
// substitutes bytes, and -1 (or a 0 count) marks the end. Reading past the
// end keeps returning the end.
#pragma once

#include <cstdint>

#include "pdf/object/checked_allocator.h"
#include "pdf/object/ref_counted.h"

class ByteSource;
class PdfDict;

// What a stage is; the interpreter and the raster device recognise decoders
// by it. The values are fixed.
enum class DecoderKind : int {
  File = 0,
  AsciiHex = 1,
  Ascii85 = 2,
  Lzw = 3,
  RunLength = 4,
  CcittFax = 5,
  Dct = 6,
  Flate = 7,
  Jbig2 = 8,
  Jpx = 9,
  Other = 10,  // memory sources, the empty decoder, the decrypting stage
};

// Color families a decoder can report for its image (reportImageFormat).
enum ColorModeHint : int { kColorModeGray = 1, kColorModeRgb = 2, kColorModeCmyk = 3 };

class PdfStream : public RefCounted, public CheckedNew {
public:
  PdfStream() = default;
  virtual ~PdfStream();

  virtual DecoderKind kind() const = 0;
  // Back to the first byte of this stage's output (restarts the stages below).
  virtual void restart() = 0;
  // Ends a reading pass (a file source gives its shared file back).
  virtual void finish() {}
  // The next byte 0..255, or -1 at the end.
  virtual int nextByte() = 0;
  // The byte nextByte() would return, without consuming it.
  virtual int peekByte() = 0;
  // The stage's bytes before its row predictor; -1 for stages without one.
  virtual int nextRawByte() { return -1; }

  // Bulk reading. readSome() reads up to n bytes into buf and returns how
  // many it read: at least 1 unless the data has ended (then 0); it may
  // return fewer than n before the end (a source reading out of a content
  // stream does, to never read ahead of what its reader asks for). Stages
  // override it to copy whole runs; the default calls nextByte().
  virtual int32_t readSome(uint8_t* buf, int32_t n);
  // The same over nextRawByte() (the data before a row predictor).
  virtual int32_t readRawSome(uint8_t* buf, int32_t n);
  // Reads exactly n bytes unless the data ends first; returns the count.
  int32_t readBytes(uint8_t* buf, int32_t n);
  int32_t readRawBytes(uint8_t* buf, int32_t n);
  // Reads and drops up to n bytes; returns how many were dropped.
  int64_t skipBytes(int64_t n);

  // One line: null when peekByte() is -1; otherwise the bytes up to (not
  // including) LF, CR, CR LF or the end, at most size-1 of them, 0-terminated
  // in buf. A line end that is reached is consumed; when buf fills first the
  // rest of the line comes with the next call. size must be at least 1.
  virtual char* readLine(char* buf, int32_t size);

  // Byte offset in the underlying source (for a file: the file offset).
  virtual int64_t position() = 0;
  // Sets the source offset: pos from the start, or from the end.
  virtual void seek(int64_t pos, bool fromEnd) = 0;

  // The ByteSource at the bottom of the chain (borrowed).
  virtual ByteSource* source() = 0;
  // The chain below all decoders (borrowed).
  virtual PdfStream* undecoded() = 0;
  // The stream's dictionary (borrowed), or null when it has none.
  virtual PdfDict* dictionary() = 0;
  // Lets a decoder report bits per component and a ColorModeHint; leaves
  // both unchanged when it knows nothing.
  virtual void reportImageFormat(int* bits, int* colorMode) {
    (void)bits;
    (void)colorMode;
  }
  // The stream this stage reads from (borrowed), or null for a source.
  virtual PdfStream* nextInChain() { return nullptr; }
};
