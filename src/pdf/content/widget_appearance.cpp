// Annotation::buildWidgetAppearance: a new appearance stream for a form
// widget, written from its field's value, default appearance ("DA") and
// widget settings ("MK"), for documents whose AcroForm sets
// "NeedAppearances". Text fields (single line, multi-line, comb), combo
// and list boxes get their text; check boxes, radio buttons and push
// buttons their mark or caption; every widget its background and border
// (round for radio buttons without a caption).
//
// All numbers are written with two decimals. The text is laid out with the
// widths of the "DR" fonts (simple fonts; 0.5 of the size for composite or
// unknown fonts).
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filters/memory_source.h"
#include "pdf/content/annotation.h"
#include "pdf/content/appearance_writer.h"
#include "pdf/content/font_dictionary.h"
#include "pdf/content/pdf_font.h"
#include "pdf/content/simple_font.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/parser/pdf_lexer.h"
#include "util/byte_string.h"
#include "util/limits.h"

namespace {

// Bits of the inheritable "Ff" field flags. Each bit is tested alone with &, so other bits set in
// the same value do not change which branch is taken.
constexpr int32_t kFieldRadio = 0x8000;
constexpr int32_t kFieldPushButton = 0x10000;
constexpr int32_t kFieldMultiline = 0x1000;
constexpr int32_t kFieldComb = 0x1000000;
constexpr int32_t kFieldCombo = 0x20000;

// "BG" and "BC" count as colours only when they are arrays with at least one entry. An empty array
// means there is no background or border colour.
bool isNonEmptyArray(const PdfObject& obj) { return obj.isArray() && obj.getArray()->size() > 0; }

// A number token of the default appearance string, read without the C
// library's locale-dependent conversions; nullopt for anything else.
bool readNumberToken(const std::string& token, double* out) {
  // The token is copied into its own memory stream so that the PDF lexer parses it with PDF number
  // syntax. For example, "12" gives 12, and "/Helv" fails because it lexes as a name.
  auto source = MemorySource::copyOf(token.data(), static_cast<int64_t>(token.size()));
  PdfLexer lexer(std::unique_ptr<PdfStream>(std::move(source)));
  PdfObject obj = lexer.nextToken();
  if (!obj.isNum()) return false;
  *out = obj.getNum();
  return true;
}

std::string fmt2(double v) {
  ByteString s = ByteString::format("{0:.2f}", v);
  return std::string(s.view());
}

// Holds the default appearance split into whitespace-separated tokens, together with the positions
// of its font and matrix operators. Their operands can then be rewritten in place before the
// tokens are written back out.
struct TextSettings {
  std::vector<std::string> tokens;
  int tfPos = -1;  // index of the last "Tf"
  int tmPos = -1;  // index of the last "Tm"
  // Looked up from the "DR" fonts by the "Tf" name. It is null when there is no such font or no
  // font dictionary, which makes every width 0.5.
  PdfFont* font = nullptr;
  // The "Tf" size. It is 0 when absent or not a number, which makes the drawing code choose a size
  // from the box.
  double size = 0;
};

// Splitting only at whitespace bytes means a string or array operand containing blanks spans
// several tokens. Only the operands counted back from the two operators are used.
TextSettings readSettings(const ByteString* da, const FontDictionary* fonts, bool forceZapf) {
  TextSettings s;
  if (da) {
    std::string cur;
    for (char ch : da->view()) {
      if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\0') {
        if (!cur.empty()) s.tokens.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(ch);
      }
    }
    if (!cur.empty()) s.tokens.push_back(cur);
  }
  for (int i = 0; i < static_cast<int>(s.tokens.size()); ++i) {
    // The index checks make sure "Tf" has two tokens before it and "Tm" has six. A later match
    // overwrites an earlier one, so the last complete operator wins.
    if (s.tokens[i] == "Tf" && i >= 2) s.tfPos = i;
    if (s.tokens[i] == "Tm" && i >= 6) s.tmPos = i;
  }
  if (s.tfPos >= 0) {
    std::string& name = s.tokens[static_cast<size_t>(s.tfPos - 2)];
    // Check and radio marks are shown in the "ZaDb" resource whatever font the DA names, so their
    // bytes are measured and drawn in that font.
    if (forceZapf && name != "/ZaDb") name = "/ZaDb";
    // The name is looked up without its leading slash, so "/Helv" is searched as "Helv".
    if (fonts && name.size() > 1 && name[0] == '/') s.font = fonts->findFont(name.c_str() + 1);
    // A non-numeric size operand is treated like size 0, which selects automatic sizing.
    if (!readNumberToken(s.tokens[static_cast<size_t>(s.tfPos - 1)], &s.size)) s.size = 0;
  }
  return s;
}

