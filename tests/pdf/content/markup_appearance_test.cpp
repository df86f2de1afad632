// buildMarkupAppearance: the streams written for markup annotations that
// come without an appearance, and the cases that give none.
#include "pdf/content/markup_appearance.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/content/annotation.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "test_objects.h"

TEST(MarkupAppearanceTest, ContentStreams) {
  struct Case {
    const char* name;
    const char* dict;  // without "Rect", which is [10 20 50 40]
    const char* expected;
  };
  // Numbers are written with two decimals. The dashed circle is drawn as four curves around the
  // centre (30, 30), with radii 19 and 9 after the inset of 1. That gives 49 = 30 + 19 and 39 = 30
  // + 9, with control points 10.49 and 4.97 out from the centre. The underline sits 0.98 above the
  // quad's bottom edge of 20 and the strike-out sits 6.30 above it, in a quad 14 high. In the free
  // text, the escaped parenthesis stays escaped and the newline splits the contents into two Tj
  // lines joined by T*.
  const Case cases[] = {
      {"square, stroked and filled", "/Subtype /Square /C [1 0 0] /IC [0 1 0] /BS << /W 2 >>",
       "2.00 w\n1.00 0.00 0.00 RG\n0.00 1.00 0.00 rg\n11.00 21.00 38.00 18.00 re\nB\n"},
      {"square without C is filled only", "/Subtype /Square /IC [0.5]", "0.50 g\n10.00 20.00 40.00 20.00 re\nf\n"},
      {"square without colors", "/Subtype /Square /BS << /W 2 >>", "<none>"},
      {"square with zero width and no fill", "/Subtype /Square /C [0] /Border [0 0 0]", "<none>"},
      {"circle, dashed", "/Subtype /Circle /C [0 0 1] /BS << /W 2 /S /D /D [3 1] >>",
       "2.00 w\n[ 3.00 1.00] 0 d\n0.00 0.00 1.00 RG\n49.00 30.00 m\n49.00 34.97 40.49 39.00 30.00 39.00 c\n"
       "19.51 39.00 11.00 34.97 11.00 30.00 c\n11.00 25.03 19.51 21.00 30.00 21.00 c\n"
       "40.49 21.00 49.00 25.03 49.00 30.00 c\nh\nS\n"},
      {"line", "/Subtype /Line /L [10 20 50 40] /C [0]", "1.00 w\n0.00 G\n10.00 20.00 m\n50.00 40.00 l\nS\n"},
      {"line with three numbers", "/Subtype /Line /L [10 20 50] /C [0]", "<none>"},
      {"polygon with fill, CMYK stroke", "/Subtype /Polygon /Vertices [10 20 50 20 30 40] /C [0 0 0 1] /IC [1 1 0]",
       "1.00 w\n0.00 0.00 0.00 1.00 K\n1.00 1.00 0.00 rg\n10.00 20.00 m\n50.00 20.00 l\n30.00 40.00 l\nh\nB\n"},
      {"polyline ignores IC", "/Subtype /PolyLine /Vertices [10 20 50 20 30 40] /C [0] /IC [1 1 0]",
       "1.00 w\n0.00 G\n10.00 20.00 m\n50.00 20.00 l\n30.00 40.00 l\nS\n"},
      {"polygon with a non-number vertex", "/Subtype /Polygon /Vertices [10 20 /x 20 30 40] /C [0]", "<none>"},
      {"ink, two strokes and a lone point", "/Subtype /Ink /InkList [[10 20 20 30] [5 5] [30 30 40 35 50 20]] /C [1 0 0]",
       "1.00 w\n1.00 0.00 0.00 RG\n1 J 1 j\n10.00 20.00 m\n20.00 30.00 l\n30.00 30.00 m\n40.00 35.00 l\n"
       "50.00 20.00 l\nS\n"},
      {"highlight multiplies", "/Subtype /Highlight /QuadPoints [10 40 50 40 10 20 50 20] /C [1 1 0]",
       "/GS0 gs\n1.00 1.00 0.00 rg\n10.00 20.00 m\n50.00 20.00 l\n50.00 40.00 l\n10.00 40.00 l\nh\nf\n"},
      {"underline", "/Subtype /Underline /QuadPoints [10 34 50 34 10 20 50 20] /C [0 0 1]",
       "0.00 0.00 1.00 RG\n1.00 w\n10.00 20.98 m\n50.00 20.98 l\nS\n"},
      {"strike-out", "/Subtype /StrikeOut /QuadPoints [10 34 50 34 10 20 50 20] /C [1 0 0]",
       "1.00 0.00 0.00 RG\n1.00 w\n10.00 26.30 m\n50.00 26.30 l\nS\n"},
      {"text markup without a color", "/Subtype /Underline /QuadPoints [10 34 50 34 10 20 50 20]", "<none>"},
      {"free text, opacity", "/Subtype /FreeText /CA 0.5 /Contents (a\\(b\\nc) /DA (0 0 1 rg /Helv 10 Tf)",
       "/GS0 gs\n10.00 20.00 40.00 20.00 re W n\nBT\n0 0 1 rg /Helv 10.00 Tf\n11.50 TL\n1 0 0 1 12.00 28.00 Tm\n"
       "(a\\(b) Tj\nT*\n(c) Tj\nET\n"},
      {"free text without DA", "/Subtype /FreeText /Contents (a)", "<none>"},
      {"a kind we do not draw", "/Subtype /Caret /C [0]", "<none>"},
  };
  // A fresh TestObjects for each case keeps objects parsed by one case from being seen by the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestObjects objs;
    // Rect is prepended here, so every case shares the rectangle that is passed again as the
    // fourth argument below.
    PdfObject dict = objs.parse(std::string("<< /Rect [10 20 50 40] ") + c.dict + " >>");
    // The subtype name is passed to the builder separately from the dictionary that holds it.
    PdfObject subtype = dict.getDict()->find("Subtype");
    PdfObject stream = buildMarkupAppearance(&objs, *dict.getDict(), subtype.getName(), {10, 20, 50, 40});
    // streamText gives the whole content text, so any change in operator order, spacing or
    // precision breaks the case.
    EXPECT_EQ(streamText(stream), c.expected);
  }
}

