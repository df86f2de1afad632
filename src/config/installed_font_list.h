// InstalledFontList: the TrueType faces installed on this machine, found by
// a name with spaces, commas and hyphens removed plus bold and italic flags.
// It stands for the Windows list of installed TrueType fonts; the faces come
// from platform::installedFontFaces() (fontconfig).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/display_font_entry.h"

namespace platform {
struct InstalledFontFace;
}

// A DisplayFontEntry of kind TrueType with the face's style.
struct InstalledFontEntry {
  DisplayFontEntry font;
  bool bold = false;
  bool italic = false;
};

class InstalledFontList {
public:
  // Keeps the TrueType faces, in the given order. Each is named after its
  // family with " ", "," and "-" removed; of several faces with the same
  // name, bold and italic the first is kept.
  explicit InstalledFontList(const std::vector<platform::InstalledFontFace>& faces);

  const InstalledFontEntry* find(std::string_view name, bool bold, bool italic) const;

  int32_t count() const { return static_cast<int32_t>(entries_.size()); }
  const InstalledFontEntry& entry(int32_t i) const { return entries_[static_cast<size_t>(i)]; }

  // name without every " ", "," and "-".
  static std::string squeezeName(std::string_view name);

private:
  static std::string key(std::string_view name, bool bold, bool italic);

  std::vector<InstalledFontEntry> entries_;
  std::unordered_map<std::string, size_t> index_;  // key() -> entries_ index
};