// Width of one byte at size 1.
double byteWidth(const PdfFont* font, uint8_t b) {
  // Simple fonts are indexed directly by the byte. Composite fonts and any font that is not a
  // SimpleFont fall back to 0.5.
  if (font && !font->isComposite()) {
    if (const auto* simple = dynamic_cast<const SimpleFont*>(font)) return simple->widths()[b];
  }
  return 0.5;
}

// Sum of the byte widths at size 1. Multiply by the font size for user-space width: 10 bytes at
// 0.5 give 5, or 60 at size 12.
double textWidth(const PdfFont* font, std::string_view text) {
  double w = 0;
  for (char ch : text) w += byteWidth(font, static_cast<uint8_t>(ch));
  return w;
}

void appendTokens(ByteString* buf, const TextSettings& s) {
  for (const std::string& t : s.tokens) {
    buf->append(t.c_str(), static_cast<int32_t>(t.size()));
    buf->append(' ');
  }
}

// Without a "Tf" in the DA there is nowhere to write an automatic size, so the size is used only
// for layout.
void setSizeToken(TextSettings* s, double size) {
  if (s->tfPos >= 0) s->tokens[static_cast<size_t>(s->tfPos - 1)] = fmt2(size);
}

// Writes the matrix: the DA's own "Tm" with its last two numbers replaced,
// or a plain translation after the tokens. Multi-line text starts at the
// left edge (x written as "0").
void appendTokensAndMatrix(ByteString* buf, TextSettings* s, double x, double y, bool zeroX = false) {
  // Rewriting the tokens changes s itself. Later calls overwrite the same two tokens again, as the
  // list box does with one matrix per row.
  if (s->tmPos >= 0) {
    s->tokens[static_cast<size_t>(s->tmPos - 2)] = zeroX ? std::string("0") : fmt2(x);
    s->tokens[static_cast<size_t>(s->tmPos - 1)] = fmt2(y);
    appendTokens(buf, *s);
  } else if (zeroX) {
    appendTokens(buf, *s);
    buf->appendFormat("1 0 0 1 0 {0:.2f} Tm\n", y);
  } else {
    appendTokens(buf, *s);
    buf->appendFormat("1 0 0 1 {0:.2f} {1:.2f} Tm\n", x, y);
  }
}

struct Line {
  size_t start, end;
  double width;  // at size 1
};

// Breaks text at CR/LF and where a line would grow wider than wMax (at
// size `size`).
std::vector<Line> layoutLines(std::string_view text, const PdfFont* font, double size, double wMax) {
  // Each Line holds half-open byte offsets [start, end) into text. The break characters and blanks
  // that separate it from the next line are excluded.
  std::vector<Line> lines;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    size_t j = i;
    double w = 0;
    while (j < n && text[j] != '\r' && text[j] != '\n') {
      const double cw = byteWidth(font, static_cast<uint8_t>(text[j])) * size;
      // A byte that would pass wMax ends the line; a byte that exactly reaches wMax still fits.
      if (w + cw > wMax) break;
      w += cw;
      ++j;
    }
    size_t end = j;
    // Stopping on a byte that is not a line break, before the end of the text, means the width
    // limit was hit.
    if (j < n && text[j] != '\r' && text[j] != '\n') {
      // Overflow: break after the last non-blank before the last blank run.
      size_t blank = j + 1;
      // Scans back from the overflowing byte j (inclusive) for the nearest blank. If there is
      // none, blank stays j + 1 and the line is cut at j. Example: "ab cd" with 5 per byte and
      // wMax 20 stops at j = 4 ('d'), finds the blank at 2, and yields "ab" and then "cd".
      for (size_t k = j + 1; k > i; --k) {
        if (text[k - 1] == ' ') {
          blank = k - 1;
          break;
        }
      }
      if (blank <= j) {
        end = blank;
        while (end > i && text[end - 1] == ' ') --end;
      }
      // A first byte wider than wMax would otherwise give an empty line and no progress. Taking at
      // least one byte guarantees the loop advances.
      if (end == i) end = j > i ? j : i + 1;
    }
    lines.push_back({i, end, textWidth(font, text.substr(i, end - i))});
    // Blanks after the break are dropped, then one CR, one LF, or a CR LF pair. So "a\r\nb" gives
    // two lines, while "a\n\nb" gives "a", an empty line, and "b".
    size_t next = end;
    while (next < n && text[next] == ' ') ++next;
    if (next < n && text[next] == '\r') ++next;
    if (next < n && text[next] == '\n') ++next;
    i = next;
  }
  return lines;
}

