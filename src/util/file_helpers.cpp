/*
 * Helpers for file names, temporary files and line input. They join and split path strings, create
 * a temporary file exclusively, and read lines byte by byte from a ResourceFile through
 * getResourceByte and ungetResourceByte.
 */
#include "util/file_helpers.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/paths.h"
#include "util/resource_file.h"

ByteString homeDirectory() {
  const char* home = std::getenv("HOME");
  return ByteString(home ? home : ".");
}

ByteString& joinPath(ByteString& path, const char* name) {
  std::string joined = std::string(path.view()) + "/" + name;
  std::string full = platform::fullPath(joined);
  path = ByteString(full.data(), static_cast<int32_t>(full.size()));
  return path;
}

ByteString directoryPart(const ByteString& path) {
  std::string_view v = path.view();
  size_t cut = v.rfind('/');
  if (cut == std::string_view::npos) cut = v.rfind('\\');
  if (cut != std::string_view::npos) return ByteString(path.chars(), static_cast<int32_t>(cut));
  cut = v.rfind(':');
  // A colon is kept in the result, so "C:name" gives "C:", while a slash is dropped, so "a/b"
  // gives "a"; a forward slash is preferred over any backslash.
  if (cut != std::string_view::npos) return ByteString(path.chars(), static_cast<int32_t>(cut + 1));
  return ByteString();
}

bool createTempFile(ByteString* name, FILE** file, const char* mode, const char* suffix) {
  // mkstemps replaces the six X characters after the leading "x"; its second argument tells it how
  // many trailing bytes are the suffix, which stays unchanged.
  std::string buf = platform::tempDirectory() + "/xXXXXXX";
  int suffixLength = 0;
  if (suffix) {
    buf += suffix;
    suffixLength = static_cast<int>(std::strlen(suffix));
  }
  // mkstemps creates the file with O_CREAT | O_EXCL and mode 0600.
  int fd = mkstemps(buf.data(), suffixLength);
  if (fd < 0) return false;
  FILE* f = fdopen(fd, mode);
  if (!f) {
    // When fdopen fails, the descriptor is closed and the just-created file is removed, so no
    // empty temporary file is left behind.
    close(fd);
    unlink(buf.c_str());
    return false;
  }
  *name = ByteString(buf.c_str());
  *file = f;
  return true;
}

char* readLine(char* buffer, int size, ResourceFile* file) {
  if (size <= 1) {
    if (size == 1) buffer[0] = 0;
    return nullptr;
  }
  int n = 0;
  while (n < size - 1) {
    int c = getResourceByte(file);
    if (c < 0) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
    // A "\r" ends the line. The next byte joins the line only if it is "\n"; any other byte is
    // pushed back for the next call.
    if (c == '\r') {
      int next = getResourceByte(file);
      if (next == '\n' && n < size - 1) {
        buffer[n++] = '\n';
      } else if (next >= 0) {
        ungetResourceByte(next, file);
      }
      break;
    }
  }
  buffer[n] = 0;
  return n > 0 ? buffer : nullptr;
}
