/*
 * Implements a heap byte string that keeps a zero byte after its length_ bytes. Storage sizes come
 * from storageSize, which rounds each length up to a multiple of a power-of-two step. As a result,
 * resize reallocates only when a length crosses into another size class, and most appends work in
 * place. Each length-changing method goes through resize and then rewrites the terminator. A move
 * leaves the source with no storage, which resize handles by allocating afresh; sizes that cannot
 * be held throw GMemException.
 */
#include "util/byte_string.h"

#include <cstring>

#include "util/gmem.h"

namespace {

// storageSize() is always positive, so this never returns null.
char* allocStorage(int32_t n) { return static_cast<char*>(checkedAlloc(ByteString::storageSize(n))); }

}  // namespace

// Rounds n + 1 up to a multiple of a step that doubles from 8 until it reaches n or 1 MiB, which
// leaves room for the terminator: 0 and 5 give 8, 8 gives 16, 100 gives 128, and 3000000 gives
// 3145728.
int32_t ByteString::storageSize(int32_t n) {
  int64_t step = 8;
  while (step < n && step < 0x100000) step <<= 1;
  int64_t size = (static_cast<int64_t>(n) + step) / step * step;
  if (n < 0 || size > 0x7fffffff) throw GMemException();
  return static_cast<int32_t>(size);
}

ByteString::ByteString() : chars_(allocStorage(0)) { chars_[0] = 0; }

ByteString::ByteString(const char* text) {
  size_t n = std::strlen(text);
  if (n > 0x7ffffff0) throw GMemException();
  length_ = static_cast<int32_t>(n);
  chars_ = allocStorage(length_);
  std::memcpy(chars_, text, n + 1);
}

ByteString::ByteString(const char* bytes, int32_t n) : length_(n), chars_(allocStorage(n)) {
  if (n > 0) std::memcpy(chars_, bytes, static_cast<size_t>(n));
  chars_[n] = 0;
}

ByteString::ByteString(const ByteString& other, int32_t start, int32_t n)
    : ByteString(other.chars_ + start, n) {}

ByteString::ByteString(const ByteString& other) : ByteString(other.chars_, other.length_) {}

ByteString::ByteString(ByteString&& other) noexcept : length_(other.length_), chars_(other.chars_) {
  other.chars_ = nullptr;
  other.length_ = 0;
}

ByteString& ByteString::operator=(const ByteString& other) {
  if (this != &other) {
    // Copying first means a failed allocation leaves *this unchanged.
    ByteString copy(other);
    *this = std::move(copy);
  }
  return *this;
}

ByteString& ByteString::operator=(ByteString&& other) noexcept {
  if (this != &other) {
    checkedFree(chars_);
    length_ = other.length_;
    chars_ = other.chars_;
    other.chars_ = nullptr;
    other.length_ = 0;
  }
  return *this;
}

ByteString::~ByteString() { checkedFree(chars_); }

// Sets the length, reallocating only when the rounded storage size changes.
// A moved-from string has no storage and gets a fresh block.
void ByteString::resize(int32_t newLength) {
  if (!chars_) {
    chars_ = allocStorage(newLength);
  } else if (storageSize(newLength) != storageSize(length_)) {
    char* p = allocStorage(newLength);
    int32_t keep = newLength < length_ ? newLength : length_;
    std::memcpy(p, chars_, static_cast<size_t>(keep));
    checkedFree(chars_);
    chars_ = p;
  }
  // resize writes no terminator; each caller stores chars_[length_] itself.
  length_ = newLength;
}

ByteString& ByteString::clear() {
  resize(0);
  chars_[0] = 0;
  return *this;
}

ByteString& ByteString::append(char c) { return append(&c, 1); }

ByteString& ByteString::append(const ByteString& s) {
  if (&s == this) {
    // Appending a string to itself copies it first, because resize may free the block that holds
    // the source bytes.
    ByteString copy(s);
    return append(copy.chars_, copy.length_);
  }
  return append(s.chars_, s.length_);
}

ByteString& ByteString::append(const char* text) {
  size_t n = std::strlen(text);
  if (n > 0x7fffffff) throw GMemException();
  return append(text, static_cast<int32_t>(n));
}

ByteString& ByteString::append(const char* bytes, int32_t n) {
  if (n <= 0) return *this;
  // Keeps length_ + n + 1 within int32 so that the terminator's index cannot overflow.
  if (n > 0x7fffffff - length_ - 1) throw GMemException();
  int32_t old = length_;
  resize(old + n);
  std::memmove(chars_ + old, bytes, static_cast<size_t>(n));
  chars_[length_] = 0;
  return *this;
}

ByteString& ByteString::insertChar(int32_t index, char c) {
  int32_t old = length_;
  resize(old + 1);
  std::memmove(chars_ + index + 1, chars_ + index, static_cast<size_t>(old - index));
  chars_[index] = c;
  chars_[length_] = 0;
  return *this;
}

ByteString& ByteString::erase(int32_t index, int32_t n) {
  if (n <= 0) return *this;
  if (n > length_ - index) n = length_ - index;
  // The tail moves down before resize, because a reallocation copies only the first newLength
  // bytes. Example: "abcdef" with erase(2, 10) clamps n to 4 and leaves "ab".
  std::memmove(chars_ + index, chars_ + index + n, static_cast<size_t>(length_ - index - n));
  resize(length_ - n);
  chars_[length_] = 0;
  return *this;
}

ByteString& ByteString::toUpperCase() {
  for (int32_t i = 0; i < length_; ++i)
    if (chars_[i] >= 'a' && chars_[i] <= 'z') chars_[i] = static_cast<char>(chars_[i] - 'a' + 'A');
  return *this;
}

ByteString& ByteString::toLowerCase() {
  for (int32_t i = 0; i < length_; ++i)
    if (chars_[i] >= 'A' && chars_[i] <= 'Z') chars_[i] = static_cast<char>(chars_[i] - 'A' + 'a');
  return *this;
}

int ByteString::compare(const ByteString& other) const {
  int32_t n = length_ < other.length_ ? length_ : other.length_;
  for (int32_t i = 0; i < n; ++i) {
    // Bytes compare as signed char, so bytes 0x80 and above order before ASCII; the result is the
    // byte difference, or the length difference when one string is a prefix of the other.
    int a = static_cast<signed char>(chars_[i]);
    int b = static_cast<signed char>(other.chars_[i]);
    if (a != b) return a - b;
  }
  return length_ - other.length_;
}

int ByteString::compare(const char* text) const {
  int32_t i = 0;
  for (; i < length_ && text[i]; ++i) {
    int a = static_cast<signed char>(chars_[i]);
    int b = static_cast<signed char>(text[i]);
    if (a != b) return a - b;
  }
  // Unlike the ByteString overload, this one gives only 1 or -1 for a length difference.
  if (i < length_) return 1;
  if (text[i]) return -1;
  return 0;
}

ByteString ByteString::format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  ByteString s;
  s.appendFormatv(fmt, args);
  va_end(args);
  return s;
}

// va_end is left to the caller that started args.
ByteString ByteString::formatv(const char* fmt, va_list args) {
  ByteString s;
  s.appendFormatv(fmt, args);
  return s;
}

ByteString& ByteString::appendFormat(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  appendFormatv(fmt, args);
  va_end(args);
  return *this;
}
