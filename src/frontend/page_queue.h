// PageQueue: hands the pages of a conversion run to its workers in
// ascending order and reports what each page printed in that order, however
// the workers finish, so a run on several threads prints exactly what a run
// on one thread prints.
//
// Every page a worker claims must be finished (with finish) unless the run
// has stopped. A failed page (an exception escaped its conversion) stops the
// run: its messages are reported, then "Page %d: out of memory; the run stops
// here." on stderr; no later page is handed out or reported. A message with
// a once-key is printed only for the first page (in page order) that has
// it. All members are safe to call from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "util/message_capture.h"

// What one page left to report.
struct PageOutcome {
  std::vector<CapturedMessage> messages;  // for stdout and stderr, in order
  bool notWritten = false;  // its image file (or TIFF page) could not be written
  bool failed = false;      // an exception escaped: the run stops after this page
  bool limited = false;     // drawing stopped at the page's work or memory limit, or the page was refused
};

class PageQueue {
public:
  PageQueue(int32_t firstPage, int32_t lastPage);

  // The next page to convert; none when every page is handed out or the run
  // has stopped.
  std::optional<int32_t> claim();
  // Blocks until every page before page has been reported: true; false when
  // the run stopped first.
  bool waitForTurn(int32_t page);
  // Hands in the outcome of page and reports every outcome that is next in
  // page order.
  void finish(int32_t page, PageOutcome outcome);

  bool stopped() const;
  bool anyNotWritten() const;
  bool anyLimited() const;

private:
  void reportReady();  // with mutex_ held

  mutable std::mutex mutex_;
  std::condition_variable turn_;
  int32_t nextToClaim_;
  int32_t lastPage_;
  int32_t nextToReport_;
  bool stopped_ = false;
  bool notWritten_ = false;
  bool limited_ = false;
  std::map<int32_t, PageOutcome> ready_;  // finished, waiting for earlier pages
  std::set<std::string> printedKeys_;     // once-keys already reported
};
