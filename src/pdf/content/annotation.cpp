/*
 * Reads one annotation dictionary into a drawable record and draws it. The constructor takes the
 * subtype, normalizes "Rect", reads "F", then the border and the appearance. When no appearance
 * was chosen, it writes a markup appearance from the dictionary. ok_ is set last, so the early
 * return on a bad "Rect" leaves the annotation rejected. draw checks the flags, the appearance and
 * the optional content before resolving the appearance and handing it to the interpreter.
 */
#include "pdf/content/annotation.h"

#include <string_view>
#include <utility>

#include "pdf/content/content_interpreter.h"
#include "pdf/content/markup_appearance.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"

namespace {

// A dash array: numbers as they are, anything else counts as 1.
std::vector<double> readDash(const PdfArray& array) {
  std::vector<double> dash;
  dash.reserve(static_cast<size_t>(array.size()));
  for (int32_t i = 0; i < array.size(); ++i) {
    PdfObject item = array.at(i);
    dash.push_back(item.isNum() ? item.getNum() : 1);
  }
  return dash;
}

}  // namespace

Annotation::Annotation(ObjectResolver* doc, const PdfDict& dict, int32_t refNum, int32_t refGen)
    : doc_(doc), refNum_(refNum), refGen_(refGen) {
  PdfObject subtype = dict.find("Subtype");
  if (subtype.isName()) subtype_ = std::move(subtype);

  PdfObject rect = dict.find("Rect");
  if (!rect.isArray() || rect.getArray()->size() != 4) return;
  double v[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < 4; ++i) {
    PdfObject item = rect.getArray()->at(i);
    // A non-numeric corner stays 0 rather than rejecting the annotation.
    if (item.isNum()) v[i] = item.getNum();
  }
  xMin_ = v[0];
  yMin_ = v[1];
  xMax_ = v[2];
  yMax_ = v[3];
  // Example: Rect [100 50 10 20] gives x from 10 to 100 and y from 20 to 50.
  if (xMin_ > xMax_) std::swap(xMin_, xMax_);
  if (yMin_ > yMax_) std::swap(yMin_, yMax_);

  dict.findInt("F", &flags_);
  readBorder(dict);
  readAppearance(dict);
  // Markup drawn by annotating tools often comes without an appearance:
  // one is written from the dictionary. An annotation with any normal
  // appearance of its own keeps it.
  if (appearance_.isNone() && subtype_.isName()) {
    PdfObject ap = dict.find("AP");
    if (!ap.isDict() || ap.getDict()->find("N").isNull())
      appearance_ = buildMarkupAppearance(doc, dict, subtype_.getName(), {xMin_, yMin_, xMax_, yMax_});
  }
  optionalContent_ = dict.findRaw("OC");
  ok_ = true;
}

// A "BS" dictionary wins over the "Border" array, which is read only when "BS" is not a
// dictionary; an unknown style name leaves the kind Solid.
void Annotation::readBorder(const PdfDict& dict) {
  PdfObject bs = dict.find("BS");
  if (bs.isDict()) {
    const PdfDict& style = *bs.getDict();
    PdfObject s = style.find("S");
    if (s.isName("D")) {
      border_.kind = AnnotationBorderKind::Dashed;
    } else if (s.isName("B")) {
      border_.kind = AnnotationBorderKind::Beveled;
    } else if (s.isName("I")) {
      border_.kind = AnnotationBorderKind::Inset;
    } else if (s.isName("U")) {
      border_.kind = AnnotationBorderKind::Underlined;
    }
    style.findNum("W", &border_.width);
    PdfObject d = style.find("D");
    if (d.isArray()) border_.dash = readDash(*d.getArray());
  } else {
    PdfObject b = dict.find("Border");
    // Index 2 of "Border" holds the width and index 3 the optional dash array.
    if (b.isArray() && b.getArray()->size() > 2) {
      const PdfArray& array = *b.getArray();
      PdfObject width = array.at(2);
      if (width.isNum()) border_.width = width.getNum();
      if (array.size() > 3) {
        PdfObject dash = array.at(3);
        if (dash.isArray()) {
          border_.kind = AnnotationBorderKind::Dashed;
          border_.dash = readDash(*dash.getArray());
        } else {
          // A fourth element that is not an array sets the width to 0.
          border_.width = 0;
        }
      }
    }
  }

  PdfObject c = dict.find("C");
  // The color is taken only when all three entries are numbers; otherwise the default blue of
  // AnnotationBorder stays.
  if (c.isArray() && c.getArray()->size() == 3) {
    double rgb[3];
    bool allNumbers = true;
    for (int32_t i = 0; i < 3; ++i) allNumbers = c.getArray()->getNum(i, &rgb[i]) && allNumbers;
    if (allNumbers) {
      border_.r = rgb[0];
      border_.g = rgb[1];
      border_.b = rgb[2];
    }
  }
}

// Only references are stored. With "AS", that state's entry in "N" is used, or else its "Off"
// entry; without "AS", "N" itself is used. A direct object leaves the appearance None.
void Annotation::readAppearance(const PdfDict& dict) {
  PdfObject ap = dict.find("AP");
  if (!ap.isDict()) return;
  PdfObject as = dict.find("AS");
  if (as.isName()) {
    PdfObject normal = ap.getDict()->find("N");
    if (!normal.isDict()) return;
    const PdfObject& state = normal.getDict()->findRaw(as.getName());
    if (state.isRef()) {
      appearance_ = state;
      return;
    }
    // A state the dictionary does not hold shows the "Off" appearance.
    const PdfObject& off = normal.getDict()->findRaw("Off");
    if (off.isRef()) appearance_ = off;
  } else {
    const PdfObject& normal = ap.getDict()->findRaw("N");
    if (normal.isRef()) appearance_ = normal;
  }
}

void Annotation::draw(ContentInterpreter* interpreter, bool printing) const {
  if (flags_ & kFlagHidden) return;
  // Example: F = 4 is drawn when printing and on screen. F = 32 is drawn on neither, since
  // printing needs bit 4 and the screen needs bit 32 clear.
  if (printing ? !(flags_ & kFlagPrint) : (flags_ & kFlagNoView) != 0) return;
  if (appearance_.isNone() || appearance_.isNull()) return;
  if (!interpreter->isOptionalContentVisible(optionalContent_)) return;
  PdfObject appearance = appearance_.resolve(doc_);
  const char* type = subtype();
  // Only "Link" annotations hand their border to the interpreter; others pass null.
  const bool isLink = type && std::string_view(type) == "Link";
  interpreter->drawAnnotationAppearance(appearance, isLink ? &border_ : nullptr, xMin_, yMin_, xMax_, yMax_);
}
