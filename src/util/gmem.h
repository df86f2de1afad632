// Checked memory: allocation that never returns null for a positive request.
// Out-of-memory and impossible sizes (overflowing count * size, negative
// counts) throw GMemException, the only exception type tavrel throws itself.
#pragma once

#include <cstdint>

class GMemException {};

// size <= 0: returns null. Otherwise a new block, or throws GMemException.
void* checkedAlloc(int32_t size);
// size <= 0: frees block and returns null. Null block: as checkedAlloc.
void* checkedRealloc(void* block, int32_t size);
// count == 0: null. Throws when size <= 0, count < 0 or count * size would
// not stay below 0x7fffffff.
void* checkedAllocArray(int32_t count, int32_t size);
// count == 0: frees block and returns null. Same overflow rule as above.
void* checkedReallocArray(void* block, int32_t count, int32_t size);
void checkedFree(void* block);
// A 0-terminated copy of text in checked memory (free with checkedFree).
char* copyCString(const char* text);
