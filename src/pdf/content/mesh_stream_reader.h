// MeshStreamReader: reads the vertex and patch data of mesh shadings (types
// 4 to 7): values of a fixed bit width, most significant bit first, scaled
// by the "Decode" ranges. Every read reports whether the value was complete;
// the first incomplete one ends the mesh.
//
// Borrows the stream for its lifetime.
#pragma once

#include <cstdint>

#include "pdf/content/color_value.h"

class PdfDict;
class PdfStream;

class MeshStreamReader {
public:
  // Reads "BitsPerCoordinate", "BitsPerComponent", "BitsPerFlag" (when
  // withFlag) and "Decode" (at least 6 numbers); false when one is missing
  // or unusable (a width outside 1..32). Restarts the stream.
  bool open(PdfStream* stream, const PdfDict& dict, bool withFlag);

  bool readFlag(uint32_t* flag) { return readBits(flagBits_, flag); }
  bool readPoint(double* x, double* y);
  // One value per "Decode" pair after the coordinates.
  bool readColor(ColorValue* color);
  // Drops the bits left in the current byte.
  void alignToByte() { count_ = 0; buffer_ = 0; }
  int32_t componentCount() const { return components_; }

private:
  bool readBits(int32_t bits, uint32_t* value);
  static double scale(uint32_t raw, int32_t bits, double lo, double hi);

  PdfStream* stream_ = nullptr;
  uint64_t buffer_ = 0;
  int32_t count_ = 0;
  int32_t coordBits_ = 0, compBits_ = 0, flagBits_ = 0;
  double xRange_[2] = {}, yRange_[2] = {};
  double compRange_[kMaxColorComponents][2] = {};
  int32_t components_ = 0;
};
