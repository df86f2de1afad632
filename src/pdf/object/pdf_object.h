// PdfObject: the value type the whole PDF engine passes around.
//
// A small tagged record (kind + 8-byte payload) with value semantics:
//  - Boolean, Integer, Real, Reference, Null, Error, EndOfFile and None are
//    plain values.
//  - String (a ByteString, may hold 0 bytes), Name (text without the leading
//    slash, #xx already decoded) and Command (an operator or keyword such as
//    "BT", "[", "<<", "R", "obj") own their text; copying an object copies
//    the text.
//  - Array, Dictionary and Stream are shared: copying an object adds a
//    reference count to the container, destroying it drops one, and the
//    container is deleted with its last count.
// Copying is the "duplicate" operation, destruction (or release()) is the
// "release" operation; release() leaves the object of kind None.
//
// getName() and getCommand() point into the object: the text is valid while
// the object exists and is not moved or reassigned.
//
// Bad input never reaches this type as an exception: accessors must only be
// called for the matching kind (check with isXxx() first; a mismatched
// accessor is a programming error, asserted in debug builds). The text
// accessors (isName(text), isCommand(text), isDict(type)) are safe on any
// kind and just answer false.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "pdf/object/object_ref.h"
#include "pdf/object/ref_counted.h"
#include "util/byte_string.h"

class ObjectResolver;
class PdfArray;
class PdfDict;
class PdfStream;

// The kinds, in the order of the enumeration other modules rely on.
enum class ObjectKind : uint8_t {
  Boolean = 0,
  Integer = 1,
  Real = 2,
  String = 3,
  Name = 4,
  Null = 5,
  Array = 6,
  Dictionary = 7,
  Stream = 8,
  Reference = 9,
  Command = 10,
  Error = 11,
  EndOfFile = 12,
  None = 13,
};

class PdfObject {
public:
  // A None object (the state of an unset or released object).
  PdfObject() noexcept : kind_(ObjectKind::None) { u_.i = 0; }

  static PdfObject makeBool(bool v);
  static PdfObject makeInt(int32_t v);
  static PdfObject makeReal(double v);
  static PdfObject makeString(ByteString s);
  static PdfObject makeString(const char* bytes, int32_t n);
  // Copies text up to its first 0 byte.
  static PdfObject makeName(const char* text);
  static PdfObject makeNull();
  // A new empty container bound to resolver (may be null), count 1.
  static PdfObject makeArray(ObjectResolver* resolver);
  static PdfObject makeDict(ObjectResolver* resolver);
  // Wraps an existing container (adds nothing: the RefPtr's count moves in).
  static PdfObject makeArray(RefPtr<PdfArray> array);
  static PdfObject makeDict(RefPtr<PdfDict> dict);
  // Takes over one count of the stream (a new stream's only count).
  static PdfObject makeStream(std::unique_ptr<PdfStream> stream);
  static PdfObject makeStream(RefPtr<PdfStream> stream);
  static PdfObject makeRef(int32_t num, int32_t gen);
  static PdfObject makeCommand(const char* text);
  static PdfObject makeError();
  static PdfObject makeEndOfFile();

  PdfObject(const PdfObject& other) : kind_(other.kind_), inlineText_(other.inlineText_), u_(other.u_) {
    if (ownsPayload()) copyPayload();
  }
  PdfObject(PdfObject&& other) noexcept : kind_(other.kind_), inlineText_(other.inlineText_), u_(other.u_) {
    other.kind_ = ObjectKind::None;
    other.inlineText_ = false;
  }
  PdfObject& operator=(const PdfObject& other) {
    if (this != &other) {
      PdfObject copy(other);
      swap(copy);
    }
    return *this;
  }
  PdfObject& operator=(PdfObject&& other) noexcept {
    if (this != &other) {
      release();
      kind_ = other.kind_;
      inlineText_ = other.inlineText_;
      u_ = other.u_;
      other.kind_ = ObjectKind::None;
      other.inlineText_ = false;
    }
    return *this;
  }
  ~PdfObject() { release(); }

  void swap(PdfObject& other) noexcept;

  // A copy (String, Name and Command text copied; containers shared).
  PdfObject duplicate() const { return *this; }
  // A Reference with a resolver: the fetched object. Otherwise a duplicate.
  PdfObject resolve(ObjectResolver* resolver) const;
  // Frees owned text, drops a container count; the object becomes None.
  void release() {
    if (ownsPayload()) releasePayload();
    kind_ = ObjectKind::None;
    inlineText_ = false;
  }

  ObjectKind kind() const { return kind_; }
  // The kind's name ("boolean", "integer", ... "none"), for diagnostics.
  const char* kindName() const;

