/*
 * Builds the lookup of installed TrueType faces. The constructor squeezes each face's family name,
 * keys it with the face's bold and italic flags, and stores only the first face for each key.
 * find() then answers with one hash lookup into that index.
 */
#include "config/installed_font_list.h"

#include "platform/installed_fonts.h"

InstalledFontList::InstalledFontList(const std::vector<platform::InstalledFontFace>& faces) {
  for (const auto& face : faces) {
    if (face.format != platform::FontFormat::TrueType) continue;
    std::string name = squeezeName(face.family);
    // The index value is the position the entry is about to take in entries_, so the index and the
    // vector stay in step. A key already present keeps the earlier face.
    auto [it, added] = index_.try_emplace(key(name, face.bold, face.italic), entries_.size());
    if (!added) continue;
    InstalledFontEntry entry;
    entry.font.name = ByteString(name.data(), static_cast<int32_t>(name.size()));
    entry.font.kind = DisplayFontKind::TrueType;
    entry.font.file = ByteString(face.file.data(), static_cast<int32_t>(face.file.size()));
    entry.font.faceIndex = face.faceIndex;
    entry.bold = face.bold;
    entry.italic = face.italic;
    entries_.push_back(std::move(entry));
  }
}

const InstalledFontEntry* InstalledFontList::find(std::string_view name, bool bold,
                                                  bool italic) const {
  // name is used as given, so callers must pass a name that is already squeezed.
  auto it = index_.find(key(name, bold, italic));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

std::string InstalledFontList::squeezeName(std::string_view name) {
  std::string squeezed;
  squeezed.reserve(name.size());
  for (char c : name) {
    if (c != ' ' && c != ',' && c != '-') squeezed += c;
  }
  return squeezed;
}

std::string InstalledFontList::key(std::string_view name, bool bold, bool italic) {
  std::string k(name);
  k += '\0';
  // The 0 separator and the style digit keep the four styles apart: bold only gives name, 0, '2',
  // and bold italic gives '3'.
  k += static_cast<char>('0' + (bold ? 2 : 0) + (italic ? 1 : 0));
  return k;
}
