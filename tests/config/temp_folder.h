// A fresh folder under the temporary folder for one test, removed with all
// its contents when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.h"
#include "util/byte_string.h"

class TempFolder {
public:
  TempFolder() {
    std::string pattern = platform::tempDirectory() + "/tavrel-config-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
    EXPECT_FALSE(path_.empty());
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // path/name (name may hold sub-folders).
  std::string at(const std::string& name) const { return path_ + "/" + name; }
  ByteString folder(const std::string& name = "") const {
    return ByteString(name.empty() ? path_.c_str() : at(name).c_str());
  }
  // Writes text to path/name, creating sub-folders; returns the full path.
  std::string write(const std::string& name, const std::string& text) const {
    std::string file = at(name);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  std::string makeDir(const std::string& name) const {
    std::filesystem::create_directories(at(name));
    return at(name);
  }

private:
  std::string path_;
};