// Quadding 1 centres in the full width, 2 right-aligns inside the border with a 2-unit pad, and
// anything else left-aligns the same way. Example: dx 100, bw 1 and width 40 give 30, 57 and 3.
double quadX(int quadding, double dx, double bw, double w) {
  if (quadding == 1) return (dx - w) / 2;
  if (quadding == 2) return dx - bw - 2 - w;
  return bw + 2;
}

// multiline is checked before comb in drawText, so a multi-line comb field is laid out as
// multi-line. comb is the cell count and is used only when it is at least 1.
struct TextRequest {
  bool multiline = false;
  int32_t comb = 0;
  int quadding = 0;
  bool textField = false;
  bool forceZapf = false;
};

// The bytes a field text is shown with: a UTF-16BE text (after its byte
// order mark) is reduced to the low byte of each code unit, so the mark alone
// (an empty UTF-16 value, as form writers store it) shows nothing.
std::string shownBytes(std::string text) {
  if (text.size() < 2 || static_cast<uint8_t>(text[0]) != 0xFE || static_cast<uint8_t>(text[1]) != 0xFF) {
    return text;
  }
  std::string low;
  for (size_t i = 3; i < text.size(); i += 2) low.push_back(text[i]);
  return low;
}

void drawText(ByteString* buf, std::string text, const ByteString* da, const FontDictionary* fonts,
              const TextRequest& req, double dx, double dy, double bw) {
  // Values and captions both pass through here, so a UTF-16BE string is drawn as its low bytes in
  // the DA's font. For example, FE FF 00 41 00 42 becomes "AB".
  text = shownBytes(std::move(text));
  TextSettings s = readSettings(da, fonts, req.forceZapf);
  // Text and combo fields get their content wrapped in a "/Tx" marked-content section, closed by
  // the EMC at the end.
  if (req.textField) buf->append("/Tx BMC\n");
  buf->append("q\n");
  buf->append("BT\n");
  if (req.multiline) {
    // The usable width is the width inside the border on both sides, less a 2-unit pad on each
    // side.
    const double wMax = dx - 2 * bw - 4;
    double size = s.size;
    std::vector<Line> lines;
    // Automatic size starts at 20 and goes down by 1 until the last baseline sits at least 0.33 of
    // the size above the bottom, stopping at 1. Example with dy 50 and three lines: 16 gives 50 -
    // 48 = 2, below 5.28; 15 gives 5, not below 4.95, so 15 is kept if the text still breaks into
    // three lines.
    if (size == 0) {
      size = 20;
      for (;;) {
        lines = layoutLines(text, s.font, size, wMax);
        const double lastBaseline = dy - static_cast<double>(lines.size()) * size;
        if (!(lastBaseline < 0.33 * size) || size <= 1) break;
        size -= 1;
      }
      setSizeToken(&s, size);
    } else {
      lines = layoutLines(text, s.font, size, wMax);
    }
    // The text matrix starts at the top-left corner. Each line's Td then moves down one size, so
    // the first baseline is at dy - size.
    appendTokensAndMatrix(buf, &s, 0, dy, true);
    double prevX = 0;
    for (const Line& line : lines) {
      const double x = quadX(req.quadding, dx, bw, line.width * size);
      // Td is relative to the previous line start, so only the change in x is written. With x = 3
      // on every line, the first Td is "3.00 -size" and each later one is "0.00 -size".
      buf->appendFormat("{0:.2f} {1:.2f} Td\n", x - prevX, -size);
      prevX = x;
      appearance::appendShowString(buf, std::string_view(text).substr(line.start, line.end - line.start));
    }
  } else if (req.comb >= 1) {
    // MaxLen cells share the width inside the border. For example, dx 104, bw 2 and MaxLen 10 give
    // cells of 10.
    const double cell = (dx - 2 * bw) / req.comb;
    double size = s.size;
    if (size == 0) {
      // Automatic size is the smaller of the inner height and one cell width, rounded down.
      size = std::floor(std::min(dy - 2 * bw, cell));
      setSizeToken(&s, size);
    }
    const double len = static_cast<double>(text.size());
    double x = bw;
    if (req.quadding == 1) {
      // Centring and right alignment shift the start by whole empty cells. With 10 cells and 4
      // bytes, centring gives x = 2 + 30 = 32, then 34 after the pad. A text longer than MaxLen
      // makes the shift negative.
      x = bw + (req.comb - len) * cell / 2;
    } else if (req.quadding == 2) {
      x = bw + (req.comb - len) * cell;
    }
    x += 2;
    // The baseline sits 0.4 of the size below the vertical middle; dy 20 with size 12 gives 5.20.
    appendTokensAndMatrix(buf, &s, x, dy / 2 - 0.4 * size);
    for (size_t i = 0; i < text.size(); ++i) {
      // Each further byte is moved one cell to the right of the previous one.
      if (i > 0) buf->appendFormat("{0:.2f} 0 Td\n", cell);
      appearance::appendShowString(buf, std::string_view(text).substr(i, 1));
    }
  } else {
    const double w = textWidth(s.font, text);
    double size = s.size;
    if (size == 0) {
      const double byHeight = dy - 2 * bw;
      // Automatic size fits both the height inside the border and the text width inside the pads.
      // Example: dx 100, dy 20, bw 1 and width 5 at size 1 give min(18, 94/5 = 18.8), floored to
      // 18. Empty text or zero widths use the height alone.
      size = std::floor(w > 0 ? std::min(byHeight, (dx - 4 - 2 * bw) / w) : byHeight);
      setSizeToken(&s, size);
    }
    const double x = quadX(req.quadding, dx, bw, w * size);
    appendTokensAndMatrix(buf, &s, x, dy / 2 - 0.4 * size);
    appearance::appendShowString(buf, text);
  }
  // ET and Q close the BT and q above on every branch, so the state set by the DA tokens ends with
  // the text.
  buf->append("ET\n");
  buf->append("Q\n");
  if (req.textField) buf->append("EMC\n");
}


