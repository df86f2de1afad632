// AnnotationBorder: the border style of an annotation ("BS", or the older
// "Border" array, and the color "C"), as the annotation list reads it.
//
// A plain value type; nothing here reads a file. Widths and dash entries
// come from the file unchecked (a negative width draws no border).
#pragma once

#include <cstdint>
#include <vector>

enum class AnnotationBorderKind : uint8_t {
  Solid = 0,
  Dashed = 1,
  Beveled = 2,
  Inset = 3,
  Underlined = 4,
};

struct AnnotationBorder {
  AnnotationBorderKind kind = AnnotationBorderKind::Solid;
  double width = 1;
  std::vector<double> dash;
  double r = 0, g = 0, b = 1;
};
