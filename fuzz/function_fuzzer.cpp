// Calculator-function programs from arbitrary bytes: compiled, then run on
// a few input sets with different output counts. The first byte picks the
// input and output counts so that stack underflow and overflow paths run.
#include <cstdint>
#include <cstring>

#include "pdf/content/calculator_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const int32_t inputs = data[0] & 7;
  const int32_t outputs = 1 + ((data[0] >> 3) & 31);
  CalculatorProgram program;
  if (!program.compile(data + 1, size - 1)) return 0;
  static const double kInputs[][8] = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0.5, 1, -1, 2, 1e300, -1e-300, 3.75, 100},
      {-0.0, 1e9, -2147483648.0, 2147483647.0, 0.25, 0.75, 7, 90},
  };
  double out[32];
  for (const auto& in : kInputs) program.run(in, inputs, out, outputs);
  return 0;
}
