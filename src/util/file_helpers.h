// Small helpers for file names, temporary files and line reading.
#pragma once

#include <cstdio>

#include "util/byte_string.h"

class ResourceFile;

// The value of $HOME, or "." when it is not set.
ByteString homeDirectory();
// path := absolute form of path + "/" + name; returns path.
ByteString& joinPath(ByteString& path, const char* name);
// Everything before the last '/'; else before the last '\\'; else up to and
// including the last ':'; else empty.
ByteString directoryPart(const ByteString& path);
// Creates a new, empty file that did not exist before (created exclusively,
// so no other process can have made or swapped it), in the temporary folder,
// named "x" + random characters + suffix (suffix may be null), and opens it
// with mode ("w", "wb", ...). Returns false when no file could be created.
bool createTempFile(ByteString* name, FILE** file, const char* mode, const char* suffix);
// Reads one line (at most size - 1 bytes, end-of-line bytes kept, "\r\n"
// counted as one line end) into buffer and terminates it; returns buffer, or
// null when nothing could be read.
char* readLine(char* buffer, int size, ResourceFile* file);
