/*
 * Builds, copies, releases and prints PdfObject values. The factory functions set the kind tag and
 * fill one member of the payload union. String payloads are ByteStrings placed in checked memory,
 * Name and Command text is either kept inline or copied to the heap, and a container enters with a
 * count that the object then holds. The copy constructor calls copyPayload() and release() calls
 * releasePayload(), both only when ownsPayload() is true, so the two switches must stay in step:
 * whatever copyPayload() duplicates or counts, releasePayload() frees or drops.
 */
#include "pdf/object/pdf_object.h"

#include <cstring>
#include <new>
#include <utility>

#include "pdf/object/object_resolver.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "util/gmem.h"

namespace {

// ByteString payloads live in checked memory like everything else.
ByteString* newByteString(ByteString&& s) {
  // Placement new into checkedAlloc memory, so the object must be destroyed by deleteByteString
  // (explicit destructor, then checkedFree), never by delete.
  void* mem = checkedAlloc(static_cast<int32_t>(sizeof(ByteString)));
  return new (mem) ByteString(std::move(s));
}

void deleteByteString(ByteString* s) {
  s->~ByteString();
  checkedFree(s);
}

}  // namespace

PdfObject PdfObject::makeBool(bool v) {
  PdfObject o(ObjectKind::Boolean);
  o.u_.b = v;
  return o;
}

PdfObject PdfObject::makeInt(int32_t v) {
  PdfObject o(ObjectKind::Integer);
  o.u_.i = v;
  return o;
}

PdfObject PdfObject::makeReal(double v) {
  PdfObject o(ObjectKind::Real);
  o.u_.r = v;
  return o;
}

PdfObject PdfObject::makeString(ByteString s) {
  ByteString* p = newByteString(std::move(s));
  PdfObject o(ObjectKind::String);
  o.u_.str = p;
  return o;
}

PdfObject PdfObject::makeString(const char* bytes, int32_t n) { return makeString(ByteString(bytes, n)); }

PdfObject PdfObject::makeText(ObjectKind kind, const char* text) {
  PdfObject o(kind);
  size_t n = std::strlen(text);
  // Inline when the text plus its 0 byte fits in the 8-byte payload: "BT" (n = 2) and any 7-byte
  // text stay inline, while "FontDescriptor" (n = 14) goes to copyCString. Inline text makes
  // ownsPayload() false, so a copy takes the bytes with the union and release frees nothing.
  if (n < sizeof o.u_.small) {
    std::memcpy(o.u_.small, text, n + 1);
    o.inlineText_ = true;
  } else {
    o.u_.text = copyCString(text);
  }
  return o;
}

PdfObject PdfObject::makeName(const char* text) { return makeText(ObjectKind::Name, text); }

PdfObject PdfObject::makeNull() { return PdfObject(ObjectKind::Null); }

PdfObject PdfObject::makeArray(ObjectResolver* resolver) {
  return makeArray(RefPtr<PdfArray>::adopt(new PdfArray(resolver)));
}

PdfObject PdfObject::makeDict(ObjectResolver* resolver) {
  return makeDict(RefPtr<PdfDict>::adopt(new PdfDict(resolver)));
}

PdfObject PdfObject::makeArray(RefPtr<PdfArray> array) {
  // A null pointer gives a Null object, so this factory never makes an Array without a container;
  // leak() moves the RefPtr's count into the object, and releasePayload() later drops it.
  if (!array) return makeNull();
  PdfObject o(ObjectKind::Array);
  o.u_.array = array.leak();
  return o;
}

PdfObject PdfObject::makeDict(RefPtr<PdfDict> dict) {
  if (!dict) return makeNull();
  PdfObject o(ObjectKind::Dictionary);
  o.u_.dict = dict.leak();
  return o;
}

PdfObject PdfObject::makeStream(std::unique_ptr<PdfStream> stream) {
  // The new stream's initial count of 1 passes through adopt() into the object.
  return makeStream(RefPtr<PdfStream>::adopt(stream.release()));
}

PdfObject PdfObject::makeStream(RefPtr<PdfStream> stream) {
  if (!stream) return makeNull();
  PdfObject o(ObjectKind::Stream);
  o.u_.stream = stream.leak();
  return o;
}

PdfObject PdfObject::makeRef(int32_t num, int32_t gen) {
  PdfObject o(ObjectKind::Reference);
  o.u_.ref.num = num;
  o.u_.ref.gen = gen;
  return o;
}

PdfObject PdfObject::makeCommand(const char* text) { return makeText(ObjectKind::Command, text); }

PdfObject PdfObject::makeError() { return PdfObject(ObjectKind::Error); }

PdfObject PdfObject::makeEndOfFile() { return PdfObject(ObjectKind::EndOfFile); }

const PdfObject& PdfObject::null() {
  // Built once, on the first call; a Null owns nothing, so the shared instance needs no release.
  static const PdfObject kNull = makeNull();
  return kNull;
}

void PdfObject::swap(PdfObject& other) noexcept {
  std::swap(kind_, other.kind_);
  std::swap(inlineText_, other.inlineText_);
  // The whole union is swapped, so inline text moves along with its flag; the copy assignment
  // relies on this for copy-and-swap.
  std::swap(u_, other.u_);
}