// The stream's box is the rectangle, so fitting leaves it in place; the
// resources carry the opacity and blend mode, and a stand-in font.
TEST(MarkupAppearanceTest, StreamDictionary) {
  TestObjects objs;
  PdfObject dict = objs.parse(
      "<< /Subtype /FreeText /Rect [10 20 50 40] /CA 0.25 /Contents (x) /DA (/Cour 9 Tf) >>");
  // The free text here has opacity 0.25 and a DA naming the font resource Cour, which the
  // resources below must provide.
  PdfObject stream = buildMarkupAppearance(&objs, *dict.getDict(), "FreeText", {10, 20, 50, 40});
  ASSERT_TRUE(stream.isStream());
  const PdfDict& sd = *stream.getStreamDict();
  // The BBox matches the Rect corners (10, 20, 50, 40), so only its first and last numbers are
  // checked.
  PdfObject bbox = sd.find("BBox");
  ASSERT_TRUE(bbox.isArray());
  double box[4];
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(bbox.getArray()->getNum(i, &box[i]));
  EXPECT_EQ(box[0], 10);
  EXPECT_EQ(box[3], 40);
  PdfObject res = sd.find("Resources");
  ASSERT_TRUE(res.isDict());
  // GS0 is the name the generated content invokes with "/GS0 gs". The annotation's CA of 0.25 must
  // appear in it as the lowercase ca entry.
  PdfObject gs = res.getDict()->find("ExtGState").getDict()->find("GS0");
  double ca = 0;
  ASSERT_TRUE(gs.isDict() && gs.getDict()->findNum("ca", &ca));
  EXPECT_DOUBLE_EQ(ca, 0.25);
  // The font key is the name taken from DA, and it must resolve to a dictionary whose BaseFont is
  // Courier.
  PdfObject font = res.getDict()->find("Font").getDict()->find("Cour");
  ASSERT_TRUE(font.isDict());
  EXPECT_TRUE(font.getDict()->find("BaseFont").isName("Courier"));
}

// Annotations keep an appearance of their own; only those without one get
// a generated stream.
TEST(MarkupAppearanceTest, OnlyWithoutAnAppearance) {
  TestObjects objs;
  PdfObject own = objs.parse("<< /Subtype /Square /Rect [0 0 10 10] /C [0] /AP << /N 5 0 R >> >>");
  // The two -1 arguments are the same in all three constructions, so only the dictionary differs
  // between them.
  Annotation withOwn(&objs, *own.getDict(), -1, -1);
  // An AP with an N entry is kept as given, a reference, and is not replaced by a generated
  // stream.
  EXPECT_TRUE(withOwn.appearance().isRef());
  PdfObject none = objs.parse("<< /Subtype /Square /Rect [0 0 10 10] /C [0] >>");
  Annotation without(&objs, *none.getDict(), -1, -1);
  // The same square without AP gets a generated stream from the constructor.
  EXPECT_TRUE(without.appearance().isStream());
  PdfObject widget = objs.parse("<< /Subtype /Widget /Rect [0 0 10 10] /C [0] >>");
  Annotation widgetAnnot(&objs, *widget.getDict(), -1, -1);
  // A Widget with the same colour gets no appearance at all, because only markup kinds are drawn.
  EXPECT_TRUE(widgetAnnot.appearance().isNone());
}
