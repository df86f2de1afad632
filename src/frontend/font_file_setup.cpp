#include "frontend/font_file_setup.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "config/display_font_entry.h"
#include "config/global_settings.h"
#include "platform/installed_fonts.h"
#include "platform/paths.h"
#include "util/file_helpers.h"
#include "util/resource_file.h"

namespace {

// Largest collection read whole into memory (the big CJK collections are
// about 120 MB); anything larger is left unsplit.
constexpr int64_t kMaxCollectionBytes = int64_t{512} << 20;
// "fontfile.map" lines hold at most this many bytes (the rest of a longer
// line is read as the next line).
constexpr int kFontMapLineSize = 1024;

uint32_t be32(const std::vector<unsigned char>& d, size_t at) {
  return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3];
}
uint16_t be16(const std::vector<unsigned char>& d, size_t at) {
  return static_cast<uint16_t>(d[at] << 8 | d[at + 1]);
}
void putBe32(std::vector<unsigned char>& d, size_t at, uint32_t v) {
  d[at] = static_cast<unsigned char>(v >> 24);
  d[at + 1] = static_cast<unsigned char>(v >> 16);
  d[at + 2] = static_cast<unsigned char>(v >> 8);
  d[at + 3] = static_cast<unsigned char>(v);
}

bool readWhole(const std::string& path, std::vector<unsigned char>* out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxCollectionBytes) {
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int collectionFontCount(const std::vector<unsigned char>& ttc) {
  if (ttc.size() < 12 || strncasecmp(reinterpret_cast<const char*>(ttc.data()), "ttcf", 4) != 0) {
    return 0;
  }
  const uint32_t fontCount = be32(ttc, 8);
  // Each font needs at least its 4-byte offset entry in the header.
  if (fontCount > (ttc.size() - 12) / 4) return 0;
  return static_cast<int>(fontCount);
}

bool buildCollectionFont(const std::vector<unsigned char>& ttc, int index,
                         std::vector<unsigned char>* out) {
  if (index < 0 || index >= collectionFontCount(ttc)) return false;
  const size_t start = be32(ttc, 12 + 4 * static_cast<size_t>(index));
  if (start > ttc.size() || ttc.size() - start < 12) return false;
  const size_t numTables = be16(ttc, start + 4);
  const size_t headerSize = 12 + 16 * numTables;
  if (ttc.size() - start < headerSize) return false;
  out->assign(ttc.begin() + static_cast<ptrdiff_t>(start),
              ttc.begin() + static_cast<ptrdiff_t>(start + headerSize));
  for (size_t t = 0; t < numTables; ++t) {
    const size_t entry = 12 + 16 * t;
    const size_t offset = be32(*out, entry + 8);
    const size_t length = be32(*out, entry + 12);
    if (offset > ttc.size() || length > ttc.size() - offset) return false;
    const size_t padded = (length + 3) & ~size_t{3};
    const size_t position = out->size();
    // Tables may overlap in a damaged collection; the new file stays within
    // the bound all the same.
    if (padded > static_cast<size_t>(kMaxCollectionBytes) - position) return false;
    out->insert(out->end(), ttc.begin() + static_cast<ptrdiff_t>(offset),
                ttc.begin() + static_cast<ptrdiff_t>(offset + length));
    out->resize(position + padded, 0);
    uint32_t sum = 0;
    for (size_t at = position; at < out->size(); at += 4) sum += be32(*out, at);
    putBe32(*out, entry + 8, static_cast<uint32_t>(position));
    putBe32(*out, entry + 4, sum);
  }
  return true;
}

namespace {

// True when folder belongs to the running user and no one else may write to
// it: files created there cannot be swapped or planted by another user.
bool isPrivateFolder(const std::string& folder) {
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Creates path exclusively and writes bytes; a file that cannot be written
// whole is removed again.
bool writeNewFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool ok = close(fd) == 0 && done == bytes.size();
  if (!ok) unlink(path.c_str());
  return ok;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool hasTtcExtension(const std::string& name) {
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".ttc") == 0;
}

std::string splitFileName(const std::string& ttcPath, int index) {
  return ttcPath.substr(0, ttcPath.size() - 4) + std::to_string(index) + ".ttf";
}

ByteString toByteString(const std::string& s) {
  return ByteString(s.data(), static_cast<int32_t>(s.size()));
}

// The registration of step 2: one face per installed family, TrueType only.
void registerInstalledFamilies(GlobalSettings& settings,
                               const std::vector<platform::InstalledFontFace>& faces) {
  for (const platform::InstalledFontFace& face : platform::pickFamilyFaces(faces)) {
    if (face.format != platform::FontFormat::TrueType || face.family.empty()) continue;
    const ByteString name = toByteString(face.family);
    if (settings.hasCidFontByName(name)) continue;
    settings.addCidFontByName({name, DisplayFontKind::TrueType, toByteString(face.file), face.faceIndex});
  }
}

// Where a file named in the font map is: beside the program, in the fonts
// folder, else among the installed fonts by file name (case ignored).
bool findMappedFile(const FontFileFolders& folders, const std::string& file, DisplayFontEntry* entry) {
  for (const std::string* folder : {&folders.programFolder, &folders.fontsFolder}) {
    if (folder->empty()) continue;
    const std::string path = *folder + "/" + file;
    if (platform::fileExists(path)) {
      entry->file = toByteString(path);
      entry->faceIndex = 0;
      return true;
    }
  }
  for (const platform::InstalledFontFace& face : folders.installedFaces) {
    const size_t slash = face.file.rfind('/');
    const std::string name = slash == std::string::npos ? face.file : face.file.substr(slash + 1);
    if (strcasecmp(name.c_str(), file.c_str()) != 0) continue;
    entry->file = toByteString(face.file);
    entry->faceIndex = face.faceIndex;
    return true;
  }
  return false;
}

void readFontMap(GlobalSettings& settings, const FontFileFolders& folders) {
  const std::string mapPath = folders.programFolder + "/fontfile.map";
  ResourceFile* file = openResourceFile(mapPath.c_str(), "r");
  if (!file) return;
  char line[kFontMapLineSize];
  while (readLine(line, sizeof line, file)) {
    std::string fontName, fileName;
    if (!parseFontMapLine(line, &fontName, &fileName)) continue;
    DisplayFontEntry entry;
    entry.name = toByteString(fontName);
    entry.kind = DisplayFontKind::TrueType;
    if (!findMappedFile(folders, fileName, &entry)) continue;
    settings.addCidFontByName(std::move(entry));
  }
  closeResourceFile(file);
}

}  // namespace

int splitTrueTypeCollection(const std::string& ttcPath) {
  if (!hasTtcExtension(ttcPath) || !isPrivateFolder(folderOf(ttcPath))) return 0;
  std::vector<unsigned char> ttc;
  if (!readWhole(ttcPath, &ttc)) return 0;
  const int fontCount = collectionFontCount(ttc);
  int written = 0;
  std::vector<unsigned char> font;
  for (int i = 0; i < fontCount; ++i) {
    if (!buildCollectionFont(ttc, i, &font)) continue;
    if (writeNewFile(splitFileName(ttcPath, i), font)) ++written;
  }
  return written;
}

void splitCollectionsIn(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> collections;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (hasTtcExtension(name)) collections.push_back(folder + "/" + name);
  }
  closedir(dir);
  for (const std::string& path : collections) {
    if (!platform::fileExists(path)) continue;  // folders and other non-files
    struct stat st;
    // Any entry of the first split name (a file, a link, a folder) means
    // the collection was split before, or the name is not ours to take.
    if (lstat(splitFileName(path, 0).c_str(), &st) == 0) continue;
    splitTrueTypeCollection(path);
  }
}

