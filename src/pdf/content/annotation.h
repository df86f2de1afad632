// Annotation: one entry of a page's "Annots" array, as the page renderer
// draws it: rectangle, flags, border, and the appearance stream chosen from
// "AP" / "AS".
//
// Built from the annotation dictionary (borrowed while constructing; the
// needed entries are copied). An annotation without a usable "Rect" is not
// ok and the list drops it; any other malformed entry falls back to its
// default. The document resolver is borrowed and must outlive the object.
#pragma once

#include <cstdint>

#include "pdf/content/annotation_border.h"
#include "pdf/object/pdf_object.h"

class ContentInterpreter;
class ObjectResolver;
class PdfDict;

class Annotation {
public:
  // Flag bits of "F" (ISO 32000-1, 12.5.3).
  static constexpr int32_t kFlagHidden = 2;
  static constexpr int32_t kFlagPrint = 4;
  static constexpr int32_t kFlagNoView = 32;

  // refNum, refGen: the reference the annotation was found through, or
  // -1, -1 when it stood directly in the array.
  Annotation(ObjectResolver* doc, const PdfDict& dict, int32_t refNum, int32_t refGen);

  bool isOk() const { return ok_; }
  int32_t refNum() const { return refNum_; }
  int32_t refGen() const { return refGen_; }
  // The "Subtype" name, or null when there is none.
  const char* subtype() const { return subtype_.isName() ? subtype_.getName() : nullptr; }
  void rect(double* xMin, double* yMin, double* xMax, double* yMax) const {
    *xMin = xMin_;
    *yMin = yMin_;
    *xMax = xMax_;
    *yMax = yMax_;
  }
  int32_t flags() const { return flags_; }
  const AnnotationBorder& border() const { return border_; }
  // The chosen appearance as stored (a reference, a stream after
  // regeneration, or None when there is none).
  const PdfObject& appearance() const { return appearance_; }
  // Replaces the appearance (a newly built stream).
  void setAppearance(PdfObject appearance) { appearance_ = std::move(appearance); }

  // Draws the appearance into the rectangle unless the flags (hidden; no
  // view on screen, or not printable when printing) or the optional
  // content ("OC") hide it. Without an appearance nothing is drawn.
  void draw(ContentInterpreter* interpreter, bool printing) const;

  // Replaces the appearance of a "Widget" annotation by a new stream built
  // from the field (value, type, flags, "DA", inherited through "Parent"),
  // the widget dictionary ("MK", "AS") and the AcroForm ("DR", "DA").
  // Annotations of other subtypes are left alone.
  void buildWidgetAppearance(const PdfDict& field, const PdfDict& widget, const PdfDict& form);

  // The value of key in dict or, when absent there, in its "Parent" chain
  // (at most limits::kMaxFieldTreeDepth levels up); Null when nowhere.
  static PdfObject inheritedFieldValue(const PdfDict& dict, const char* key);

private:
  void readBorder(const PdfDict& dict);
  void readAppearance(const PdfDict& dict);

  ObjectResolver* doc_;
  bool ok_ = false;
  int32_t refNum_;
  int32_t refGen_;
  PdfObject subtype_;
  double xMin_ = 0, yMin_ = 0, xMax_ = 0, yMax_ = 0;
  int32_t flags_ = 0;
  PdfObject appearance_;
  PdfObject optionalContent_;  // the "OC" entry as stored, or Null
  AnnotationBorder border_;
};
