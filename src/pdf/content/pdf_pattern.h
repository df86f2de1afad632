// PdfPattern: a tiling (type 1, TilingPattern) or shading (type 2,
// ShadingPattern) pattern resource, as a graphics state holds it for
// pattern fills and strokes. The graphics state owns its patterns; clone()
// is a deep copy.
#pragma once

#include <cstdint>
#include <memory>

class PdfObject;

class PdfPattern {
public:
  virtual ~PdfPattern() = default;
  virtual std::unique_ptr<PdfPattern> clone() const = 0;
  // 1 tiling, 2 shading.
  virtual int32_t patternType() const = 0;

protected:
  PdfPattern() = default;
  PdfPattern(const PdfPattern&) = default;
  PdfPattern& operator=(const PdfPattern&) = default;
};

// A pattern from its resource object: "PatternType" 1 must be a stream, 2 a
// dictionary; null for anything else or when it cannot be built.
std::unique_ptr<PdfPattern> parsePattern(const PdfObject& object);
