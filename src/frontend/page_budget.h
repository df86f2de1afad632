// The per-page work budget and memory ceiling of the conversion run: makes
// each page's WorkBudget from the settings ("pageWorkLimit",
// "pageMemoryLimit"), refuses a page whose bitmap alone would not fit, and
// reports a page that hit a limit on the standard error stream. With the
// environment variable TAVREL_WORK_REPORT set, every page's use is printed
// too ("Page %d: work %lld units, %lld MB held at most").
#pragma once

#include <cstdint>

#include "util/work_budget.h"

// A fresh budget for one page render, from the installed settings (the
// defaults when none are installed).
WorkBudget makePageBudget();

// False (after printing why) when a width x height bitmap of bytesPerPixel
// bytes per pixel does not fit under the page memory ceiling.
bool pageBitmapFits(int32_t page, double width, double height, int bytesPerPixel);

// Prints the page's report lines; true when the page ran out of its budget
// (the image of what was drawn is still written).
bool reportPageBudget(int32_t page, const WorkBudget& budget);
