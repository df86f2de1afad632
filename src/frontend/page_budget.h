// The per-page work budget and memory ceiling of the conversion run: makes
// each page's WorkBudget from the settings ("pageWorkLimit",
// "pageMemoryLimit"), refuses a page whose bitmap alone would not fit, and
// reports a page that hit a limit on the standard error stream. With the
// environment variable TAVREL_WORK_REPORT set, every page's use is printed
// too ("Page %d: work %lld units, %lld MB held at most").
#pragma once

#include <cstdint>

#include "util/work_budget.h"

class OutputDevice;
class PdfDocument;

// A fresh budget for one page render, from the installed settings (the
// defaults when none are installed).
WorkBudget makePageBudget();

// False (after printing why) when a width x height bitmap of bytesPerPixel
// bytes per pixel does not fit under the page memory ceiling.
bool pageBitmapFits(int32_t page, double width, double height, int bytesPerPixel);

// Prints the page's report lines; true when the page ran out of its budget
// (the image of what was drawn is still written).
bool reportPageBudget(int32_t page, const WorkBudget& budget);

// How a page render under its budget ended.
enum class PageRender {
  Rendered,  // drawn whole
  Limited,   // drawing stopped at a limit; the image of what was drawn stands
  Refused,   // its bitmap would not fit: nothing was rendered
};

// Renders page p of doc into device at (hDpi, vDpi), as the run does, under
// a fresh budget; width and height are the page's size in pixels and
// bytesPerPixel the device's, for the memory check. Limits are reported on
// the standard error stream.
PageRender renderPageWithinBudget(PdfDocument& doc, OutputDevice* device, int32_t page, double hDpi,
                                   double vDpi, double width, double height, int bytesPerPixel);
