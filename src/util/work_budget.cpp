/*
 * Holds the per-thread current-budget pointer and the budget's out-of-line parts: limit
 * normalising, serial numbering, memory accounting and scope swapping.
 */
#include "util/work_budget.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace work_budget_detail {
constinit thread_local WorkBudget* currentBudget = nullptr;
}

namespace {
int64_t orUnlimited(int64_t limit) {
  return limit > 0 ? limit : WorkBudget::kUnlimited;
}
}  // namespace

WorkBudget::WorkBudget(int64_t workLimit, int64_t memoryLimit)
    : workLimit_(orUnlimited(workLimit)), memoryLimit_(orUnlimited(memoryLimit)) {
  static std::atomic<uint64_t> nextSerial{1};
  // Only distinct values matter, so relaxed order suffices; the first budget gets serial 1.
  serial_ = nextSerial.fetch_add(1, std::memory_order_relaxed);
}

bool WorkBudget::reserveMemory(int64_t bytes) {
  // Compares against the room left instead of adding, so the sum cannot overflow. With limit 100
  // and held 60, a request for 50 is refused because 50 > 40, and the refusal stays marked.
  if (bytes < 0 || bytes > memoryLimit_ - memoryHeld_) {
    memoryRefused_ = true;
    return false;
  }
  memoryHeld_ += bytes;
  memoryPeak_ = std::max(memoryPeak_, memoryHeld_);
  return true;
}

void WorkBudget::releaseMemory(int64_t bytes) {
  // Floors at 0, so releasing more than is held leaves nothing held.
  memoryHeld_ = std::max<int64_t>(0, memoryHeld_ - bytes);
}

WorkBudget* WorkBudget::current() { return work_budget_detail::currentBudget; }

WorkBudgetScope::WorkBudgetScope(WorkBudget* budget)
    : previous_(work_budget_detail::currentBudget) {
  work_budget_detail::currentBudget = budget;
}

WorkBudgetScope::~WorkBudgetScope() { work_budget_detail::currentBudget = previous_; }
