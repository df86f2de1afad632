/*
 * Writes form-stream appearances for markup annotations. readStyle collects colors, border width,
 * dash and opacity. buildMarkupAppearance then picks a draw function by subtype. Each draw
 * function emits content operators through one Writer buffer and returns false when it drew
 * nothing, in which case no stream is made. The buffer then becomes a stream whose dictionary
 * holds the rectangle as BBox, an ExtGState named GS0 when opacity or Highlight needs one, and a
 * Type1 font when FreeText named one. The "/GS0 gs" line is written before any drawing, so its
 * name must match the resource built afterwards.
 */
#include "pdf/content/markup_appearance.h"

#include <cmath>
#include <string>
#include <vector>

#include "filters/memory_source.h"
#include "pdf/content/appearance_writer.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "util/byte_string.h"
#include "util/limits.h"

namespace {

// Bezier control distance of a quarter circle of radius 1.
constexpr double kKappa = 0.55228475;

struct Point {
  double x, y;
};

// How a kind is drawn: which colors it uses and how its path is painted.
struct Style {
  PdfObject stroke;  // "C" when it is a non-empty array, else None
  PdfObject fill;    // "IC" when it is a non-empty array, else None
  double width = 1;  // border width ("BS" "W", else "Border" element 2)
  // Dash lengths, filled only when BS has style /D. Negative or non-numeric entries are skipped.
  std::vector<double> dash;
  double opacity = 1;  // "CA"
};

// An empty color array counts as no color, so that side is neither stroked nor filled.
bool isNonEmptyArray(const PdfObject& obj) { return obj.isArray() && obj.getArray()->size() > 0; }

Style readStyle(const PdfDict& annot) {
  Style s;
  PdfObject c = annot.find("C");
  if (isNonEmptyArray(c)) s.stroke = c;
  PdfObject ic = annot.find("IC");
  if (isNonEmptyArray(ic)) s.fill = ic;
  PdfObject bs = annot.find("BS");
  // When BS is a dictionary, Border is ignored entirely. A BS without W therefore keeps the width
  // of 1.
  if (bs.isDict()) {
    bs.getDict()->findNum("W", &s.width);
    PdfObject d = bs.getDict()->find("D");
    if (bs.getDict()->find("S").isName("D") && d.isArray()) {
      for (int32_t i = 0; i < d.getArray()->size(); ++i) {
        double v;
        if (d.getArray()->getNum(i, &v) && v >= 0) s.dash.push_back(v);
      }
    }
  } else {
    PdfObject b = annot.find("Border");
    double w;
    // Border is read as [horizontal-radius vertical-radius width ...]; only element 2 is used.
    if (b.isArray() && b.getArray()->size() > 2 && b.getArray()->getNum(2, &w)) s.width = w;
  }
  // A negative or NaN width becomes 0, which later turns stroking off.
  if (!(s.width >= 0)) s.width = 0;
  double ca;
  // A CA outside 0..1 or a non-numeric CA leaves full opacity.
  if (annot.findNum("CA", &ca) && ca >= 0 && ca <= 1) s.opacity = ca;
  return s;
}

// The numbers of an array, up to the markup bound; false when an entry is
// not a number.
bool readNumbers(const PdfObject& obj, std::vector<double>* out) {
  if (!obj.isArray()) return false;
  const PdfArray& array = *obj.getArray();
  for (int32_t i = 0; i < array.size(); ++i) {
    // Reaching the bound still reports success, so an over-long list is cut short rather than
    // rejected.
    if (static_cast<int64_t>(out->size()) >= limits::kMaxMarkupPoints) return true;
    double v;
    // A single non-numeric entry fails the whole list, and the caller then draws nothing for it.
    if (!array.getNum(i, &v)) return false;
    out->push_back(v);
  }
  return true;
}

std::vector<Point> toPoints(const std::vector<double>& v) {
  std::vector<Point> points;
  // Consumes values in x, y pairs; an odd trailing value is dropped. For example, 5 numbers give 2
  // points.
  for (size_t i = 0; i + 1 < v.size(); i += 2) points.push_back({v[i], v[i + 1]});
  return points;
}

// Accumulates content-stream operators in one buffer. Every coordinate is written with two
// decimals.
class Writer {
public:
  void strokeSettings(const Style& s) {
    buf_.appendFormat("{0:.2f} w\n", s.width);
    if (!s.dash.empty()) {
      buf_.append("[");
      for (double d : s.dash) buf_.appendFormat(" {0:.2f}", d);
      // The dash phase is always 0.
      buf_.append("] 0 d\n");
    }
  }
  // The object must be a non-empty array. Callers only pass stroke or fill after checking isNone,
  // and readStyle stores only non-empty arrays.
  void color(const PdfObject& array, bool fill) { appearance::appendColor(&buf_, *array.getArray(), fill, 0); }
  void moveTo(Point p) { buf_.appendFormat("{0:.2f} {1:.2f} m\n", p.x, p.y); }
  void lineTo(Point p) { buf_.appendFormat("{0:.2f} {1:.2f} l\n", p.x, p.y); }
  void curveTo(Point a, Point b, Point c) {
    buf_.appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} {4:.2f} {5:.2f} c\n", a.x, a.y, b.x, b.y, c.x, c.y);
  }
  // points[0] requires a non-empty list; the callers only pass lists of two or more points.
  void polyline(const std::vector<Point>& points) {
    moveTo(points[0]);
    for (size_t i = 1; i < points.size(); ++i) lineTo(points[i]);
  }
  // Four cubic quarter arcs, counter-clockwise from the rightmost point. Each control offset is
  // kKappa times the radius on that axis.
  void ellipse(double cx, double cy, double rx, double ry) {
    const double kx = kKappa * rx, ky = kKappa * ry;
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    buf_.append("h\n");
  }
  void append(const char* text) { buf_.append(text); }
  ByteString& buffer() { return buf_; }

private:
  ByteString buf_;
};

