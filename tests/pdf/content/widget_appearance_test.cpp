// Annotation::buildWidgetAppearance and AnnotationList::regenerateWidgetAppearances:
// the exact content streams written for widgets, and the field-tree walk.
#include <gtest/gtest.h>

#include <string>

#include "pdf/content/annotation.h"
#include "pdf/content/annotation_list.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "test_objects.h"

// Each case parses one dictionary as a widget, builds its appearance against an empty form
// dictionary and compares the decoded stream byte for byte, numeric formatting included. It also
// checks that the stream dictionary is a Form with a four-number BBox.
TEST(WidgetAppearanceTest, ContentStreams) {
  struct Case {
    const char* name;
    std::string widget;  // the field and widget in one dictionary
    std::string expected;
  };
  // The shared 20x10 frame: the /BG [1] background fill, then a 1-point border in the RGB color
  // from /BC [0 0 1] on the rectangle inset by half the width (0.5 0.5 19 9), then a clip to the
  // rectangle inset by the full width (1 1 18 8).
  const std::string box = "1.00 g\n0 0 20.00 10.00 re f\n1.00 w\n0.00 0.00 1.00 RG\n0.50 0.50 19.00 9.00 re s\n"
                          "1.00 1.00 18.00 8.00 re W n\n";
  // A DA font size of 0 becomes a computed size: 8 for the check mark and the comb text, 9 for the
  // three-line field. In the UTF-16 case, the Tm in DA (5 5) is replaced by the computed position
  // 3.00 6.00, and the value <FEFF00410042> is written as (AB).
  const Case cases[] = {
      {"check box on", "/FT /Btn /V /Yes /Rect [0 0 20 10] /MK << /BG [1] /BC [0 0 1] >> /DA (/Helv 0 Tf 0 g)",
       box + "q\nBT\n/ZaDb 8.00 Tf 0 g 1 0 0 1 8.00 1.80 Tm\n(3) Tj\nET\nQ\n"},
      {"check box with V /On draws no mark", "/FT /Btn /V /On /Rect [0 0 20 10] /MK << /BG [1] /BC [0 0 1] >>",
       box},
      {"comb field, centred",
       "/FT /Tx /Ff 16777216 /MaxLen 5 /Q 1 /V (ab) /Rect [0 0 50 10] /DA (/Helv 0 Tf 0 g)",
       "/Tx BMC\nq\nBT\n/Helv 8.00 Tf 0 g 1 0 0 1 17.40 1.80 Tm\n(a) Tj\n9.60 0 Td\n(b) Tj\nET\nQ\nEMC\n"},
      {"single line, right, escapes", "/FT /Tx /Q 2 /V (a\\(b\\)\\310) /Rect [0 0 100 20] /DA (0 g /Helv 10 Tf)",
       "/Tx BMC\nq\nBT\n0 g /Helv 10 Tf 1 0 0 1 72.00 6.00 Tm\n(a\\(b\\)\\310) Tj\nET\nQ\nEMC\n"},
      {"single line, DA matrix, UTF-16",
       "/FT /Tx /V <FEFF00410042> /Rect [0 0 100 20] /DA (/Helv 10 Tf 1 0 0 1 5 5 Tm)",
       "/Tx BMC\nq\nBT\n/Helv 10 Tf 1 0 0 1 3.00 6.00 Tm (AB) Tj\nET\nQ\nEMC\n"},
      {"UTF-16 value of only the byte order mark shows nothing",
       "/FT /Tx /V <FEFF> /Rect [0 0 100 20] /DA (/Helv 10 Tf 0 g)",
       "/Tx BMC\nq\nBT\n/Helv 10 Tf 0 g 1 0 0 1 3.00 6.00 Tm\n() Tj\nET\nQ\nEMC\n"},
      {"combo box with an empty UTF-16 value", "/FT /Ch /Ff 131072 /V <FEFF> /Rect [0 0 100 20] /DA (/Helv 10 Tf)",
       "/Tx BMC\nq\nBT\n/Helv 10 Tf 1 0 0 1 3.00 6.00 Tm\n() Tj\nET\nQ\nEMC\n"},
      {"multi-line, automatic size", "/FT /Tx /Ff 4096 /V (aaaa bbbb cccc) /Rect [0 0 40 30] /DA (/Helv 0 Tf 0 g)",
       "/Tx BMC\nq\nBT\n/Helv 9.00 Tf 0 g 1 0 0 1 0 30.00 Tm\n3.00 -9.00 Td\n(aaaa) Tj\n0.00 -9.00 Td\n(bbbb) Tj\n"
       "0.00 -9.00 Td\n(cccc) Tj\nET\nQ\nEMC\n"},
      {"underlined border, CMYK", "/Rect [0 0 20 10] /BS << /S /U /W 2 >> /MK << /BC [1 0 0 0] >>",
       "2.00 w\n1.00 0.00 0.00 0.00 K\n0 0 m 20.00 0 l s\n2.00 2.00 16.00 6.00 re W n\n"},
      {"beveled border", "/Rect [0 0 20 10] /BS << /S /B >> /MK << /BC [0.5] >>",
       "0.75 g\n0 0 m\n0 10.00 l\n20.00 10.00 l\n19.00 9.00 l\n1.00 9.00 l\n1.00 1.00 l\nf\n0.25 g\n0 0 m\n"
       "20.00 0 l\n20.00 10.00 l\n19.00 9.00 l\n19.00 1.00 l\n1.00 1.00 l\nf\n1.00 1.00 18.00 8.00 re W n\n"},
      {"dashed border", "/Rect [0 0 20 10] /BS << /S /D /D [3 2] >> /MK << /BC [0] >>",
       "[ 3.00 2.00] 0 d\n1.00 w\n0.00 G\n0.50 0.50 19.00 9.00 re s\n1.00 1.00 18.00 8.00 re W n\n"},
      {"radio button on: round border and dot", "/FT /Btn /Ff 32768 /V /On /AS /On /Rect [0 0 20 20] /MK << /BC [0] >>",
       "1.00 w\n0.00 G\n19.50 10.00 m\n19.50 15.25 15.25 19.50 10.00 19.50 c\n4.75 19.50 0.50 15.25 0.50 10.00 c\n"
       "0.50 4.75 4.75 0.50 10.00 0.50 c\n15.25 0.50 19.50 4.75 19.50 10.00 c\ns\n"
       "0.00 g\n14.00 10.00 m\n14.00 12.21 12.21 14.00 10.00 14.00 c\n7.79 14.00 6.00 12.21 6.00 10.00 c\n"
       "6.00 7.79 7.79 6.00 10.00 6.00 c\n12.21 6.00 14.00 7.79 14.00 10.00 c\nf\n"},
      {"list box", "/FT /Ch /Opt [(a) [(x) (bb)] 5] /V (bb) /Rect [0 0 40 30] /DA (/Helv 10 Tf 0 g)",
       "q\nBT\n/Helv 10 Tf 0 g 1 0 0 1 3.00 19.00 Tm\n(a) Tj\nET\nQ\n"
       "q\n0 g f\n1.00 6.00 38.00 11.00 re f\nBT\n/Helv 10 Tf 0 g 1 0 0 1 3.00 8.00 Tm\n1 g\n(bb) Tj\nET\nQ\n"
       "q\nBT\n/Helv 10 Tf 0 g 1 0 0 1 3.00 -3.00 Tm\n() Tj\nET\nQ\n"},
      {"list box with UTF-16 options, selection compared on the stored bytes",
       "/FT /Ch /Opt [<FEFF0061> <FEFF00620063>] /V <FEFF00620063> /Rect [0 0 40 30] /DA (/H 10 Tf)",
       "q\nBT\n/H 10 Tf 1 0 0 1 3.00 19.00 Tm\n(a) Tj\nET\nQ\n"
       "q\n0 g f\n1.00 6.00 38.00 11.00 re f\nBT\n/H 10 Tf 1 0 0 1 3.00 8.00 Tm\n1 g\n(bc) Tj\nET\nQ\n"},
      {"list box from the top index, V array", "/FT /Ch /Opt [(a) (b)] /TI 1 /V [(a) (b)] /Rect [0 0 40 30] /DA (/H 10 Tf)",
       "q\n0 g f\n1.00 17.00 38.00 11.00 re f\nBT\n/H 10 Tf 1 0 0 1 3.00 19.00 Tm\n1 g\n(b) Tj\nET\nQ\n"},
      {"Border [0 0 2 5]: no border", "/Rect [0 0 20 10] /Border [0 0 2 5] /MK << /BC [0] >>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestObjects objs;
    // The Subtype is prepended so every case is a widget, whatever keys the case itself carries.
    PdfObject dict = objs.parse("<< /Subtype /Widget " + c.widget + " >>");
    PdfObject form = objs.parse("<< >>");
    Annotation annot(&objs, *dict.getDict(), 5, 0);
    ASSERT_TRUE(annot.isOk());
    annot.buildWidgetAppearance(*dict.getDict(), *dict.getDict(), *form.getDict());
    // streamText returns the decoded bytes, so a missing or extra newline fails the case.
    EXPECT_EQ(streamText(annot.appearance()), c.expected);
    PdfDict* sd = annot.appearance().getStreamDict();
    ASSERT_NE(sd, nullptr);
    EXPECT_TRUE(sd->find("Subtype").isName("Form"));
    EXPECT_EQ(sd->find("BBox").getArray()->size(), 4);
  }
}

// A Text annotation with field keys is not a widget, so its /AP reference stays in place instead
// of being replaced by a built stream.
TEST(WidgetAppearanceTest, OnlyWidgetsAreRebuilt) {
  TestObjects objs;
  PdfObject dict = objs.parse("<< /Subtype /Text /FT /Tx /V (x) /Rect [0 0 20 10] /AP << /N 9 0 R >> >>");
  PdfObject form = objs.parse("<< >>");
  Annotation annot(&objs, *dict.getDict(), 5, 0);
  annot.buildWidgetAppearance(*dict.getDict(), *dict.getDict(), *form.getDict());
  EXPECT_TRUE(annot.appearance().isRef());
}

// Widget 11 finds field 10 through its Parent, while 12 has no Parent and relies on being in 10's
// Kids; both must get the same text stream. Fields 13 and 14 loop back on themselves, so the walk
// must end without a type for them.
TEST(WidgetAppearanceTest, FieldTreeWalk) {
  TestObjects objs;
  // 10: a field with two widgets; 11 names its parent, 12 does not (so 10
  // is its field); 13 is a field that lists itself as its kid; 14 names
  // itself as its parent.
  objs.define(10, objs.parse("<< /FT /Tx /V (v) /DA (/Helv 10 Tf) /Kids [11 0 R 12 0 R] >>"));
  objs.define(11, objs.parse("<< /Subtype /Widget /Rect [0 0 100 20] /Parent 10 0 R >>"));
  objs.define(12, objs.parse("<< /Subtype /Widget /Rect [0 0 100 20] >>"));
  objs.define(13, objs.parse("<< /Kids [13 0 R 13 0 R] >>"));
  objs.define(14, objs.parse("<< /Subtype /Widget /Rect [0 0 100 20] /Parent 14 0 R >>"));
  PdfObject form = objs.parse("<< /Fields [13 0 R 10 0 R 14 0 R] /NeedAppearances true >>");
  // The annotation array lists the three widgets, so list indexes 0, 1 and 2 are objects 11, 12
  // and 14.
  AnnotationList list(&objs, form, objs.parse("[11 0 R 12 0 R 14 0 R]"));
  ASSERT_EQ(list.count(), 3);
  list.regenerateWidgetAppearances(*form.getDict());
  const std::string text = "/Tx BMC\nq\nBT\n/Helv 10 Tf 1 0 0 1 3.00 6.00 Tm\n(v) Tj\nET\nQ\nEMC\n";
  EXPECT_EQ(streamText(list.at(0)->appearance()), text);
  EXPECT_EQ(streamText(list.at(1)->appearance()), text);
  EXPECT_EQ(streamText(list.at(2)->appearance()), "");  // no type anywhere up its own chain
  // Climbing Parent from 14 reaches 14 again. The lookup ends with null instead of looping, which
  // is why its appearance stays empty.
  EXPECT_TRUE(Annotation::inheritedFieldValue(*objs.fetch(14, 0).getDict(), "FT").isNull());
}
