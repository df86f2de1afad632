// Annotation and AnnotationList: what is read from an annotation dictionary
// (rectangle, flags, border, chosen appearance) and from "Annots".
#include "pdf/content/annotation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/content/annotation_list.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "test_objects.h"
#include "util/limits.h"

// The rectangle is normalised so the smaller corner comes first ([40 50 20 30] gives 20 30 40 50);
// a non-integer /F reads as flags 0; a non-number element reads as 0, while a wrong element count
// or a non-array rejects the annotation.
TEST(AnnotationTest, RectangleAndFlags) {
  struct Case {
    const char* dict;
    bool ok;
    double rect[4];
    int32_t flags;
  };
  const Case cases[] = {
      {"<< /Rect [40 50 20 30] /F 6 >>", true, {20, 30, 40, 50}, 6},
      {"<< /Rect [1.5 2 3 4.5] /F 2.5 >>", true, {1.5, 2, 3, 4.5}, 0},
      {"<< /Rect [1 /x 3 4] >>", true, {1, 0, 3, 4}, 0},
      {"<< /Rect [1 2 3] >>", false, {0, 0, 0, 0}, 0},
      {"<< /Rect [1 2 3 4 5] >>", false, {0, 0, 0, 0}, 0},
      {"<< /Rect (1 2 3 4) >>", false, {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    TestObjects objs;
    PdfObject dict = objs.parse(c.dict);
    // The trailing -1, -1 mark a dictionary not reached through a reference; the list test shows
    // them coming back from refNum and refGen.
    Annotation annot(&objs, *dict.getDict(), -1, -1);
    EXPECT_EQ(annot.isOk(), c.ok);
    // Rectangle and flags are checked only for accepted dictionaries.
    if (!c.ok) continue;
    double r[4];
    annot.rect(&r[0], &r[1], &r[2], &r[3]);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(r[i], c.rect[i]);
    EXPECT_EQ(annot.flags(), c.flags);
  }
}

// Defaults are solid, width 1, color 0 0 1. /BS wins over /Border (its width 1 beats the 5 of
// /Border); an unknown style /Q falls back to solid; a fourth /Border entry that is not an array
// gives width 0; a non-number dash element reads as 1; /C needs three numbers or the default color
// stays.
TEST(AnnotationTest, Border) {
  struct Case {
    const char* entries;
    AnnotationBorderKind kind;
    double width;
    std::vector<double> dash;
    double rgb[3];
  };
  const Case cases[] = {
      {"", AnnotationBorderKind::Solid, 1, {}, {0, 0, 1}},
      {"/BS << /S /D /W 3 /D [2 /x] >> /C [1 0.5 0]", AnnotationBorderKind::Dashed, 3, {2, 1}, {1, 0.5, 0}},
      {"/BS << /S /B >>", AnnotationBorderKind::Beveled, 1, {}, {0, 0, 1}},
      {"/BS << /S /Q /W 2 >>", AnnotationBorderKind::Solid, 2, {}, {0, 0, 1}},
      {"/BS << /S /U >> /Border [0 0 5]", AnnotationBorderKind::Underlined, 1, {}, {0, 0, 1}},
      {"/Border [0 0 2 5]", AnnotationBorderKind::Solid, 0, {}, {0, 0, 1}},
      {"/Border [0 0 3 [4 /x]]", AnnotationBorderKind::Dashed, 3, {4, 1}, {0, 0, 1}},
      {"/Border [0 0]", AnnotationBorderKind::Solid, 1, {}, {0, 0, 1}},
      {"/C [1 0]", AnnotationBorderKind::Solid, 1, {}, {0, 0, 1}},
      {"/C [1 0 /x]", AnnotationBorderKind::Solid, 1, {}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    TestObjects objs;
    PdfObject dict = objs.parse(std::string("<< /Rect [0 0 1 1] ") + c.entries + " >>");
    Annotation annot(&objs, *dict.getDict(), -1, -1);
    ASSERT_TRUE(annot.isOk());
    const AnnotationBorder& b = annot.border();
    EXPECT_EQ(b.kind, c.kind);
    EXPECT_DOUBLE_EQ(b.width, c.width);
    EXPECT_EQ(b.dash, c.dash);
    EXPECT_DOUBLE_EQ(b.r, c.rgb[0]);
    EXPECT_DOUBLE_EQ(b.g, c.rgb[1]);
    EXPECT_DOUBLE_EQ(b.b, c.rgb[2]);
  }
}

// The appearance is chosen as stored: "N" by "AS", "Off" for a state "N"
// lacks, and only references (streams are always indirect).
TEST(AnnotationTest, AppearanceChoice) {
  struct Case {
    const char* entries;
    int32_t refNum;  // -1: no appearance
  };
  // Without /AS, /N is used only as a reference, so a state dictionary gives none; with /AS, /N is
  // looked up as a state dictionary, also through a reference such as object 12, and an unknown
  // state falls back to /Off only when /Off exists.
  const Case cases[] = {
      {"/AP << /N 10 0 R >>", 10},
      {"/AP << /N << /On 10 0 R /Off 11 0 R >> >> /AS /On", 10},
      {"/AP << /N << /On 10 0 R /Off 11 0 R >> >> /AS /Off", 11},
      {"/AP << /N << /On 10 0 R /Off 11 0 R >> >> /AS /Other", 11},
      {"/AP << /N << /On 10 0 R >> >> /AS /Other", -1},
      {"/AP << /N << /On 10 0 R /Off 11 0 R >> >>", -1},
      {"/AP << /N 10 0 R >> /AS /On", -1},
      {"/AP << /N 12 0 R >> /AS /On", 10},
      {"/AP 10 0 R", -1},
      {"/AS /On", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    TestObjects objs;
    // Object 12 is the only defined object; 10 and 11 are never defined, so only the chosen
    // reference numbers are compared, not their targets.
    objs.define(12, objs.parse("<< /On 10 0 R >>"));
    PdfObject dict = objs.parse(std::string("<< /Rect [0 0 1 1] ") + c.entries + " >>");
    Annotation annot(&objs, *dict.getDict(), -1, -1);
    ASSERT_TRUE(annot.isOk());
    if (c.refNum < 0) {
      EXPECT_FALSE(annot.appearance().isRef());
    } else {
      ASSERT_TRUE(annot.appearance().isRef());
      EXPECT_EQ(annot.appearance().getRefNum(), c.refNum);
    }
  }
}

// Only entries that resolve to an accepted annotation dictionary count: 6 is an array, 7 has a
// two-number rectangle, 9 is undefined, and 3 and (x) are not dictionaries, which leaves object 5
// and the direct dictionary.
TEST(AnnotationListTest, EntriesAndReferences) {
  TestObjects objs;
  objs.define(5, objs.parse("<< /Rect [0 0 1 1] /Subtype /Link >>"));
  objs.define(6, objs.parse("[5 0 R 6 0 R]"));  // an entry naming the array itself
  objs.define(7, objs.parse("<< /Rect [0 0] >>"));
  AnnotationList list(&objs, PdfObject::null(),
                      objs.parse("[5 0 R 6 0 R 7 0 R 9 0 R 3 (x) << /Rect [1 1 2 2] >>]"));
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.at(0)->refNum(), 5);
  EXPECT_EQ(list.at(0)->refGen(), 0);
  EXPECT_STREQ(list.at(0)->subtype(), "Link");
  // The direct dictionary has no reference, so its number and generation are both -1, and without
  // /Subtype the subtype is nullptr.
  EXPECT_EQ(list.at(1)->refNum(), -1);
  EXPECT_EQ(list.at(1)->refGen(), -1);
  EXPECT_EQ(list.at(1)->subtype(), nullptr);

  // A dictionary where the array belongs gives an empty list, not a list of one.
  EXPECT_EQ(AnnotationList(&objs, PdfObject::null(), objs.parse("<< /Rect [0 0 1 1] >>")).count(), 0);
}

// Every entry references the same valid object 5, so the count measures only the cap: the 10
// entries beyond limits::kMaxPageAnnotations are dropped.
TEST(AnnotationListTest, HugeArrayStopsAtTheLimit) {
  TestObjects objs;
  objs.define(5, objs.parse("<< /Rect [0 0 1 1] >>"));
  PdfObject array = PdfObject::makeArray(&objs);
  for (int32_t i = 0; i < limits::kMaxPageAnnotations + 10; ++i) array.getArray()->append(PdfObject::makeRef(5, 0));
  EXPECT_EQ(AnnotationList(&objs, PdfObject::null(), array).count(), limits::kMaxPageAnnotations);
}
