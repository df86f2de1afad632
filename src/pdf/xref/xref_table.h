// XrefTable: where every object of a PDF file is stored, the trailer, and
// the fetching of any indirect object.
//
// Reads classic cross-reference sections, cross-reference streams, hybrid
// files ("XRefStm"), and update chains linked by "Prev" (a position seen
// twice ends the chain). When the table cannot be read, lists an object at
// an offset beyond the end of the file, or yields no "Root" reference, it is
// rebuilt by scanning the file line by line for object headers, trailers and
// "endstream" lines; the "endstream" positions let the parser repair wrong
// stream lengths (streamEnd). A rebuild that finds objects but no trailer
// keeps them: the table is valid with no catalog reference, and the
// document looks for its catalog among the objects (objectsInFileOrder). Objects stored in object
// streams are served from a few cached decoded ObjectGroups, and every
// object fetched (except streams) is kept in a bounded ObjectCache, so a
// reference met again is not parsed again.
//
// Offsets in the table are relative to the source's start offset (the
// "%PDF-" header); positions given to and returned by streamEnd() are
// absolute source positions. Once setDecryption() has installed a file key,
// every string and stream of every object fetched from the file body is
// decrypted with its object's own key.
//
// Ownership: the source is borrowed and must outlive the table; the table
// owns its slots, trailer, stream-end list, cached groups and objects. Bad input never
// throws (except GMemException for exhausted memory) and prints nothing: a
// fetch of anything inconsistent yields Null.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "pdf/object/object_ref.h"
#include "pdf/object/object_resolver.h"
#include "pdf/object/pdf_object.h"
#include "pdf/xref/crypt_cipher.h"
#include "pdf/xref/object_cache.h"
#include "pdf/xref/xref_slot_table.h"

class ByteSource;
class FileKeyDecrypter;
class ObjectGroup;
class PdfDict;

class XrefTable final : public ObjectResolver {
public:
  // Open errors (the PdfDocument error codes they become).
  static constexpr int kErrorNone = 0;
  static constexpr int kErrorDamaged = 3;

  // Reads or rebuilds the table from source (borrowed).
  explicit XrefTable(ByteSource* source);
  ~XrefTable() override;
  XrefTable(const XrefTable&) = delete;
  XrefTable& operator=(const XrefTable&) = delete;

  bool isValid() const { return ok_; }
  int openError() const { return error_; }

  // The object (num, gen), or Null.
  PdfObject fetch(int32_t num, int32_t gen) override;

  // The trailer dictionary (bound to this table), or None when none was found.
  const PdfObject& trailer() const { return trailer_; }
  PdfDict* trailerDict() const { return trailer_.isDict() ? trailer_.getDict() : nullptr; }
  ObjectRef catalogRef() const { return catalogRef_; }
  // Number of object numbers the table covers.
  int32_t size() const { return static_cast<int32_t>(slots_.size()); }
  // The slot of num, or null outside the table.
  const XrefSlot* slot(int32_t num) const {
    return num >= 0 && num < size() ? &slots_[static_cast<size_t>(num)] : nullptr;
  }
  // The "startxref" target (0 when there was none).
  uint32_t lastXrefPosition() const { return lastXrefPos_; }
  // True when the table had to be rebuilt by scanning the file.
  bool wasRebuilt() const { return rebuilt_; }

  // Memory the table holds (for tests of its bounds): pages of slots and
  // decoded object streams.
  size_t allocatedSlotPages() const { return slots_.allocatedPages(); }
  int32_t cachedGroupCount() const { return static_cast<int32_t>(groups_.size()); }
  // Objects parsed from the file or from object streams since opening (cache
  // misses).
  int64_t parsedObjectCount() const { return parsedObjects_; }

  // The first "endstream" line position >= start found by a rebuild.
  bool streamEnd(int64_t start, int64_t* end) const override;
  // The first "endstream" keyword at or after start, for a stream without a
  // usable "Length". The whole file is searched once, on the first call.
  bool endstreamAfter(int64_t start, int64_t* at) override;

  // Rebuilds a table that read cleanly by scanning the file: a table whose
  // offsets point at the wrong objects reads without fault but leads
  // nowhere (the document asks when the page tree yields no page). When the
  // scan finds no object the table stays as it was and false is returned.
  // Objects fetched before stay valid; none is cached any more.
  bool rescan();