// Paint operator for a closed shape with optional fill and stroke.
const char* paintOp(bool fill, bool stroke) { return fill && stroke ? "B\n" : fill ? "f\n" : "S\n"; }

// Square and Circle: the shape inset by half the border width.
bool drawBox(Writer* w, const Style& s, const AnnotationRect& r, bool circle) {
  // Stroking needs both a color and a positive width; a zero width falls back to fill only.
  const bool stroke = !s.stroke.isNone() && s.width > 0;
  const bool fill = !s.fill.isNone();
  if (!stroke && !fill) return false;
  // Insetting by half the width keeps the stroke inside the rectangle. For example, rect
  // 0,0,100,50 with width 4 draws 2,2,98,48.
  const double inset = stroke ? s.width / 2 : 0;
  const double x0 = r.x0 + inset, y0 = r.y0 + inset, x1 = r.x1 - inset, y1 = r.y1 - inset;
  // A border wider than the rectangle leaves nothing to draw.
  if (x1 < x0 || y1 < y0) return false;
  if (stroke) {
    w->strokeSettings(s);
    w->color(s.stroke, false);
  }
  if (fill) w->color(s.fill, true);
  if (circle) {
    w->ellipse((x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2);
  } else {
    w->buffer().appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} re\n", x0, y0, x1 - x0, y1 - y0);
  }
  w->append(paintOp(fill, stroke));
  return true;
}

// Line, PolyLine, Polygon and each stroke of Ink.
bool drawLines(Writer* w, const Style& s, const std::vector<std::vector<Point>>& lines, bool closed, bool round) {
  const bool stroke = !s.stroke.isNone() && s.width > 0;
  // Only closed shapes (Polygon) are filled.
  const bool fill = closed && !s.fill.isNone();
  if (!stroke && !fill) return false;
  bool any = false;
  if (stroke) {
    w->strokeSettings(s);
    w->color(s.stroke, false);
    // Ink strokes get round caps and joins.
    if (round) w->append("1 J 1 j\n");
  }
  if (fill) w->color(s.fill, true);
  for (const auto& points : lines) {
    // Paths with fewer than two points are skipped. Settings already written don't matter when
    // nothing is drawn, because the caller discards the buffer on false.
    if (points.size() < 2) continue;
    w->polyline(points);
    if (closed) w->append("h\n");
    any = true;
  }
  if (!any) return false;
  // Open polylines are stroked only, even when a fill color is present.
  w->append(closed ? paintOp(fill, stroke) : "S\n");
  return true;
}

