/*
 * Backs a stdio stream with a std::string through glibc's fopencookie. The cookie holds the string
 * pointer and a current position, and the four callbacks read, write, seek and close against them.
 * Closing frees only the cookie, so the string stays with the caller. Reads stop at the string's
 * end. Writes first grow the string to the position, then overwrite in place and append the rest.
 */
#include "frontend/image/memory_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace {

struct MemoryFile {
  std::string* bytes;
  size_t position = 0;
};

ssize_t readMemory(void* cookie, char* buffer, size_t size) {
  auto* f = static_cast<MemoryFile*>(cookie);
  if (f->position >= f->bytes->size()) return 0;
  const size_t n = std::min(size, f->bytes->size() - f->position);
  std::memcpy(buffer, f->bytes->data() + f->position, n);
  f->position += n;
  return static_cast<ssize_t>(n);
}

ssize_t writeMemory(void* cookie, const char* buffer, size_t size) {
  auto* f = static_cast<MemoryFile*>(cookie);
  try {
    // After a seek past the end, resize pads the gap with zero bytes so the write lands at the
    // sought position.
    if (f->position > f->bytes->size()) f->bytes->resize(f->position);
    const size_t overlap = std::min(size, f->bytes->size() - f->position);
    // overlap is how many existing bytes get overwritten: at position 8 of a 10-byte string, a
    // 5-byte write replaces 2 bytes and appends 3, leaving 13.
    f->bytes->replace(f->position, overlap, buffer, size);
  } catch (const std::exception&) {
    errno = ENOMEM;
    return -1;
  }
  f->position += size;
  return static_cast<ssize_t>(size);
}

int seekMemory(void* cookie, off64_t* offset, int whence) {
  auto* f = static_cast<MemoryFile*>(cookie);
  off64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<off64_t>(f->position);
  if (whence == SEEK_END) base = static_cast<off64_t>(f->bytes->size());
  // Rejects a target that would overflow off64_t or fall before the start; the position is then
  // left unchanged.
  if (*offset > std::numeric_limits<off64_t>::max() - base || base + *offset < 0) {
    errno = EINVAL;
    return -1;
  }
  f->position = static_cast<size_t>(base + *offset);
  *offset = base + *offset;
  return 0;
}

int closeMemory(void* cookie) {
  delete static_cast<MemoryFile*>(cookie);
  return 0;
}

}  // namespace

FILE* openMemoryFile(std::string* bytes) {
  auto* cookie = new (std::nothrow) MemoryFile{bytes};
  if (!cookie) return nullptr;
  bytes->clear();
  FILE* file = fopencookie(cookie, "w+", {readMemory, writeMemory, seekMemory, closeMemory});
  if (!file) delete cookie;
  return file;
}
