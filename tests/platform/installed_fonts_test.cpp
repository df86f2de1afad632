/*
 * Checks the installed-font helpers. pickFamilyFaces reduces a face list to one face per family.
 * installedFontFaces lists this machine's faces in a fixed order. The first test uses a hand-made
 * list, and the second checks only properties that hold whatever fonts are installed.
 */
#include "platform/installed_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a face with only family, file, bold and italic set; other fields keep their defaults.
platform::InstalledFontFace face(const std::string& family, bool bold, bool italic,
                                 const std::string& file) {
  platform::InstalledFontFace f;
  f.family = family;
  f.file = file;
  f.bold = bold;
  f.italic = italic;
  return f;
}

TEST(InstalledFontsTest, FamilyFacesPreferTheRegularFace) {
  std::vector<platform::InstalledFontFace> faces = {
      face("Arial", true, false, "/arialbd.ttf"),  face("Noto", true, true, "/notobi.ttf"),
      face("Arial", false, false, "/arial.ttf"),   face("Arial", false, false, "/arial2.ttf"),
      face("Noto", false, true, "/notoi.ttf"),     face("Solo", false, true, "/soloi.ttf"),
  };
  // Arial's bold face comes before its two regular ones, Noto has only italic faces, and Solo has
  // one face. The result keeps one face per family, in the order each family first appears.
  std::vector<platform::InstalledFontFace> picked = platform::pickFamilyFaces(faces);
  ASSERT_EQ(picked.size(), 3u);
  EXPECT_EQ(picked[0].family, "Arial");
  EXPECT_EQ(picked[0].file, "/arial.ttf");  // the first regular face
  EXPECT_EQ(picked[1].family, "Noto");
  EXPECT_EQ(picked[1].file, "/notobi.ttf");  // no regular face: the first
  EXPECT_EQ(picked[2].file, "/soloi.ttf");
  EXPECT_TRUE(platform::pickFamilyFaces({}).empty());
}

// Whatever fonts this machine has, the list is well formed and stable.
TEST(InstalledFontsTest, InstalledFacesAreSortedAndComplete) {
  std::vector<platform::InstalledFontFace> faces = platform::installedFontFaces();
  for (size_t i = 0; i < faces.size(); ++i) {
    SCOPED_TRACE(faces[i].file);
    EXPECT_FALSE(faces[i].family.empty());
    ASSERT_FALSE(faces[i].file.empty());
    EXPECT_EQ(faces[i].file[0], '/');
    EXPECT_GE(faces[i].faceIndex, 0);
    if (i > 0) {
      const auto& prev = faces[i - 1];
      // Faces are ordered by file path, then by face index within the same file.
      EXPECT_TRUE(prev.file < faces[i].file ||
                  (prev.file == faces[i].file && prev.faceIndex <= faces[i].faceIndex));
    }
  }
  // A second call must give the same files in the same order.
  std::vector<platform::InstalledFontFace> again = platform::installedFontFaces();
  ASSERT_EQ(again.size(), faces.size());
  for (size_t i = 0; i < faces.size(); ++i) EXPECT_EQ(again[i].file, faces[i].file);
}

}  // namespace