// A full circle of radius r around (cx, cy), filled or stroked.
void appendCircle(ByteString* buf, double cx, double cy, double r, bool fill) {
  // 0.55228475 is the usual Bézier control distance for a unit quarter circle. The path runs
  // counterclockwise from the rightmost point in four quarter arcs; 's' closes and strokes it.
  const double k = 0.55228475 * r;
  buf->appendFormat("{0:.2f} {1:.2f} m\n", cx + r, cy);
  buf->appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} {4:.2f} {5:.2f} c\n", cx + r, cy + k, cx + k, cy + r, cx, cy + r);
  buf->appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} {4:.2f} {5:.2f} c\n", cx - k, cy + r, cx - r, cy + k, cx - r, cy);
  buf->appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} {4:.2f} {5:.2f} c\n", cx - r, cy - k, cx - k, cy - r, cx, cy - r);
  buf->appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} {4:.2f} {5:.2f} c\n", cx + k, cy - r, cx + r, cy - k, cx + r, cy);
  buf->append(fill ? "f\n" : "s\n");
}

// The upper-left half of a circle (sign +1) or its point reflection, the
// lower-right half (sign -1), stroked.
void appendHalfCircle(ByteString* buf, double cx, double cy, double r, double sign) {
  // q = r/√2 puts the path's ends at the 45° and 225° points, and the path passes through 135°.
  // Negating sign mirrors every offset, which gives the opposite half.
  const double r2 = r / std::sqrt(2.0);
  const double a = 0.44771525 * r2 * sign;
  const double b = 1.55228475 * r2 * sign;
  const double q = r2 * sign;
  buf->appendFormat("{0:.2f} {1:.2f} m\n", cx + q, cy + q);
  buf->appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} {4:.2f} {5:.2f} c\n", cx + a, cy + b, cx - a, cy + b, cx - q, cy + q);
  buf->appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} {4:.2f} {5:.2f} c\n", cx - b, cy + a, cx - b, cy - a, cx - q, cy - q);
  buf->append("S\n");
}