// Text markup: one quadrilateral per run of marked text. The points come
// as upper-left, upper-right, lower-left, lower-right; the height is the
// distance between the midpoints of the top and bottom edges.
bool drawTextMarkup(Writer* w, const Style& s, const std::vector<double>& quads, std::string_view kind) {
  // At least one full quadrilateral (8 numbers) is needed. A trailing partial quad is ignored by
  // the loop bound.
  if (s.stroke.isNone() || quads.size() < 8) return false;
  const bool highlight = kind == "Highlight";
  // Highlight paints its "C" color as a fill; the other kinds stroke with it.
  if (highlight) w->color(s.stroke, true);
  else w->color(s.stroke, false);
  for (size_t i = 0; i + 7 < quads.size(); i += 8) {
    const Point ul{quads[i], quads[i + 1]}, ur{quads[i + 2], quads[i + 3]};
    const Point ll{quads[i + 4], quads[i + 5]}, lr{quads[i + 6], quads[i + 7]};
    if (highlight) {
      // Each quad becomes a closed subpath. All of them are filled together by the single "f"
      // after the loop.
      w->polyline({ll, lr, ur, ul});
      w->append("h\n");
      continue;
    }
    // Unit vector from the bottom edge up towards the top edge.
    const double ux = (ul.x + ur.x - ll.x - lr.x) / 2, uy = (ul.y + ur.y - ll.y - lr.y) / 2;
    // h is the line height. A zero or NaN height skips the quad.
    const double h = std::hypot(ux, uy);
    if (!(h > 0)) continue;
    // Moves a point t times the height toward the top edge.
    auto along = [&](Point p, double t) { return Point{p.x + ux * t, p.y + uy * t}; };
    // Each quad sets its own width, height/14; a height of 14 gives a width of 1.
    w->buffer().appendFormat("{0:.2f} w\n", h / 14);
    if (kind == "Squiggly") {
      // A zigzag along the bottom, one wave per half height.
      const double length = std::hypot(lr.x - ll.x, lr.y - ll.y);
      // One vertex per quarter height, clamped to 2..4096. For example, length 100 and height 10
      // give 40 steps.
      const int32_t steps = std::max<int32_t>(2, static_cast<int32_t>(std::min(length / (h / 4), 4096.0)));
      std::vector<Point> points;
      for (int32_t k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        const Point base{ll.x + (lr.x - ll.x) * t, ll.y + (lr.y - ll.y) * t};
        // Vertices alternate between 0.03 and 0.15 of the height above the bottom edge, which
        // forms the zigzag.
        points.push_back(along(base, (k % 2 ? 0.15 : 0.03)));
      }
      w->polyline(points);
    } else {
      // StrikeOut draws at 0.45 of the height and Underline at 0.07.
      const double t = kind == "StrikeOut" ? 0.45 : 0.07;
      w->moveTo(along(ll, t));
      w->lineTo(along(lr, t));
    }
    // Each quad is stroked on its own because its line width differs.
    w->append("S\n");
  }
  if (highlight) w->append("f\n");
  return true;
}

// The base font that stands in for a default-appearance font name.
const char* standardFontFor(std::string_view name) {
  // Any other name, including Helv, maps to Helvetica.
  if (name == "Cour") return "Courier";
  if (name == "TiRo") return "Times-Roman";
  if (name == "HeBo") return "Helvetica-Bold";
  if (name == "Symb") return "Symbol";
  if (name == "ZaDb") return "ZapfDingbats";
  return "Helvetica";
}

// A font size token: plain digits with an optional point (read without the
// C library's locale); 0 for anything else.
double parseSize(const std::string& token) {
  // For example, "12.5" builds v = 12, the point sets scale to 0.1, and '5' adds 0.5. A second
  // point, a sign or an exponent gives 0.
  double v = 0, scale = 0;
  for (char ch : token) {
    if (ch >= '0' && ch <= '9') {
      if (scale > 0) {
        v += (ch - '0') * scale;
        scale /= 10;
      } else {
        v = v * 10 + (ch - '0');
      }
    } else if (ch == '.' && scale == 0) {
      scale = 0.1;
    } else {
      return 0;
    }
  }
  return v;
}

std::vector<std::string> splitTokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::string cur;
  for (char ch : text) {
    // Splits on whitespace only, so every token keeps any delimiters it contains.
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\0') {
      if (!cur.empty()) tokens.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(ch);
    }
  }
  if (!cur.empty()) tokens.push_back(std::move(cur));
  return tokens;
}