  bool isBool() const { return kind_ == ObjectKind::Boolean; }
  bool isInt() const { return kind_ == ObjectKind::Integer; }
  bool isReal() const { return kind_ == ObjectKind::Real; }
  bool isNum() const { return kind_ == ObjectKind::Integer || kind_ == ObjectKind::Real; }
  bool isString() const { return kind_ == ObjectKind::String; }
  bool isName() const { return kind_ == ObjectKind::Name; }
  bool isNull() const { return kind_ == ObjectKind::Null; }
  bool isArray() const { return kind_ == ObjectKind::Array; }
  bool isDict() const { return kind_ == ObjectKind::Dictionary; }
  bool isStream() const { return kind_ == ObjectKind::Stream; }
  bool isRef() const { return kind_ == ObjectKind::Reference; }
  bool isCommand() const { return kind_ == ObjectKind::Command; }
  bool isError() const { return kind_ == ObjectKind::Error; }
  bool isEOF() const { return kind_ == ObjectKind::EndOfFile; }
  bool isNone() const { return kind_ == ObjectKind::None; }

  // Exact byte comparison of the text; false for any other kind.
  bool isName(const char* text) const;
  bool isCommand(const char* text) const;
  // A Dictionary whose first "Type" entry is the Name `type`.
  bool isDict(const char* type) const;
  bool isDictOfType(const char* type) const { return isDict(type); }
  // A Stream whose dictionary's first "Type" entry is the Name `type`.
  bool isStream(const char* type) const;

  bool getBool() const {
    assert(isBool());
    return u_.b;
  }
  int32_t getInt() const {
    assert(isInt());
    return u_.i;
  }
  double getReal() const {
    assert(isReal());
    return u_.r;
  }
  // Integer or Real as a double.
  double getNum() const {
    assert(isNum());
    return kind_ == ObjectKind::Integer ? u_.i : u_.r;
  }
  const ByteString& getString() const {
    assert(isString());
    return *u_.str;
  }
  ByteString& getString() {
    assert(isString());
    return *u_.str;
  }
  const char* getName() const {
    assert(isName());
    return text();
  }
  const char* getCommand() const {
    assert(isCommand());
    return text();
  }
  // Borrowed: valid while this object (or another count) holds the container.
  PdfArray* getArray() const {
    assert(isArray());
    return u_.array;
  }
  PdfDict* getDict() const {
    assert(isDict());
    return u_.dict;
  }
  PdfStream* getStream() const {
    assert(isStream());
    return u_.stream;
  }
  // The stream's dictionary (borrowed), or null.
  PdfDict* getStreamDict() const;
  ObjectRef getRef() const {
    assert(isRef());
    return ObjectRef{u_.ref.num, u_.ref.gen};
  }
  int32_t getRefNum() const {
    assert(isRef());
    return u_.ref.num;
  }
  int32_t getRefGen() const {
    assert(isRef());
    return u_.ref.gen;
  }

  // Debug output of one object, without a trailing newline. Arrays and
  // dictionaries print their elements without resolving references.
  void printTo(FILE* out) const;

  // A shared Null, for accessors that hand out a borrowed object.
  static const PdfObject& null();

private:
  explicit PdfObject(ObjectKind kind) noexcept : kind_(kind) { u_.i = 0; }
  static PdfObject makeText(ObjectKind kind, const char* text);
  const char* text() const { return inlineText_ ? u_.small : u_.text; }
  // String, Name, Array, Dictionary, Stream and Command own or share a
  // payload; the other kinds are plain values.
  static constexpr uint32_t kindBit(ObjectKind kind) { return 1u << static_cast<uint32_t>(kind); }
  bool ownsPayload() const {
    constexpr uint32_t kOwning = kindBit(ObjectKind::String) | kindBit(ObjectKind::Name) |
                                 kindBit(ObjectKind::Array) | kindBit(ObjectKind::Dictionary) |
                                 kindBit(ObjectKind::Stream) | kindBit(ObjectKind::Command);
    return !inlineText_ && (kOwning & kindBit(kind_));
  }
  void copyPayload();
  void releasePayload();

  ObjectKind kind_;
  // Name and Command text shorter than 8 bytes lives in the payload itself
  // (most operators and names), so tokens need no allocation.
  bool inlineText_ = false;
  union Payload {
    bool b;
    int32_t i;
    double r;
    ByteString* str;
    char* text;  // Name and Command, 0-terminated, from checkedAlloc
    char small[8];  // the same, when inlineText_
    PdfArray* array;
    PdfDict* dict;
    PdfStream* stream;
    struct {
      int32_t num;
      int32_t gen;
    } ref;
  } u_;
};
