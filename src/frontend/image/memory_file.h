// A stdio stream over a byte string in memory, readable, writable and
// seekable like a file opened "w+b": the encoders write a page there when it
// is made ahead of its turn to be saved.
#pragma once

#include <cstdio>
#include <string>

// Opens a stream that starts empty and writes into *bytes (which must
// outlive it); bytes hold everything written once the stream is flushed or
// closed. A write past the end fills the gap with zeros. Null when the
// stream cannot be made.
FILE* openMemoryFile(std::string* bytes);