// FreeText: the "Contents" lines set in the "DA" font and color from the
// top left of the rectangle, clipped to it; a border when "BS"/"Border"
// gives a width and "C" a color is not asked for (in this kind "C" is the
// background).
bool drawFreeText(Writer* w, const PdfDict& annot, const Style& s, const AnnotationRect& r, std::string* fontName,
                  std::string* baseFont) {
  PdfObject da = annot.find("DA");
  PdfObject contents = annot.find("Contents");
  if (!da.isString() || !contents.isString()) return false;
  std::vector<std::string> tokens = splitTokens(da.getString().view());
  int tf = -1;
  // The last Tf wins. Starting at index 2 guarantees that two operands come before it.
  for (int i = 2; i < static_cast<int>(tokens.size()); ++i)
    if (tokens[i] == "Tf") tf = i;
  // The font operand must be a name with at least one character after the slash.
  if (tf < 0 || tokens[tf - 2].size() < 2 || tokens[tf - 2][0] != '/') return false;
  *fontName = tokens[tf - 2].substr(1);
  *baseFont = standardFontFor(*fontName);
  double size = parseSize(tokens[tf - 1]);
  // A size of 0, a size that won't parse, or a size above 1000 falls back to 12.
  if (!(size > 0) || size > 1000) size = 12;

  ByteString& buf = w->buffer();
  // The background uses the style's fill color, which readStyle takes from IC.
  if (!s.fill.isNone()) {
    w->color(s.fill, true);
    buf.appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} re f\n", r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
  }
  // A border is drawn only when BS or Border is present, so the default width of 1 alone adds
  // none. The border is always black.
  const double bw = annot.find("BS").isDict() || annot.find("Border").isArray() ? s.width : 0;
  if (bw > 0) {
    w->strokeSettings(s);
    buf.append("0 G\n");
    buf.appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} re S\n", r.x0 + bw / 2, r.y0 + bw / 2, r.x1 - r.x0 - bw,
                     r.y1 - r.y0 - bw);
  }
  // Text is clipped to the full rectangle, border included.
  buf.appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} re W n\n", r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
  buf.append("BT\n");
  // The DA tokens are echoed inside BT with only the size operand rewritten. Color operators in DA
  // therefore set the text color.
  for (int i = 0; i < static_cast<int>(tokens.size()); ++i) {
    if (i == tf - 1) buf.appendFormat("{0:.2f}", size);
    else buf.append(tokens[i].c_str());
    buf.append(i + 1 < static_cast<int>(tokens.size()) ? " " : "\n");
  }
  // The leading is 1.15 times the size, used by each T* between lines.
  buf.appendFormat("{0:.2f} TL\n", size * 1.15);
  // The first baseline sits one size below the inset top. For example, top 200, border 1 and size
  // 12 give y = 185.
  buf.appendFormat("1 0 0 1 {0:.2f} {1:.2f} Tm\n", r.x0 + bw + 2, r.y1 - bw - 2 - size);

  // UTF-16BE text keeps the low byte of each unit (Latin-1 in WinAnsi).
  std::string_view text = contents.getString().view();
  std::string bytes;
  // After the FE FF mark, bytes at offsets 3, 5, ... are kept. For example, FE FF 00 41 yields A.
  if (text.size() > 2 && static_cast<uint8_t>(text[0]) == 0xFE && static_cast<uint8_t>(text[1]) == 0xFF) {
    for (size_t i = 3; i < text.size(); i += 2) bytes.push_back(text[i]);
  } else {
    bytes.assign(text);
  }
  size_t start = 0;
  bool first = true;
  // The loop runs to i == size so the last line is shown. CR, LF and CRLF each end one line, so
  // empty contents still shows one empty string.
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') continue;
    if (!first) buf.append("T*\n");
    appearance::appendShowString(&buf, std::string_view(bytes).substr(start, i - start));
    first = false;
    // Skips the LF of a CRLF so the pair counts as one break.
    if (i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  buf.append("ET\n");
  return true;
}

}  // namespace

