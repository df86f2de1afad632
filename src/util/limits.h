// Every bound that protects tavrel from hostile input, in one place. Each
// constant says why it exists; each has a test at its boundary. Sections are
// grouped by the subsystem that enforces them.
#pragma once

#include <cstdint>

namespace limits {

// ---- utilities ----

// ---- image output (frontend/image) ----
// Largest pixel block one output image may hold (any depth). Resampling to
// the fax width can multiply a thin page's height by 1728; beyond this the
// operation is refused instead of exhausting memory.
inline constexpr int64_t kMaxOutputImageBytes = int64_t{1} << 31;

}  // namespace limits
