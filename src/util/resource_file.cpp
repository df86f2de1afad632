/*
 * Opens the engine's files either from a compiled-in table of scrambled zlib resources or through
 * stdio, behind one stdio-like interface. Opens in mode "r" or "rb" look in the table by bare file
 * name first. Every other open, and any table miss, goes to the real path and then, for modes that
 * do not write, to the program's data folders. An in-memory ResourceFile holds its whole inflated
 * content and a position, while an ordinary one holds only the FILE; every operation branches on
 * whether file is set.
 */
#include "util/resource_file.h"

#include <strings.h>

#include <cstring>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/paths.h"

class ResourceFile {
public:
  explicit ResourceFile(FILE* f) : file(f) {}
  explicit ResourceFile(std::vector<unsigned char> bytes) : data(std::move(bytes)) {}
  ~ResourceFile() {
    if (file) std::fclose(file);
  }
  ResourceFile(const ResourceFile&) = delete;
  ResourceFile& operator=(const ResourceFile&) = delete;

  FILE* file = nullptr;             // an ordinary file, or null for in-memory data
  std::vector<unsigned char> data;  // inflated resource bytes
  long pos = 0;
};

namespace {

const EmbeddedResource* gRows = nullptr;
int gRowCount = 0;
unsigned char gKey = 0;

std::string fileNamePart(const std::string& path) {
  size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool inflateResource(const EmbeddedResource& row, std::vector<unsigned char>* out) {
  // Unscrambles a copy, so the table's stored bytes stay untouched.
  std::vector<unsigned char> plain(row.stored, row.stored + row.storedLength);
  for (auto& b : plain) b ^= gKey;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = plain.data();
  z.avail_in = static_cast<uInt>(plain.size());
  unsigned char chunk[1024];
  int rc;
  do {
    z.next_out = chunk;
    z.avail_out = sizeof(chunk);
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out->insert(out->end(), chunk, chunk + (sizeof(chunk) - z.avail_out));
  } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

ResourceFile* openEmbedded(const char* path) {
  std::string name = fileNamePart(path);
  for (int i = 0; i < gRowCount; ++i) {
    const EmbeddedResource& row = gRows[i];
    if (strcasecmp(row.name, name.c_str()) != 0) continue;
    // The first row whose name matches decides the result. An empty row or a failed inflate gives
    // null here, and openResourceFile then tries the real file.
    if (row.storedLength == 0) return nullptr;
    std::vector<unsigned char> bytes;
    if (!inflateResource(row, &bytes)) return nullptr;
    return new ResourceFile(std::move(bytes));
  }
  return nullptr;
}

ResourceFile* openPlain(const std::string& path, const char* mode) {
  FILE* f = std::fopen(path.c_str(), mode);
  return f ? new ResourceFile(f) : nullptr;
}

// Any mode that can create or truncate a file ("w", "a", "w+b", "ab+" ...):
// such an open must only ever touch the path it was given, never a file of
// the same name beside the program.
bool isWriteMode(const char* mode) {
  return std::strpbrk(mode, "wWaA") != nullptr;
}

}  // namespace

void setEmbeddedResources(const EmbeddedResource* rows, int count, unsigned char scrambleKey) {
  gRows = rows;
  gRowCount = count;
  gKey = scrambleKey;
}

ResourceFile* openResourceFile(const char* path, const char* mode) {
  // Only these two exact modes consult the table; "rt" or "r+" go straight to the file system.
  if (std::string(mode) == "r" || std::string(mode) == "rb") {
    if (ResourceFile* f = openEmbedded(path)) return f;
  }
  return openWithFallback(path, mode);
}

ResourceFile* openWithFallback(const char* path, const char* mode) {
  if (ResourceFile* f = openPlain(path, mode)) return f;
  if (isWriteMode(mode)) return nullptr;
  std::string dir = platform::dataDirectory() + "/";
  std::string name = fileNamePart(path);
  for (const char* sub : {"", "encoding/", "Resource/", "Resource/CMap/"}) {
    if (ResourceFile* f = openPlain(dir + sub + name, mode)) return f;
  }
  // Never the temporary folder: any local user can write there, and a file
  // planted under the path given would configure another user's runs.
  return nullptr;
}

void closeResourceFile(ResourceFile* file) { delete file; }

long tellResourceFile(ResourceFile* file) {
  return file->file ? std::ftell(file->file) : file->pos;
}

long seekResourceFile(ResourceFile* file, long offset, int origin) {
  if (file->file) {
    std::fseek(file->file, offset, origin);
    return std::ftell(file->file);
  }
  switch (origin) {
    case SEEK_SET: file->pos = offset; break;
    case SEEK_END: file->pos = static_cast<long>(file->data.size()) + offset; break;
    // Any origin other than SEEK_SET and SEEK_END moves relative to the current position, as
    // SEEK_CUR does.
    default: file->pos += offset; break;
  }
  return file->pos;
}

size_t readResourceFile(void* buffer, size_t itemSize, size_t count, ResourceFile* file) {
  if (file->file) return std::fread(buffer, itemSize, count, file->file);
  long size = static_cast<long>(file->data.size());
  if (file->pos < 0 || file->pos >= size) return 0;
  size_t n = itemSize * count;
  size_t left = static_cast<size_t>(size - file->pos);
  // Copies at most the bytes that are left. With 10 bytes and pos 8, a request for 4 copies 2 and
  // leaves pos at 10.
  if (n > left) n = left;
  std::copy_n(file->data.data() + file->pos, n, static_cast<unsigned char*>(buffer));
  file->pos += static_cast<long>(n);
  return n;
}

int getResourceByte(ResourceFile* file) {
  if (file->file) return std::fgetc(file->file);
  if (file->pos < 0 || file->pos >= static_cast<long>(file->data.size())) return -1;
  return file->data[static_cast<size_t>(file->pos++)];
}

int ungetResourceByte(int c, ResourceFile* file) {
  if (file->file) return std::ungetc(c, file->file);
  // In memory, unget only steps back one byte, so the next read returns the stored byte again. At
  // position 0 it returns -1.
  if (file->pos <= 0) return -1;
  --file->pos;
  return c;
}

FILE* resourceStdioFile(ResourceFile* file) { return file ? file->file : nullptr; }
