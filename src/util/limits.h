// Every bound that protects tavrel from hostile input, in one place. Each
// constant says why it exists; each has a test at its boundary. Sections are
// grouped by the subsystem that enforces them.
#pragma once

#include <cstdint>

namespace limits {

// ---- utilities ----

}  // namespace limits
