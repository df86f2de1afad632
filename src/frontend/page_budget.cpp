/*
 * Limits each page render by a work budget and a memory ceiling taken from the installed settings,
 * or the built-in defaults when none are installed. renderPageWithinBudget runs the steps in a
 * fixed order. pageBitmapFits first refuses a page whose bitmap alone is too large, then
 * makePageBudget builds a fresh budget. The render then runs under a WorkBudgetScope, and
 * reportPageBudget prints what was hit once that scope has closed.
 */
#include "frontend/page_budget.h"

#include <cstdio>
#include <cstdlib>

#include "config/global_settings.h"
#include "pdf/document/pdf_document.h"
#include "util/limits.h"
#include "util/message_capture.h"

namespace {

constexpr int64_t kMillion = 1000000;
constexpr int64_t kMegabyte = int64_t{1} << 20;

}  // namespace

WorkBudget makePageBudget() {
  GlobalSettings* settings = globalSettings();
  const int64_t work = settings ? settings->pageWorkLimit() : limits::kDefaultPageWorkMillions;
  const int64_t memory =
      settings ? settings->pageMemoryLimit() : limits::kDefaultPageMemoryMegabytes;
  // Settings are in millions of units and binary megabytes: limits of 500 and 256 become
  // 500,000,000 units and 268,435,456 bytes.
  return WorkBudget(work * kMillion, memory * kMegabyte);
}

bool pageBitmapFits(int32_t page, double width, double height, int bytesPerPixel) {
  GlobalSettings* settings = globalSettings();
  const int64_t limitMb =
      settings ? settings->pageMemoryLimit() : limits::kDefaultPageMemoryMegabytes;
  // The bitmap (with its alpha plane); NaN sizes do not fit either.
  const double bytes = width * height * (bytesPerPixel + 1);
  // The size is computed in double, so huge pages cannot overflow an integer, and a limit of zero
  // or less turns the ceiling off. Example: 2000 x 1000 pixels at 3 bytes per pixel needs 2000 *
  // 1000 * 4 = 8,000,000 bytes, which fails a 4 MB limit of 4,194,304 bytes.
  if (limitMb <= 0 || bytes <= static_cast<double>(limitMb * kMegabyte)) return true;
  printMessage(stderr,
               "Page %d: its bitmap needs more than the %lld MB allowed per page; the page is "
               "skipped.\n",
               page, static_cast<long long>(limitMb));
  return false;
}

bool reportPageBudget(int32_t page, const WorkBudget& budget) {
  // Any value of the variable, even an empty one, turns the report on.
  if (std::getenv("TAVREL_WORK_REPORT")) {
    printMessage(stderr, "Page %d: work %lld units, %lld MB held at most\n", page,
                 static_cast<long long>(budget.used()),
                 static_cast<long long>(budget.memoryPeak() / kMegabyte));
  }
  if (budget.exhausted()) {
    printMessage(stderr,
                 "Page %d: the page's work limit (%lld million units) is spent; drawing stopped "
                 "there.\n",
                 page, static_cast<long long>(budget.workLimit() / kMillion));
  }
  if (budget.memoryRefused()) {
    printMessage(stderr,
                 "Page %d: the page's memory limit (%lld MB) was reached; some of it was not "
                 "drawn.\n",
                 page, static_cast<long long>(budget.memoryLimit() / kMegabyte));
  }
  // Both limit messages can print for one page; either one makes the page Limited.
  return budget.exhausted() || budget.memoryRefused();
}

PageRender renderPageWithinBudget(PdfDocument& doc, OutputDevice* device, int32_t page, double hDpi,
                                   double vDpi, double width, double height, int bytesPerPixel) {
  if (!pageBitmapFits(page, width, height, bytesPerPixel)) return PageRender::Refused;
  WorkBudget budget = makePageBudget();
  {
    // The inner block closes the scope right after the render, before the budget is read for the
    // report.
    WorkBudgetScope scope(&budget);
    doc.renderPage(device, page, hDpi, vDpi, 0, false, true, false);
  }
  return reportPageBudget(page, budget) ? PageRender::Limited : PageRender::Rendered;
}
