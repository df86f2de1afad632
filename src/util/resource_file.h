// The file-open layer. Every engine module opens its resource, configuration
// and font files through here instead of fopen: read opens first look for a
// compiled-in resource with the same file name (any folder ignored, case
// ignored), then fall back to the real file, then to the program's own
// folders. A ResourceFile is either an in-memory resource or a stdio file;
// the operations below behave like their stdio counterparts for both.
//
// Failures are silent: a missing file or a resource that will not inflate
// yields null and the caller takes its own fallback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// One compiled-in resource: its file name and its stored bytes, a zlib stream
// scrambled by exclusive-or with the table's key. A row with storedLength 0
// counts as absent.
struct EmbeddedResource {
  const char* name;
  uint32_t storedLength;
  const unsigned char* stored;
};

// Installs the compiled-in table; called once at start-up, before any file is
// opened. The rows must outlive every later open.
void setEmbeddedResources(const EmbeddedResource* rows, int count, unsigned char scrambleKey);

class ResourceFile;

ResourceFile* openResourceFile(const char* path, const char* mode);
// Opens path; for read modes, when that fails, tries next to the program
// (name alone, then encoding/, Resource/, Resource/CMap/). The temporary
// folder is never searched: anyone may plant files there.
ResourceFile* openWithFallback(const char* path, const char* mode);
void closeResourceFile(ResourceFile* file);  // null is allowed
long tellResourceFile(ResourceFile* file);
// origin: SEEK_SET, SEEK_CUR or SEEK_END; returns the new position. In-memory
// files do not clamp: reads at a position outside the data copy nothing.
long seekResourceFile(ResourceFile* file, long offset, int origin);
size_t readResourceFile(void* buffer, size_t itemSize, size_t count, ResourceFile* file);
int getResourceByte(ResourceFile* file);  // 0..255, or -1 at the end
int ungetResourceByte(int c, ResourceFile* file);
// The stdio file behind an ordinary ResourceFile (null for in-memory ones),
// for code that must hand a FILE to a library.
FILE* resourceStdioFile(ResourceFile* file);