  // Every object in use, in the order it stands in the file: objects stored
  // in the file by offset, those in object streams at their stream's offset
  // in their order there. Numbers of the current generation only.
  std::vector<ObjectRef> objectsInFileOrder() const;

  // Installs the file key after authorisation; keyLength is cut to 16 (32
  // for AES-256). Drops the cached object streams and objects.
  void setDecryption(int32_t permissions, bool ownerMatched, const uint8_t* key, int keyLength,
                     CryptCipher cipher) {
    setDecryption(permissions, ownerMatched, key, keyLength, cipher, cipher);
  }
  // The same with strings decrypted by their own cipher (None: not at all).
  void setDecryption(int32_t permissions, bool ownerMatched, const uint8_t* key, int keyLength,
                     CryptCipher streamCipher, CryptCipher stringCipher);
  bool isEncrypted() const { return decrypter_ != nullptr; }
  int32_t permissions() const { return permissions_; }
  bool ownerMatched() const { return ownerMatched_; }

private:
  // ---- opening (xref_table.cpp) ----
  uint32_t findStartXref();
  bool readChain(uint32_t pos);
  // Reads one section at pos (only a cross-reference stream when
  // streamOnly); *prev receives the "Prev" position if any.
  bool readSection(uint32_t pos, bool streamOnly, bool* hasPrev, uint32_t* prev);

  // ---- sections (xref_sections.cpp) ----
  bool readClassicSection(class PdfParser& parser, bool* hasPrev, uint32_t* prev);
  bool readXrefStream(const PdfObject& stream, bool* hasPrev, uint32_t* prev);
  bool readXrefStreamSubsection(class PdfStream* data, const int32_t w[3], int32_t first,
                                int32_t n);
  // Whether numbers first .. first+n-1 may be entered (the object number
  // limit); the table itself grows only as slots are filled.
  static bool coversValidRange(int64_t first, int64_t n);
  // Fills slot num if it is still unset, growing the table as needed.
  void fillSlot(int32_t num, uint32_t offset, int32_t gen, XrefSlotKind kind);
  void growTo(int64_t size);

  // Whether an entry in use lists an offset at or beyond the end of the
  // file, where no object can start.
  bool hasImpossibleOffset();
  void findEndstreamKeywords();

  // ---- reconstruction (xref_rebuild.cpp) ----
  // True when the scan found a trailer with a "Root" reference or at least
  // one object.
  bool rebuild();
  // Scans one line; "trailer" positions are collected in *trailers.
  void scanRebuildLine(const char* line, int64_t linePos, std::vector<int64_t>* trailers);
  // Takes the dictionary at at (read no further than end) as the trailer if
  // its "Root" is a reference.
  bool readRebuildTrailer(int64_t at, int64_t end);
  void adoptXrefStreamChain();

  // ---- fetching ----
  // Both set *sourceBytes to the bytes the object was parsed from.
  PdfObject fetchInFile(int32_t num, int32_t gen, const XrefSlot& slot, int64_t* sourceBytes);
  PdfObject fetchCompressed(int32_t num, const XrefSlot& slot, int64_t* sourceBytes);
  // The decoded object stream streamNum, loading it if it is not cached.
  const ObjectGroup& groupFor(int32_t streamNum);

  ByteSource* source_;
  int64_t start_ = 0;
  bool ok_ = false;
  int error_ = kErrorNone;
  bool rebuilt_ = false;
  XrefSlotTable slots_;
  uint32_t lastXrefPos_ = 0;
  PdfObject trailer_;
  ObjectRef catalogRef_{-1, -1};
  std::vector<int64_t> streamEnds_;
  // Positions of every "endstream" keyword in the file, made on the first
  // endstreamAfter() call.
  std::vector<int64_t> endstreamKeywords_;
  bool endstreamKeywordsFound_ = false;
  // Decoded object streams, most recently used first (see kMaxCachedGroups).
  std::list<std::unique_ptr<ObjectGroup>> groups_;
  // Parsed objects by number and generation (not streams).
  ObjectCache objects_;
  // Set once the document is authorised; holds the only copy of the file key.
  std::unique_ptr<FileKeyDecrypter> decrypter_;
  int fetchDepth_ = 0;
  // Rebuild scan: the last object header line, and the header of the last
  // object that declared itself a cross-reference stream (-1: none).
  int64_t lastHeaderPos_ = -1;
  int64_t xrefStreamPos_ = -1;
  int64_t parsedObjects_ = 0;

  int32_t permissions_ = 0xFFFC;
  bool ownerMatched_ = false;
};
