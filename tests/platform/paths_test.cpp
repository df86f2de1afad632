#include "platform/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// A scratch folder removed with everything in it at the end of the test.
class ScratchFolder {
public:
  ScratchFolder() {
    std::string tmpl = platform::tempDirectory() + "/tavrel-paths-XXXXXX";
    path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~ScratchFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }
  std::string make(const std::string& sub) const {
    std::string p = path_;
    size_t i = 0;
    while (i <= sub.size()) {
      size_t j = sub.find('/', i);
      if (j == std::string::npos) j = sub.size();
      p += "/" + sub.substr(i, j - i);
      mkdir(p.c_str(), 0700);
      i = j + 1;
    }
    return p;
  }

private:
  std::string path_;
};

TEST(PathsTest, DataDirectoryOfBuildAndInstalledLayouts) {
  ScratchFolder scratch;
  ASSERT_FALSE(scratch.path().empty());
  // A build folder: Resource beside the program wins.
  const std::string build = scratch.make("build");
  scratch.make("build/Resource");
  EXPECT_EQ(platform::dataDirectoryFor(build), build);
  // An installed prefix: P/bin/tavrel with its data in P/share/tavrel.
  const std::string bin = scratch.make("prefix/bin");
  const std::string share = scratch.make("prefix/share/tavrel");
  EXPECT_EQ(platform::dataDirectoryFor(bin), share);
  // Neither: the program's own folder.
  const std::string bare = scratch.make("bare");
  EXPECT_EQ(platform::dataDirectoryFor(bare), bare);
}

}  // namespace
