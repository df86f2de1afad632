// CalculatorProgram: a PostScript calculator function body (ISO 32000-1,
// 7.10.5), compiled once into a flat instruction array and run on a
// 100-entry operand stack for each evaluation.
//
// Compiled layout: numbers and operators take one slot each; a block
// ("{ ... } if" or "{ ... } { ... } ifelse") reserves three slots at its
// position p: p holds the "if"/"ifelse" operator, p + 1 the start of the
// second block, p + 2 the position after the block(s); the first block starts
// at p + 3. Each block ends with a return instruction.
//
// Bad programs (unknown operator names, a block not followed by the right
// "if"/"ifelse", missing braces, blocks nested deeper than
// limits::kMaxCalculatorNesting) fail to compile. Running never fails:
// stack underflow gives 0, overflow drops the push, and zero divisors,
// out-of-range "index" and zero-count "roll" have defined results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CalculatorProgram {
public:
  // Compiles the program text; returns false (and leaves the program empty)
  // on a syntax error.
  bool compile(const uint8_t* text, size_t length);

  // Pushes the inputs, runs the program and pops outputCount results (the
  // last output first). Results are not clamped here.
  void run(const double* inputs, int32_t inputCount, double* outputs, int32_t outputCount) const;

  enum class Tag : uint8_t { Bool, Int, Real, Op, Block };
  struct Instruction {
    Tag tag;
    union {
      bool b;
      int32_t i;
      double r;
    };
  };

private:
  class Compiler;
  class Machine;

  std::vector<Instruction> code_;
};
