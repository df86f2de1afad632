// Installed families that stand in, metric-compatibly or nearly so, for
// common fonts a PDF file names without embedding them (Windows and
// PostScript families that Linux systems do not ship). Looked up by the
// squeezed family name (spaces, commas and hyphens removed, style suffixes
// stripped) once the name itself is not installed.
#pragma once

#include <string_view>

// Squeezed installed family names to try in order, ending with null; null
// when the family has no stand-in.
const char* const* metricSubstitutesFor(std::string_view squeezedFamily);