// The display text of a list-box option: a string, or the second entry of
// a two-entry array; empty otherwise.
std::string optionText(const PdfObject& opt) {
  // A string option is its own display text, and an [export, display] pair shows its second entry.
  // Anything else shows as empty but still takes a row.
  if (opt.isString()) return std::string(opt.getString().view());
  if (opt.isArray() && opt.getArray()->size() == 2) {
    PdfObject display = opt.getArray()->at(1);
    if (display.isString()) return std::string(display.getString().view());
  }
  return std::string();
}

void drawListBox(ByteString* buf, const std::vector<std::string>& rawOptions, const std::vector<bool>& selected,
                 int32_t topIndex, const ByteString* da, const FontDictionary* fonts, int quadding, double dx,
                 double dy, double bw) {
  // Options are converted like field text, so list rows show the same bytes a single value would.
  std::vector<std::string> options;
  options.reserve(rawOptions.size());
  for (const std::string& o : rawOptions) options.push_back(shownBytes(o));
  TextSettings s = readSettings(da, fonts, false);
  double size = s.size;
  // Automatic size fits the widest option across the inner width, capped by the inner height, and
  // is rounded down.
  if (size == 0) {
    double widest = 0;
    for (const std::string& o : options) widest = std::max(widest, textWidth(s.font, o));
    const double byHeight = dy - 2 * bw;
    size = std::floor(widest > 0 ? std::min((dx - 4 - 2 * bw) / widest, byHeight) : byHeight);
    setSizeToken(&s, size);
  }
  // The first baseline is 1.1 sizes below the top, and each row steps down another 1.1 sizes.
  // Every option from the top index on is written.
  double y = dy - 1.1 * size;
  // A negative "TI" starts at the first option, and a value past the end writes no rows. selected
  // has one entry per option because the caller builds both vectors together.
  for (size_t i = topIndex < 0 ? 0 : static_cast<size_t>(topIndex); i < options.size(); ++i) {
    buf->append("q\n");
    // A selected row gets a gray-0 rectangle that starts 0.2 size below its baseline and is one
    // row tall. Its text is then drawn in gray 1 over it.
    if (selected[i]) {
      buf->append("0 g f\n");
      buf->appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} re f\n", bw, y - 0.2 * size, dx - 2 * bw, 1.1 * size);
    }
    buf->append("BT\n");
    const double x = quadX(quadding, dx, bw, textWidth(s.font, options[i]) * size);
    appendTokensAndMatrix(buf, &s, x, y);
    if (selected[i]) buf->append("1 g\n");
    appearance::appendShowString(buf, options[i]);
    buf->append("ET\n");
    buf->append("Q\n");
    y -= 1.1 * size;
  }
}
}  // namespace

// Follows "Parent" links until the key is found, a parent is not a dictionary, or
// kMaxFieldTreeDepth steps are taken. A cycle of parents also ends at that limit, and the result
// is then null.
PdfObject Annotation::inheritedFieldValue(const PdfDict& dict, const char* key) {
  PdfObject value = dict.find(key);
  PdfObject node;
  const PdfDict* cur = &dict;
  for (int32_t depth = 0; value.isNull() && depth < limits::kMaxFieldTreeDepth; ++depth) {
    node = cur->find("Parent");
    if (!node.isDict()) break;
    cur = node.getDict();
    value = cur->find(key);
  }
  return value;
}

