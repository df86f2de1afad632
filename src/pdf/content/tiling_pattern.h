// TilingPattern: a pattern of repeated cells, each drawn by running the
// pattern's content stream (ISO 32000-1, 8.7.3). Missing or malformed
// entries take their defaults: paint type 1, tiling type 1, box 0 0 1 1,
// steps 1, identity matrix, no resources.
//
// Holds shared references to the content stream and resources.
#pragma once

#include "pdf/content/pdf_pattern.h"
#include "pdf/object/pdf_object.h"

class TilingPattern : public PdfPattern {
public:
  static std::unique_ptr<PdfPattern> parse(const PdfObject& stream);
  std::unique_ptr<PdfPattern> clone() const override { return std::make_unique<TilingPattern>(*this); }
  int32_t patternType() const override { return 1; }

  // 1 colored, 2 uncolored.
  int32_t paintType() const { return paintType_; }
  int32_t tilingType() const { return tilingType_; }
  // x0, y0, x1, y1.
  const double* box() const { return box_; }
  double xStep() const { return xStep_; }
  double yStep() const { return yStep_; }
  // A dictionary, or Null.
  const PdfObject& resources() const { return resources_; }
  const double* matrix() const { return matrix_; }
  const PdfObject& content() const { return content_; }

  TilingPattern() = default;
  TilingPattern(const TilingPattern&) = default;

private:
  int32_t paintType_ = 1;
  int32_t tilingType_ = 1;
  double box_[4] = {0, 0, 1, 1};
  double xStep_ = 1, yStep_ = 1;
  PdfObject resources_ = PdfObject::makeNull();
  double matrix_[6] = {1, 0, 0, 1, 0, 0};
  PdfObject content_;
};
