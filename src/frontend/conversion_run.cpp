#include "frontend/conversion_run.h"

// Placeholder until the page loop is built: reports nothing and ends as if
// the document could not be opened.
int runConversion(const ConversionOptions& /*options*/) { return 1; }
