/*
 * Builds PDF functions from their objects and holds the Domain and Range handling every kind
 * shares. parseFunction picks the kind from FunctionType, builds it, and keeps it only when its
 * constructor marked it valid; the depth it receives is passed to stitching functions so nesting
 * stays bounded. The base class reads Domain and Range into fixed arrays of pairs and clamps
 * values to them, and the identity function copies all 32 values.
 */
#include "pdf/content/pdf_function.h"

#include <cstring>

#include "pdf/content/calculator_function.h"
#include "pdf/content/exponential_function.h"
#include "pdf/content/sampled_function.h"
#include "pdf/content/stitching_function.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"
#include "util/limits.h"

namespace {

// Reads an array of numbers into pairs; false when it is not an array of
// numbers or holds more than 32 pairs.
bool readPairs(const PdfObject& obj, double pairs[][2], int32_t* count) {
  if (!obj.isArray()) return false;
  const PdfArray& array = *obj.getArray();
  // A trailing odd element is ignored: [0 1 2] gives one pair.
  int32_t n = array.size() / 2;
  // More than 32 pairs would overflow the fixed domain_ and range_ arrays.
  if (n > kMaxFunctionValues) return false;
  for (int32_t i = 0; i < 2 * n; ++i) {
    double v;
    if (!array.getNum(i, &v)) return false;
    pairs[i / 2][i % 2] = v;
  }
  *count = n;
  return true;
}

}  // namespace

bool PdfFunction::readDomainAndRange(const PdfDict& dict) {
  // Domain is required; Range is optional, but a Range that is an array with a non-number fails
  // the whole read.
  if (!readPairs(dict.find("Domain"), domain_, &m_)) return false;
  PdfObject range = dict.find("Range");
  if (range.isArray()) {
    if (!readPairs(range, range_, &n_)) return false;
    hasRange_ = true;
  } else {
    // Without Range the output count is reset to 0.
    n_ = 0;
    hasRange_ = false;
  }
  return true;
}

double PdfFunction::clampToDomain(int32_t i, double x) const {
  // Written as !(x >= min) so NaN, which fails every comparison, maps to the minimum.
  if (!(x >= domain_[i][0])) return domain_[i][0];
  if (x > domain_[i][1]) return domain_[i][1];
  return x;
}

double PdfFunction::clampToRange(int32_t i, double v) const {
  if (!(v >= range_[i][0])) return range_[i][0];
  if (v > range_[i][1]) return range_[i][1];
  return v;
}

std::unique_ptr<PdfFunction> parseFunction(const PdfObject& object) { return parseFunction(object, 0); }

std::unique_ptr<PdfFunction> parseFunction(const PdfObject& object, int32_t depth) {
  if (depth > limits::kMaxFunctionNesting) return nullptr;
  // The name Identity is checked first, since it has no dictionary.
  if (object.isName("Identity")) return std::make_unique<IdentityPdfFunction>();
  // A stream contributes its dictionary; sampled and calculator functions also get the object
  // itself to read the stream data.
  const PdfDict* dict = object.isStream() ? object.getStreamDict() : object.isDict() ? object.getDict() : nullptr;
  if (!dict) return nullptr;
  PdfObject type = dict->find("FunctionType");
  if (!type.isInt()) return nullptr;
  std::unique_ptr<PdfFunction> f;
  switch (type.getInt()) {
    case 0:
      f = std::make_unique<SampledPdfFunction>(object, *dict);
      break;
    case 2:
      f = std::make_unique<ExponentialPdfFunction>(*dict);
      break;
    case 3:
      f = std::make_unique<StitchingPdfFunction>(*dict, depth);
      break;
    case 4:
      f = std::make_unique<CalculatorFunction>(object, *dict);
      break;
    default:
      return nullptr;
  }
  // Constructors report malformed input through isValid, and such functions are discarded here.
  if (!f->isValid()) return nullptr;
  return f;
}

IdentityPdfFunction::IdentityPdfFunction() {
  // Claims all 32 inputs and outputs, each domain [0 1]; hasRange_ stays false.
  m_ = n_ = kMaxFunctionValues;
  for (auto& d : domain_) {
    d[0] = 0;
    d[1] = 1;
  }
  valid_ = true;
}

std::unique_ptr<PdfFunction> IdentityPdfFunction::clone() const {
  return std::make_unique<IdentityPdfFunction>(*this);
}

void IdentityPdfFunction::evaluate(const double* inputs, double* outputs) const {
  // Copies all 32 values whatever the caller needs, relying on full-size arrays.
  std::memcpy(outputs, inputs, kMaxFunctionValues * sizeof(double));
}
