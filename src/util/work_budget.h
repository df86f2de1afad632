// The work and memory one page render may spend. A page's content can ask
// for unbounded work by breadth alone (forms, patterns and Type 3 glyphs
// that each draw the next many times, the same huge stream listed again and
// again, fills of millions of crossing edges), each step within its own
// bound; the budget caps the sum with a deterministic count, so the same
// file stops at the same point on every machine.
//
// Units of work (1 each): a content operator, a path segment given to the
// rasterizer, an edge segment read by scan conversion, a glyph drawn, a
// pixel composited or tested against a clip path and a byte produced by a
// decoding filter. An edge
// crossing of a scan-converted (sub)row counts several (see
// limits::kCrossingUnits). Memory is
// counted in bytes of page-sized bitmaps and decoded images that are held
// at once.
//
// The page loop installs one budget per page render with a WorkBudgetScope
// (per thread, so pages rendered on several threads have their own); the
// layers below charge the current one through the free functions, which do
// nothing when no budget is installed. Once the work is exhausted every
// charge fails and the layers stop drawing and decoding; the page's image of
// what was drawn is still written and the run reports it.
#pragma once

#include <cstdint>

class WorkBudget {
 public:
  // A limit of 0 or less means no limit (kUnlimited).
  static constexpr int64_t kUnlimited = INT64_MAX / 2;
  WorkBudget(int64_t workLimit, int64_t memoryLimit);

  // Adds units of work; false once the total has passed the limit (and from
  // then on).
  bool charge(int64_t units) {
    used_ += units;
    if (used_ <= workLimit_) return true;
    exhausted_ = true;
    return false;
  }
  // Spends what is left, so every later charge fails; false (nothing
  // changes) for a budget without a limit.
  bool exhaust() {
    if (workLimit_ >= kUnlimited) return false;
    if (used_ <= workLimit_) used_ = workLimit_ + 1;
    exhausted_ = true;
    return true;
  }
  bool exhausted() const { return exhausted_; }
  int64_t used() const { return used_; }
  int64_t workLimit() const { return workLimit_; }

  // Reserves bytes of memory held until released; false (nothing reserved)
  // when they do not fit under the ceiling, which marks the page refused.
  bool reserveMemory(int64_t bytes);
  void releaseMemory(int64_t bytes);
  bool memoryRefused() const { return memoryRefused_; }
  int64_t memoryPeak() const { return memoryPeak_; }
  int64_t memoryLimit() const { return memoryLimit_; }
  // Tells budgets apart (an object that reserved memory under one page's
  // budget may be freed under the next one's).
  uint64_t serial() const { return serial_; }

  // The budget installed on this thread, or null.
  static WorkBudget* current();

 private:
  friend class WorkBudgetScope;

  int64_t workLimit_;
  int64_t memoryLimit_;
  uint64_t serial_;
  int64_t used_ = 0;
  int64_t memoryHeld_ = 0;
  int64_t memoryPeak_ = 0;
  bool exhausted_ = false;
  bool memoryRefused_ = false;
};

// Installs a budget as this thread's current one for its lifetime and puts
// the previous one back on exit. The budget is borrowed.
class WorkBudgetScope {
 public:
  explicit WorkBudgetScope(WorkBudget* budget);
  ~WorkBudgetScope();
  WorkBudgetScope(const WorkBudgetScope&) = delete;
  WorkBudgetScope& operator=(const WorkBudgetScope&) = delete;

 private:
  WorkBudget* previous_;
};

namespace work_budget_detail {
extern constinit thread_local WorkBudget* currentBudget;
}

// Charges the current budget; true when there is none or it is not
// exhausted. Callers charge per row, span or block, not per pixel or byte.
inline bool chargeWork(int64_t units) {
  WorkBudget* b = work_budget_detail::currentBudget;
  return !b || b->charge(units);
}
// Spends the rest of the current budget; false when there is none to spend.
inline bool exhaustWork() {
  WorkBudget* b = work_budget_detail::currentBudget;
  return b && b->exhaust();
}
// True when the current budget is exhausted (or its memory was refused).
inline bool workExhausted() {
  WorkBudget* b = work_budget_detail::currentBudget;
  return b && (b->exhausted() || b->memoryRefused());
}
// Reserves memory from the current budget; true when there is none.
inline bool reserveWorkMemory(int64_t bytes) {
  WorkBudget* b = work_budget_detail::currentBudget;
  return !b || b->reserveMemory(bytes);
}
inline void releaseWorkMemory(int64_t bytes) {
  if (WorkBudget* b = work_budget_detail::currentBudget) b->releaseMemory(bytes);
}
