// Appearance streams for markup annotations that come without one:
// Square, Circle, Line, Polygon, PolyLine, Ink, Highlight, Underline,
// StrikeOut, Squiggly, and FreeText with a default appearance ("DA").
// Annotating tools often leave the drawing to the viewer; these streams
// show what the dictionary describes (colors "C"/"IC", border "BS"/"Border",
// opacity "CA", "QuadPoints", "InkList", "Vertices", "L", "Contents").
//
// The stream is written in default user space with the annotation's
// rectangle as its "BBox", so it lands on the page unscaled. Point lists
// are read up to limits::kMaxMarkupPoints values; malformed entries give
// no stream rather than a partial one.
#pragma once

#include <string_view>

#include "pdf/object/pdf_object.h"

class ObjectResolver;
class PdfDict;

struct AnnotationRect {
  double x0, y0, x1, y1;
};

// The new appearance (a form stream), or None when the subtype is not one
// of the kinds above or the dictionary leaves nothing to draw.
PdfObject buildMarkupAppearance(ObjectResolver* doc, const PdfDict& annot, std::string_view subtype,
                                const AnnotationRect& rect);