PdfObject buildMarkupAppearance(ObjectResolver* doc, const PdfDict& annot, std::string_view subtype,
                                const AnnotationRect& rect) {
  const Style style = readStyle(annot);
  Writer w;
  bool drawn = false;
  std::string fontName, baseFont;
  const bool highlight = subtype == "Highlight";
  // Highlight always needs GS0 for its Multiply blend, even at full opacity.
  if (style.opacity < 1 || highlight) w.append("/GS0 gs\n");

  if (subtype == "Square" || subtype == "Circle") {
    drawn = drawBox(&w, style, rect, subtype == "Circle");
  } else if (subtype == "Line") {
    std::vector<double> v;
    // Line needs exactly four numbers, x1 y1 x2 y2.
    if (readNumbers(annot.find("L"), &v) && v.size() == 4) drawn = drawLines(&w, style, {toPoints(v)}, false, false);
  } else if (subtype == "Polygon" || subtype == "PolyLine") {
    std::vector<double> v;
    if (readNumbers(annot.find("Vertices"), &v))
      drawn = drawLines(&w, style, {toPoints(v)}, subtype == "Polygon", false);
  } else if (subtype == "Ink") {
    PdfObject ink = annot.find("InkList");
    if (ink.isArray()) {
      std::vector<std::vector<Point>> strokes;
      int64_t total = 0;
      // Strokes that are not numeric arrays are skipped. The running total stops further strokes
      // once it reaches the bound, but the last stroke read can carry it past the bound.
      for (int32_t i = 0; i < ink.getArray()->size() && total < limits::kMaxMarkupPoints; ++i) {
        std::vector<double> v;
        if (!readNumbers(ink.getArray()->at(i), &v)) continue;
        total += static_cast<int64_t>(v.size());
        strokes.push_back(toPoints(v));
      }
      drawn = drawLines(&w, style, strokes, false, true);
    }
  } else if (highlight || subtype == "Underline" || subtype == "StrikeOut" || subtype == "Squiggly") {
    std::vector<double> v;
    if (readNumbers(annot.find("QuadPoints"), &v)) drawn = drawTextMarkup(&w, style, v, subtype);
  } else if (subtype == "FreeText") {
    drawn = drawFreeText(&w, annot, style, rect, &fontName, &baseFont);
  }
  // Returns None for subtypes not handled above, as well as when nothing was drawn.
  if (!drawn) return PdfObject();

  ByteString& buf = w.buffer();
  PdfObject dict = PdfObject::makeDict(doc);
  PdfDict& d = *dict.getDict();
  // Length is the byte count of the finished buffer.
  d.insert("Length", PdfObject::makeInt(buf.length()));
  d.insert("Subtype", PdfObject::makeName("Form"));
  PdfObject bbox = PdfObject::makeArray(doc);
  // With no Matrix, the BBox equals the rectangle, so the stream sits on the page unscaled.
  for (double v : {rect.x0, rect.y0, rect.x1, rect.y1}) bbox.getArray()->append(PdfObject::makeReal(v));
  d.insert("BBox", std::move(bbox));
  PdfObject resources = PdfObject::makeDict(doc);
  if (style.opacity < 1 || highlight) {
    PdfObject gs = PdfObject::makeDict(doc);
    // The same opacity applies to both stroking (CA) and filling (ca).
    gs.getDict()->insert("CA", PdfObject::makeReal(style.opacity));
    gs.getDict()->insert("ca", PdfObject::makeReal(style.opacity));
    if (highlight) gs.getDict()->insert("BM", PdfObject::makeName("Multiply"));
    PdfObject states = PdfObject::makeDict(doc);
    states.getDict()->insert("GS0", std::move(gs));
    resources.getDict()->insert("ExtGState", std::move(states));
  }
  if (!fontName.empty()) {
    PdfObject font = PdfObject::makeDict(doc);
    font.getDict()->insert("Type", PdfObject::makeName("Font"));
    font.getDict()->insert("Subtype", PdfObject::makeName("Type1"));
    font.getDict()->insert("BaseFont", PdfObject::makeName(baseFont.c_str()));
    // Symbol and ZapfDingbats keep their built-in encoding.
    if (baseFont != "Symbol" && baseFont != "ZapfDingbats")
      font.getDict()->insert("Encoding", PdfObject::makeName("WinAnsiEncoding"));
    PdfObject fonts = PdfObject::makeDict(doc);
    // The resource key is the DA name, so the Tf echoed into the stream resolves to this font.
    fonts.getDict()->insert(fontName.c_str(), std::move(font));
    resources.getDict()->insert("Font", std::move(fonts));
  }
  d.insert("Resources", std::move(resources));
  // The stream's data is made from the buffer's bytes and length, with the finished dictionary
  // passed along.
  return PdfObject::makeStream(MemorySource::copyOf(buf.chars(), buf.length(), std::move(dict)));
}
