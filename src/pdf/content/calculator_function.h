// CalculatorFunction (type 4): a PostScript calculator program, compiled
// once when the function is built (see CalculatorProgram). Outputs are
// clamped to the required "Range".
#pragma once

#include "pdf/content/calculator_program.h"
#include "pdf/content/pdf_function.h"

class CalculatorFunction : public PdfFunction {
public:
  CalculatorFunction(const PdfObject& object, const PdfDict& dict);
  std::unique_ptr<PdfFunction> clone() const override;
  int32_t functionType() const override { return 4; }
  void evaluate(const double* inputs, double* outputs) const override;

private:
  CalculatorProgram program_;
};
