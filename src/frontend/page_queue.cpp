/*
 * Coordinates worker threads under one mutex. claim hands out pages in ascending order, and finish
 * parks each outcome in ready_ by page number. reportReady then prints the unbroken run of
 * outcomes starting at nextToReport_, so output follows page order. After every finish the
 * condition variable wakes waitForTurn callers; a failed page sets stopped_, which ends claiming,
 * reporting and waiting alike.
 */
#include "frontend/page_queue.h"

#include <cstdio>

PageQueue::PageQueue(int32_t firstPage, int32_t lastPage)
    : nextToClaim_(firstPage), lastPage_(lastPage), nextToReport_(firstPage) {}

std::optional<int32_t> PageQueue::claim() {
  std::lock_guard lock(mutex_);
  if (stopped_ || nextToClaim_ > lastPage_) return std::nullopt;
  return nextToClaim_++;
}

bool PageQueue::waitForTurn(int32_t page) {
  std::unique_lock lock(mutex_);
  turn_.wait(lock, [&] { return stopped_ || nextToReport_ == page; });
  return !stopped_;
}

void PageQueue::finish(int32_t page, PageOutcome outcome) {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  // A second finish for a page still waiting replaces its earlier outcome.
  ready_.insert_or_assign(page, std::move(outcome));
  reportReady();
  turn_.notify_all();
}

void PageQueue::reportReady() {
  // Example: pages 3 and 4 finish before page 2 and wait here; when page 2 arrives, one pass
  // prints 2, 3 and 4.
  for (auto it = ready_.find(nextToReport_); it != ready_.end() && !stopped_;
       it = ready_.find(nextToReport_)) {
    const PageOutcome& o = it->second;
    // Whole messages, each flushed, so lines never interleave.
    for (const CapturedMessage& m : o.messages) {
      if (!m.onceKey.empty() && !printedKeys_.insert(m.onceKey).second) continue;
      std::fwrite(m.text.data(), 1, m.text.size(), m.stream);
      std::fflush(m.stream);
    }
    if (o.failed) {
      std::fprintf(stderr, "Page %d: out of memory; the run stops here.\n", nextToReport_);
      std::fflush(stderr);
      // Stopping ends this loop, so outcomes of later pages stay in ready_ unprinted.
      stopped_ = true;
    }
    notWritten_ = notWritten_ || o.notWritten;
    limited_ = limited_ || o.limited;
    ready_.erase(it);
    ++nextToReport_;
  }
}

bool PageQueue::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

bool PageQueue::anyNotWritten() const {
  std::lock_guard lock(mutex_);
  return notWritten_;
}

bool PageQueue::anyLimited() const {
  std::lock_guard lock(mutex_);
  return limited_;
}