// Called by the copy constructor after the tag and payload were copied.
void PdfObject::copyPayload() {
  // Strings get their own ByteString, heap Name and Command text gets its own copy, and containers
  // get one more count; inline text never reaches this switch.
  switch (kind_) {
    case ObjectKind::String:
      u_.str = newByteString(ByteString(*u_.str));
      break;
    case ObjectKind::Name:
    case ObjectKind::Command:
      u_.text = copyCString(u_.text);
      break;
    case ObjectKind::Array:
      u_.array->addRef();
      break;
    case ObjectKind::Dictionary:
      u_.dict->addRef();
      break;
    case ObjectKind::Stream:
      u_.stream->addRef();
      break;
    default:
      break;
  }
}

void PdfObject::releasePayload() {
  switch (kind_) {
    case ObjectKind::String:
      deleteByteString(u_.str);
      break;
    case ObjectKind::Name:
    case ObjectKind::Command:
      checkedFree(u_.text);
      break;
    case ObjectKind::Array:
      // The container is deleted only when this object held its last count.
      if (u_.array->dropRef()) delete u_.array;
      break;
    case ObjectKind::Dictionary:
      if (u_.dict->dropRef()) delete u_.dict;
      break;
    case ObjectKind::Stream:
      if (u_.stream->dropRef()) delete u_.stream;
      break;
    default:
      break;
  }
  u_.i = 0;
}

PdfObject PdfObject::resolve(ObjectResolver* resolver) const {
  // Without a resolver, a Reference comes back unchanged as a copy, so callers still see kind
  // Reference.
  if (kind_ == ObjectKind::Reference && resolver) return resolver->fetch(u_.ref.num, u_.ref.gen);
  return *this;
}

const char* PdfObject::kindName() const {
  static const char* const kNames[] = {"boolean", "integer", "real",      "string", "name",
                                       "null",    "array",   "dictionary", "stream", "ref",
                                       "cmd",     "error",   "eof",       "none"};
  // Indexed by the enum value; the table order must match ObjectKind 0 to 13.
  return kNames[static_cast<int>(kind_)];
}

bool PdfObject::isName(const char* text) const {
  return kind_ == ObjectKind::Name && std::strcmp(this->text(), text) == 0;
}

bool PdfObject::isCommand(const char* text) const {
  return kind_ == ObjectKind::Command && std::strcmp(this->text(), text) == 0;
}

bool PdfObject::isDict(const char* type) const {
  return kind_ == ObjectKind::Dictionary && u_.dict->hasType(type);
}

bool PdfObject::isStream(const char* type) const {
  if (kind_ != ObjectKind::Stream) return false;
  PdfDict* d = u_.stream->dictionary();
  // A stream may have no dictionary, so the null check comes before hasType().
  return d && d->hasType(type);
}

PdfDict* PdfObject::getStreamDict() const {
  return kind_ == ObjectKind::Stream ? u_.stream->dictionary() : nullptr;
}

void PdfObject::printTo(FILE* out) const {
  switch (kind_) {
    case ObjectKind::Boolean:
      std::fputs(u_.b ? "true" : "false", out);
      break;
    case ObjectKind::Integer:
      std::fprintf(out, "%d", u_.i);
      break;
    case ObjectKind::Real:
      std::fprintf(out, "%g", u_.r);
      break;
    case ObjectKind::String:
      std::fputc('(', out);
      // fwrite with the stored length keeps 0 bytes inside the string; the bytes are written
      // without escaping.
      std::fwrite(u_.str->chars(), 1, static_cast<size_t>(u_.str->length()), out);
      std::fputc(')', out);
      break;
    case ObjectKind::Name:
      std::fprintf(out, "/%s", text());
      break;
    case ObjectKind::Null:
      std::fputs("null", out);
      break;
    case ObjectKind::Array:
      std::fputc('[', out);
      for (int32_t i = 0; i < u_.array->size(); ++i) {
        if (i > 0) std::fputc(' ', out);
        // atRaw() keeps references as "num gen R" instead of fetching them; elements are separated
        // by one space, as in [1 /A (x)].
        u_.array->atRaw(i).printTo(out);
      }
      std::fputc(']', out);
      break;
    case ObjectKind::Dictionary:
      std::fputs("<<", out);
      for (int32_t i = 0; i < u_.dict->size(); ++i) {
        // Each entry prints as " /key value", giving for example << /Type /Page >>.
        std::fprintf(out, " /%s ", u_.dict->keyAt(i));
        u_.dict->valueAtRaw(i).printTo(out);
      }
      std::fputs(" >>", out);
      break;
    case ObjectKind::Stream:
      std::fputs("<stream>", out);
      break;
    case ObjectKind::Reference:
      std::fprintf(out, "%d %d R", u_.ref.num, u_.ref.gen);
      break;
    case ObjectKind::Command:
      std::fputs(text(), out);
      break;
    case ObjectKind::Error:
      std::fputs("<error>", out);
      break;
    case ObjectKind::EndOfFile:
      std::fputs("<EOF>", out);
      break;
    case ObjectKind::None:
      std::fputs("<none>", out);
      break;
  }
}
