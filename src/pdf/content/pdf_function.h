// PdfFunction: a PDF function (ISO 32000-1, 7.10) mapping m input reals to n
// output reals. Used as tint transforms, shading color functions and
// transfer functions.
//
// parseFunction reads a function dictionary or stream (or the name
// "Identity") and returns null for anything malformed: the caller then takes
// its own fallback. Evaluation never fails: inputs and outputs are arrays of
// kMaxFunctionValues reals (callers always pass full arrays), and every kind
// guards its arithmetic (zero spans, missing samples, calculator stack
// faults) so results are always defined.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class PdfObject;
class PdfDict;

constexpr int32_t kMaxFunctionValues = 32;

class PdfFunction {
public:
  virtual ~PdfFunction() = default;

  virtual std::unique_ptr<PdfFunction> clone() const = 0;
  // -1 identity, 0 sampled, 2 exponential, 3 stitching, 4 calculator.
  virtual int32_t functionType() const = 0;
  // Reads inputCount() values of inputs and writes outputCount() values.
  virtual void evaluate(const double* inputs, double* outputs) const = 0;
  virtual bool isValid() const { return valid_; }

  int32_t inputCount() const { return m_; }
  int32_t outputCount() const { return n_; }
  bool hasRange() const { return hasRange_; }
  double domainMin(int32_t i) const { return domain_[i][0]; }
  double domainMax(int32_t i) const { return domain_[i][1]; }
  double rangeMin(int32_t i) const { return range_[i][0]; }
  double rangeMax(int32_t i) const { return range_[i][1]; }

protected:
  PdfFunction() = default;
  PdfFunction(const PdfFunction&) = default;
  PdfFunction& operator=(const PdfFunction&) = default;

  // Reads "Domain" and the optional "Range"; false when either is malformed.
  bool readDomainAndRange(const PdfDict& dict);
  // Clamps input i to the domain (NaN becomes the domain minimum).
  double clampToDomain(int32_t i, double x) const;
  // Clamps output i to the range (NaN becomes the range minimum).
  double clampToRange(int32_t i, double v) const;

  int32_t m_ = 0;
  int32_t n_ = 0;
  double domain_[kMaxFunctionValues][2] = {};
  double range_[kMaxFunctionValues][2] = {};
  bool hasRange_ = false;
  bool valid_ = false;
};

// A new function from a dictionary, a stream or the name "Identity"; null
// when the object is not a valid function.
std::unique_ptr<PdfFunction> parseFunction(const PdfObject& object);
// As above for functions nested in stitching functions; deeper than
// limits::kMaxFunctionNesting fails.
std::unique_ptr<PdfFunction> parseFunction(const PdfObject& object, int32_t depth);

// The identity: 32 inputs copied to 32 outputs, each domain [0 1], no range.
class IdentityPdfFunction : public PdfFunction {
public:
  IdentityPdfFunction();
  std::unique_ptr<PdfFunction> clone() const override;
  int32_t functionType() const override { return -1; }
  void evaluate(const double* inputs, double* outputs) const override;
};
