/*
 * Reads packed mesh-shading data. open validates the bit widths and Decode, then restarts the
 * stream. Callers then read flags, points and colors in the order their shading type lays them
 * out. readBits keeps leftover bits between calls in buffer_ and count_, and alignToByte throws
 * them away.
 */
#include "pdf/content/mesh_stream_reader.h"

#include <algorithm>

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"

namespace {

bool readWidth(const PdfDict& dict, const char* key, int32_t* bits) {
  PdfObject obj = dict.find(key);
  // Non-integer widths, and widths outside 1..32, are rejected.
  if (!obj.isInt() || obj.getInt() < 1 || obj.getInt() > 32) return false;
  *bits = obj.getInt();
  return true;
}

}  // namespace

bool MeshStreamReader::open(PdfStream* stream, const PdfDict& dict, bool withFlag) {
  if (!stream) return false;
  if (!readWidth(dict, "BitsPerCoordinate", &coordBits_) || !readWidth(dict, "BitsPerComponent", &compBits_))
    return false;
  if (withFlag && !readWidth(dict, "BitsPerFlag", &flagBits_)) return false;
  PdfObject decode = dict.find("Decode");
  // Six numbers are the x and y ranges plus at least one color pair.
  if (!decode.isArray() || decode.getArray()->size() < 6) return false;
  const PdfArray& a = *decode.getArray();
  double v[4];
  for (int32_t i = 0; i < 4; ++i)
    if (!a.getNum(i, &v[i])) return false;
  xRange_[0] = v[0];
  xRange_[1] = v[1];
  yRange_[0] = v[2];
  yRange_[1] = v[3];
  // Counts the pairs after the first four numbers, capped at kMaxColorComponents; an odd trailing
  // number is ignored. For example, 10 entries give 3 components.
  components_ = std::min((a.size() - 4) / 2, kMaxColorComponents);
  for (int32_t i = 0; i < components_; ++i)
    if (!a.getNum(4 + 2 * i, &compRange_[i][0]) || !a.getNum(5 + 2 * i, &compRange_[i][1])) return false;
  stream_ = stream;
  stream_->restart();
  return true;
}

bool MeshStreamReader::readBits(int32_t bits, uint32_t* value) {
  // count_ is below bits (at most 32) before each 8-bit fill, so at most 39 bits are held and they
  // fit in 64.
  while (count_ < bits) {
    const int c = stream_->nextByte();
    if (c < 0) return false;
    buffer_ = (buffer_ << 8) | static_cast<uint32_t>(c);
    count_ += 8;
  }
  count_ -= bits;
  *value = static_cast<uint32_t>((buffer_ >> count_) & ((uint64_t{1} << bits) - 1));
  buffer_ &= (uint64_t{1} << count_) - 1;
  return true;
}

double MeshStreamReader::scale(uint32_t raw, int32_t bits, double lo, double hi) {
  // Maps 0..2^bits-1 linearly onto lo..hi, so for 8 bits a raw 255 gives hi.
  const double maxValue = static_cast<double>((uint64_t{1} << bits) - 1);
  return lo + raw * (hi - lo) / maxValue;
}

bool MeshStreamReader::readPoint(double* x, double* y) {
  uint32_t rx, ry;
  if (!readBits(coordBits_, &rx) || !readBits(coordBits_, &ry)) return false;
  *x = scale(rx, coordBits_, xRange_[0], xRange_[1]);
  *y = scale(ry, coordBits_, yRange_[0], yRange_[1]);
  return true;
}

bool MeshStreamReader::readColor(ColorValue* color) {
  for (int32_t i = 0; i < components_; ++i) {
    uint32_t raw;
    if (!readBits(compBits_, &raw)) return false;
    color->c[i] = toFixed(scale(raw, compBits_, compRange_[i][0], compRange_[i][1]));
  }
  return true;
}
