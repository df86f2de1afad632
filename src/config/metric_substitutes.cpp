/*
 * Maps a squeezed family name to a fixed, null-ended list of installed families that can replace
 * it. The lookup is a linear scan over a constant table, so the returned pointers stay valid for
 * the life of the program.
 */
#include "config/metric_substitutes.h"

namespace {

// Four slots hold up to three names plus the null that ends the list. Slots left out of an
// initializer are null too, so {"Carlito", nullptr} ends after one name.
struct MetricSubstitute {
  const char* family;
  const char* substitutes[4];
};

// Liberation, Carlito and Caladea match the widths of the fonts they stand
// for; the URW base-35 and DejaVu families come close.
constexpr MetricSubstitute kSubstitutes[] = {
    {"ArialNarrow", {"LiberationSansNarrow", "NimbusSansNarrow", nullptr}},
    {"HelveticaNarrow", {"LiberationSansNarrow", "NimbusSansNarrow", nullptr}},
    {"Arial", {"LiberationSans", "NimbusSans", nullptr}},
    {"Helvetica", {"LiberationSans", "NimbusSans", nullptr}},
    {"TimesNewRoman", {"LiberationSerif", "NimbusRoman", nullptr}},
    {"Times", {"LiberationSerif", "NimbusRoman", nullptr}},
    {"CourierNew", {"LiberationMono", "NimbusMonoPS", nullptr}},
    {"Courier", {"LiberationMono", "NimbusMonoPS", nullptr}},
    {"Calibri", {"Carlito", nullptr}},
    {"Cambria", {"Caladea", nullptr}},
    {"Palatino", {"P052", nullptr}},
    {"PalatinoLinotype", {"P052", nullptr}},
    {"BookAntiqua", {"P052", nullptr}},
    {"Bookman", {"URWBookman", nullptr}},
    {"BookmanOldStyle", {"URWBookman", nullptr}},
    {"AvantGarde", {"URWGothic", nullptr}},
    {"CenturyGothic", {"URWGothic", nullptr}},
    {"NewCenturySchlbk", {"C059", nullptr}},
    {"CenturySchoolbook", {"C059", nullptr}},
    {"ZapfChancery", {"Z003", nullptr}},
    {"Verdana", {"DejaVuSans", nullptr}},
    {"Tahoma", {"DejaVuSans", nullptr}},
    {"Georgia", {"DejaVuSerif", nullptr}},
    {"LucidaConsole", {"DejaVuSansMono", nullptr}},
    {"Consolas", {"DejaVuSansMono", nullptr}},
};

}  // namespace

// The comparison is exact and case-sensitive, so "ArialNarrow" finds only its own entry, never the
// "Arial" one, and "arial" finds nothing.
const char* const* metricSubstitutesFor(std::string_view squeezedFamily) {
  for (const MetricSubstitute& s : kSubstitutes)
    if (squeezedFamily == s.family) return s.substitutes;
  return nullptr;
}
