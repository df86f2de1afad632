// ByteString: a growable, 8-bit clean string (it may hold 0 bytes; length()
// says where it ends, and chars()[length()] is always 0).
//
// Storage grows in power-of-two steps up to 1 MiB and in 1 MiB steps past
// that (storageSize), and is reallocated only when the rounded size changes,
// so appending is amortised constant time. Running out of memory throws
// GMemException.
//
// format()/appendFormat() use tavrel's brace formatting language:
//   "{{" -> "{", "}}" or a lone "}" -> "}",
//   "{" index ":" ["-"] [width] ["." precision] type "}"
// with type one of d x o b ud ux uo ub ld lx lo lb uld ulx ulo ulb f g c s t w.
// Arguments are fetched in order of first use: an int for the integer types,
// "c" and "w", a double for "f"/"g", a const char* for "s" and a
// const ByteString* for "t". A malformed conversion ends the output there.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string_view>

#include "util/gmem.h"

class ByteString {
public:
  ByteString();
  ByteString(const char* text);  // NOLINT: implicit from text is intended
  ByteString(const char* bytes, int32_t n);
  // Substring [start, start + n); the caller passes a valid range.
  ByteString(const ByteString& other, int32_t start, int32_t n);
  ByteString(const ByteString& other);
  ByteString(ByteString&& other) noexcept;
  ByteString& operator=(const ByteString& other);
  ByteString& operator=(ByteString&& other) noexcept;
  ~ByteString();

  static ByteString format(const char* fmt, ...);
  static ByteString formatv(const char* fmt, va_list args);

  int32_t length() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* chars() const { return chars_; }
  char* chars() { return chars_; }
  char charAt(int32_t i) const { return chars_[i]; }
  std::string_view view() const { return {chars_, static_cast<size_t>(length_)}; }

  ByteString& clear();
  ByteString& append(char c);
  ByteString& append(const ByteString& s);
  ByteString& append(const char* text);
  ByteString& append(const char* bytes, int32_t n);
  ByteString& appendFormat(const char* fmt, ...);
  ByteString& appendFormatv(const char* fmt, va_list args);
  ByteString& insertChar(int32_t index, char c);
  // Removes up to n bytes at index; n <= 0 does nothing.
  ByteString& erase(int32_t index, int32_t n);
  ByteString& toUpperCase();
  ByteString& toLowerCase();

  // Three-way comparison of bytes as signed 8-bit values.
  int compare(const ByteString& other) const;
  int compare(const char* text) const;
  bool operator==(const ByteString& other) const { return compare(other) == 0; }
  bool operator==(const char* text) const { return compare(text) == 0; }

  // Bytes of storage held for a string of length n (always > n).
  static int32_t storageSize(int32_t n);

private:
  void resize(int32_t newLength);

  int32_t length_ = 0;
  char* chars_ = nullptr;
};