void Annotation::buildWidgetAppearance(const PdfDict& field, const PdfDict& widget, const PdfDict& form) {
  const char* type = subtype();
  // Only widget annotations get an appearance; any other subtype returns with appearance_
  // untouched.
  if (!type || std::string_view(type) != "Widget") return;
  // Stream coordinates are relative to the lower-left corner of the annotation rectangle, matching
  // the BBox 0 0 dx dy written at the end.
  const double dx = xMax_ - xMin_;
  const double dy = yMax_ - yMin_;
  const double bw = border_.width;
  ByteString buf;

  // Background.
  PdfObject mk = widget.find("MK");
  // Without "MK" there is no background and no border, whatever the border width is.
  const PdfDict* mkDict = mk.isDict() ? mk.getDict() : nullptr;
  PdfObject bg = mkDict ? mkDict->find("BG") : PdfObject::makeNull();
  PdfObject bc = mkDict ? mkDict->find("BC") : PdfObject::makeNull();
  // The background is painted first so that the border and the content draw over it.
  if (isNonEmptyArray(bg)) {
    appearance::appendColor(&buf, *bg.getArray(), true, 0);
    buf.appendFormat("0 0 {0:.2f} {1:.2f} re f\n", dx, dy);
  }

  PdfObject ft = inheritedFieldValue(field, "FT");
  PdfObject ffObj = inheritedFieldValue(field, "Ff");
  // A missing or non-integer "Ff" means no flags, so a button without flags is handled as a check
  // box.
  const int32_t ff = ffObj.isInt() ? ffObj.getInt() : 0;

  // Border (rectangular).
  const PdfObject* borderColor = isNonEmptyArray(bc) ? &bc : isNonEmptyArray(bg) ? &bg : nullptr;
  // The border colour is BC, or BG when BC is empty. Radio buttons without a string "CA" caption
  // get a round border and a dot mark.
  PdfObject caObj = mkDict ? mkDict->find("CA") : PdfObject::makeNull();
  const bool round = ft.isName("Btn") && (ff & kFieldRadio) && !caObj.isString();
  if (mkDict && bw > 0 && borderColor) {
    const PdfArray& color = *borderColor->getArray();
    AnnotationBorderKind kind = border_.kind;
    // A dashed border sets its dash array with phase 0 and is then drawn through the solid path,
    // which strokes with that dash.
    if (kind == AnnotationBorderKind::Dashed) {
      buf.append("[");
      for (double d : border_.dash) buf.appendFormat(" {0:.2f}", d);
      buf.append("] 0 d\n");
      kind = AnnotationBorderKind::Solid;
    }
    if (round) {
      const double r = std::min(dx, dy) / 2;
      if (kind == AnnotationBorderKind::Solid || kind == AnnotationBorderKind::Underlined) {
        buf.appendFormat("{0:.2f} w\n", bw);
        appearance::appendColor(&buf, color, false, 0);
        // A stroke is centred on its path, so a radius of r - bw/2 keeps the full width inside the
        // circle of radius r.
        appendCircle(&buf, dx / 2, dy / 2, r - bw / 2, false);
      } else {
        // Beveled and inset circles get a thin outer ring at half width, then two half rings just
        // inside it. The last appendColor argument is +1 for the upper-left half on beveled
        // borders and -1 on inset ones, and the opposite sign for the lower-right half.
        const int first = kind == AnnotationBorderKind::Beveled ? 1 : -1;
        buf.appendFormat("{0:.2f} w\n", bw / 2);
        appearance::appendColor(&buf, color, false, 0);
        appendCircle(&buf, dx / 2, dy / 2, r - bw / 4, false);
        appearance::appendColor(&buf, color, false, first);
        appendHalfCircle(&buf, dx / 2, dy / 2, r - 0.75 * bw, 1);
        appearance::appendColor(&buf, color, false, -first);
        appendHalfCircle(&buf, dx / 2, dy / 2, r - 0.75 * bw, -1);
      }
    } else {
      switch (kind) {
        case AnnotationBorderKind::Solid:
        case AnnotationBorderKind::Dashed:
          buf.appendFormat("{0:.2f} w\n", bw);
          appearance::appendColor(&buf, color, false, 0);
          // The rectangle is inset by half the width so the stroke covers 0..dx. For example, dx
          // 100 and bw 2 give "1.00 1.00 98.00 …".
          buf.appendFormat("{0:.2f} {0:.2f} {1:.2f} {2:.2f} re s\n", bw / 2, dx - bw, dy - bw);
          break;
        case AnnotationBorderKind::Underlined:
          buf.appendFormat("{0:.2f} w\n", bw);
          appearance::appendColor(&buf, color, false, 0);
          // The underline is a single stroke centred on the bottom edge at y 0.
          buf.appendFormat("0 0 m {0:.2f} 0 l s\n", dx);
          break;
        case AnnotationBorderKind::Beveled:
        case AnnotationBorderKind::Inset: {
          // Draws two filled L-shaped bands of width bw. The left and top edges get one shade and
          // the bottom and right edges the other, swapped between beveled and inset.
          const int first = kind == AnnotationBorderKind::Beveled ? 1 : -1;
          appearance::appendColor(&buf, color, true, first);
          buf.append("0 0 m\n");
          buf.appendFormat("0 {0:.2f} l\n", dy);
          buf.appendFormat("{0:.2f} {1:.2f} l\n", dx, dy);
          buf.appendFormat("{0:.2f} {1:.2f} l\n", dx - bw, dy - bw);
          buf.appendFormat("{0:.2f} {1:.2f} l\n", bw, dy - bw);
          buf.appendFormat("{0:.2f} {0:.2f} l\n", bw);
          buf.append("f\n");
          appearance::appendColor(&buf, color, true, -first);
          buf.append("0 0 m\n");
          buf.appendFormat("{0:.2f} 0 l\n", dx);
          buf.appendFormat("{0:.2f} {1:.2f} l\n", dx, dy);
          buf.appendFormat("{0:.2f} {1:.2f} l\n", dx - bw, dy - bw);
          buf.appendFormat("{0:.2f} {1:.2f} l\n", dx - bw, bw);
          buf.appendFormat("{0:.2f} {0:.2f} l\n", bw);
          buf.append("f\n");
          break;
        }
      }
      // Clips the rest of the drawing to the area inside a rectangular border. Round borders and
      // widgets without a drawn border get no clip.
      buf.appendFormat("{0:.2f} {0:.2f} {1:.2f} {2:.2f} re W n\n", bw, dx - 2 * bw, dy - 2 * bw);
    }
  }

  // Fonts and default appearance.
  PdfObject dr = form.find("DR");
  // FontDictionary is given the reference of "Font" when that entry is indirect, or null when it
  // is a direct dictionary.
  std::unique_ptr<FontDictionary> fonts;
  if (dr.isDict()) {
    const PdfObject& fontRaw = dr.getDict()->findRaw("Font");
    PdfObject fontDict = dr.getDict()->find("Font");
    if (fontDict.isDict()) {
      ObjectRef ref;
      const bool isRef = fontRaw.isRef();
      if (isRef) ref = fontRaw.getRef();
      fonts = std::make_unique<FontDictionary>(doc_, isRef ? &ref : nullptr, *fontDict.getDict());
    }
  }
  PdfObject daObj = inheritedFieldValue(field, "DA");
  // The field's inherited DA wins over the form's. Without either, no tokens are read, sizes are
  // automatic and widths are 0.5.
  if (!daObj.isString()) daObj = form.find("DA");
  const ByteString* da = daObj.isString() ? &daObj.getString() : nullptr;

  PdfObject value = inheritedFieldValue(field, "V");
  PdfObject q = inheritedFieldValue(field, "Q");
  // A missing or non-integer "Q" aligns left.
  const int quadding = q.isInt() ? q.getInt() : 0;
  if (ft.isName("Btn")) {
    const bool hasCaption = caObj.isString();
    const std::string caption = hasCaption ? std::string(caObj.getString().view()) : std::string();
    TextRequest centred;
    centred.quadding = 1;
    if (ff & kFieldRadio) {
      PdfObject as = widget.find("AS");
      // A radio mark is drawn only when the field value names this widget's "AS" state. Otherwise
      // the widget shows just its background and border.
      if (value.isName() && as.isName() && std::string_view(value.getName()) == as.getName()) {
        if (hasCaption) {
          centred.forceZapf = true;
          // A caption is drawn centred in the forced "ZaDb" font. Without a caption the mark is a
          // dot filled in the BC colour with radius 0.2 of the smaller side, and there is no mark
          // if BC is empty.
          drawText(&buf, caption, da, fonts.get(), centred, dx, dy, bw);
        } else if (isNonEmptyArray(bc)) {
          appearance::appendColor(&buf, *bc.getArray(), true, 0);
          appendCircle(&buf, dx / 2, dy / 2, 0.2 * std::min(dx, dy), true);
        }
      }
    } else if (ff & kFieldPushButton) {
      // Push buttons show only their caption, centred in the DA font.
      if (hasCaption) drawText(&buf, caption, da, fonts.get(), centred, dx, dy, bw);
    } else if (value.isName("Yes")) {
      // Check boxes are marked only when the value is the name "Yes". The caption, or "3" when
      // there is none, is shown in "ZaDb".
      centred.forceZapf = true;
      drawText(&buf, hasCaption ? caption : std::string("3"), da, fonts.get(), centred, dx, dy, bw);
    }
  } else if (ft.isName("Tx")) {
    if (value.isString()) {
      TextRequest req;
      req.quadding = quadding;
      PdfObject maxLen = inheritedFieldValue(field, "MaxLen");
      // Comb needs both the flag and an integer "MaxLen". A MaxLen of 0 or less leaves comb below
      // 1, so the text is drawn on one line.
      req.comb = (ff & kFieldComb) && maxLen.isInt() ? maxLen.getInt() : 0;
      req.multiline = (ff & kFieldMultiline) != 0;
      req.textField = true;
      drawText(&buf, std::string(value.getString().view()), da, fonts.get(), req, dx, dy, bw);
    }
  } else if (ft.isName("Ch")) {
    // A combo box shows its current string value like a single-line text field; a non-string value
    // shows nothing.
    if ((ff & kFieldCombo) && value.isString()) {
      TextRequest req;
      req.quadding = quadding;
      req.textField = true;
      drawText(&buf, std::string(value.getString().view()), da, fonts.get(), req, dx, dy, bw);
    }
    if (!(ff & kFieldCombo)) {
      // A list box: the field's own options (not inherited).
      PdfObject opt = field.find("Opt");
      std::vector<std::string> options;
      std::vector<bool> selected;
      if (opt.isArray()) {
        // Each option is selected when it equals a string value, or any string in an array value.
        // The comparison uses display text before UTF-16 reduction.
        for (int32_t i = 0; i < opt.getArray()->size(); ++i) {
          options.push_back(optionText(opt.getArray()->at(i)));
          bool sel = value.isString() && value.getString().view() == options.back();
          if (value.isArray()) {
            for (int32_t j = 0; j < value.getArray()->size() && !sel; ++j) {
              PdfObject v = value.getArray()->at(j);
              sel = v.isString() && v.getString().view() == options.back();
            }
          }
          selected.push_back(sel);
        }
      }
      int32_t top = 0;
      // "TI" is read from the field only, not inherited, and stays 0 when missing.
      field.findInt("TI", &top);
      drawListBox(&buf, options, selected, top, da, fonts.get(), quadding, dx, dy, bw);
    }
  }

  // Length is the byte count of buf, and BBox matches the coordinates used above. The form's "DR"
  // becomes the resources so that the DA font names resolve.
  PdfObject dict = PdfObject::makeDict(doc_);
  dict.getDict()->insert("Length", PdfObject::makeInt(buf.length()));
  dict.getDict()->insert("Subtype", PdfObject::makeName("Form"));
  PdfObject bbox = PdfObject::makeArray(doc_);
  bbox.getArray()->append(PdfObject::makeInt(0));
  bbox.getArray()->append(PdfObject::makeInt(0));
  bbox.getArray()->append(PdfObject::makeReal(dx));
  bbox.getArray()->append(PdfObject::makeReal(dy));
  dict.getDict()->insert("BBox", std::move(bbox));
  if (dr.isDict()) dict.getDict()->insert("Resources", dr);
  // The new stream replaces any earlier appearance stored for this annotation.
  appearance_ = PdfObject::makeStream(MemorySource::copyOf(buf.chars(), buf.length(), std::move(dict)));
}