bool parseFontMapLine(const char* line, std::string* fontName, std::string* fileName) {
  if (line[0] == '\0' || line[0] == '\n' || line[0] == '\r' || line[0] == ';') return false;
  std::vector<std::string> pieces;
  const char* p = line;
  while (*p && pieces.size() < 2) {
    const size_t gap = std::strspn(p, "=\t\r\n");
    p += gap;
    const size_t len = std::strcspn(p, "=\t\r\n");
    if (len == 0) break;
    pieces.emplace_back(p, len);
    p += len;
  }
  if (pieces.size() < 2) return false;
  *fontName = pieces[0];
  *fileName = pieces[1];
  return true;
}

bool setupFontFiles(GlobalSettings* settings, const FontFileFolders& folders) {
  if (!settings) return false;
  if (!folders.fontsFolder.empty()) splitCollectionsIn(folders.fontsFolder);
  registerInstalledFamilies(*settings, folders.installedFaces);
  readFontMap(*settings, folders);
  return true;
}

bool setupFontFiles(GlobalSettings* settings) {
  if (!settings) return false;
  FontFileFolders folders;
  folders.programFolder = platform::dataDirectory();
  folders.fontsFolder = folders.programFolder + "/fonts";
  folders.installedFaces = platform::installedFontFaces();
  return setupFontFiles(settings, folders);
}

void releaseFontFiles(GlobalSettings* settings) {
  if (settings) settings->clearCidFontsByName();
}
