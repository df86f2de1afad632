/*
 * Finds the running program through /proc/self/exe, derives its folder and the data folder beside
 * it or under ../share/tavrel, picks the temporary folder from TMPDIR, and normalises paths by
 * string work alone. dataDirectoryFor passes the installed candidate through fullPath, so its ".."
 * is resolved before it is returned.
 */
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

std::string modulePath() {
  std::vector<char> buf(4096);
  // readlink writes no terminating null, so the string is built from the returned length n.
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<size_t>(n));
}

std::string moduleDirectory() {
  std::string path = modulePath();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A program directly in the root, such as "/prog", has its slash at index 0; the substring would
  // be empty.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string dataDirectoryFor(const std::string& programDir) {
  if (isDirectory(programDir + "/Resource")) return programDir;
  const std::string installed = fullPath(programDir + "/../share/tavrel");
  if (isDirectory(installed)) return installed;
  return programDir;
}

std::string dataDirectory() { return dataDirectoryFor(moduleDirectory()); }

std::string tempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR falls back to /tmp; trailing slashes are then stripped but a lone "/" stays,
  // so "/var/tmp//" becomes "/var/tmp".
  std::string result = (dir && *dir) ? dir : "/tmp";
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

std::string fullPath(const std::string& path) {
  std::string absolute = path;
  if (path.empty() || path[0] != '/') {
    std::vector<char> cwd(4096);
    std::string base = getcwd(cwd.data(), cwd.size()) ? cwd.data() : "/";
    absolute = base + "/" + path;
  }
  std::vector<std::string> parts;
  size_t i = 0;
  // Runs until i passes the end so the part after the last slash is read; ".." pops a part (none
  // at the root) and "." or empty parts vanish, e.g. "/a/./b/../c" gives "/a/c".
  while (i <= absolute.size()) {
    size_t j = absolute.find('/', i);
    if (j == std::string::npos) j = absolute.size();
    std::string part = absolute.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  if (parts.empty()) return std::string(1, '/');
  std::string result;
  for (const auto& part : parts) result += "/" + part;
  if (absolute.back() == '/') result += "/";
  return result;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace platform
