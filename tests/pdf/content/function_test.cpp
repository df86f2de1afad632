// Functions: each kind with its tricky inputs, and the calculator's operators.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "pdf/content/calculator_program.h"
#include "pdf/content/pdf_function.h"
#include "test_objects.h"
#include "util/limits.h"

namespace {

// Wraps a parsed function: the given inputs go into a zeroed array, so any input not given reads
// as 0, and only outputCount() outputs are returned.
struct Eval {
  std::unique_ptr<PdfFunction> f;
  std::vector<double> operator()(std::initializer_list<double> in) const {
    double inputs[kMaxFunctionValues] = {};
    double outputs[kMaxFunctionValues] = {};
    int i = 0;
    for (double v : in) inputs[i++] = v;
    f->evaluate(inputs, outputs);
    return std::vector<double>(outputs, outputs + f->outputCount());
  }
};

// Runs a calculator program on the inputs and returns n outputs.
std::vector<double> calc(const std::string& program, std::vector<double> inputs, int n) {
  // A failed compile is reported, but run still executes. The output vector starts at zero, so
  // outputs the program never sets read as 0.
  CalculatorProgram p;
  EXPECT_TRUE(p.compile(reinterpret_cast<const uint8_t*>(program.data()), program.size())) << program;
  std::vector<double> out(static_cast<size_t>(n));
  p.run(inputs.data(), static_cast<int32_t>(inputs.size()), out.data(), n);
  return out;
}

}  // namespace

TEST(FunctionTest, ParseRejectsNonFunctions) {
  TestObjects objs;
  // In order, the rejected cases are a name other than Identity, a number, type 1, a real 2.0 as
  // the type, no Domain, a non-number in Domain, and two input pairs for a type 2 function.
  for (const char* text : {"/Foo", "42", "<< /FunctionType 1 /Domain [0 1] >>", "<< /FunctionType 2.0 /Domain [0 1] /N 1 >>",
                           "<< /FunctionType 2 /N 1 >>", "<< /FunctionType 2 /Domain [0 (x)] /N 1 >>",
                           "<< /FunctionType 2 /Domain [0 1 0 1] /N 1 >>"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseFunction(objs.parse(text)), nullptr);
  }
}

TEST(FunctionTest, IdentityCopiesAllInputs) {
  TestObjects objs;
  Eval f{parseFunction(objs.parse("/Identity"))};
  ASSERT_TRUE(f.f);
  EXPECT_EQ(f.f->functionType(), -1);
  // Identity reports 32 outputs; those past the given inputs are the zeroed input slots.
  EXPECT_EQ(f.f->outputCount(), 32);
  auto out = f({0.25, 7, -3});
  EXPECT_EQ(out[0], 0.25);
  EXPECT_EQ(out[1], 7);
  EXPECT_EQ(out[2], -3);
}

TEST(FunctionTest, ExponentialDefaultsAndClamping) {
  TestObjects objs;
  // Type 2 computes C0 + x^N (C1 - C0), with C0 [0] and C1 [1] by default: 0.5 squared is 0.25,
  // and 3 is first clamped to 1.
  Eval square{parseFunction(objs.parse("<< /FunctionType 2 /Domain [0 1] /N 2 >>"))};
  ASSERT_TRUE(square.f);
  EXPECT_DOUBLE_EQ(square({0.5})[0], 0.25);
  EXPECT_DOUBLE_EQ(square({3})[0], 1);  // input clamped to the domain

  Eval rgb{parseFunction(objs.parse(
      "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 2] /N 1 /Range [0 1 0 1 0 1] >>"))};
  ASSERT_TRUE(rgb.f);
  // At 0.75 each channel interpolates from C0 to C1: 1 to 0 gives 0.25, 0 to 1 gives 0.75, and 0
  // to 2 gives 1.5, which the range cuts to 1.
  auto out = rgb({0.75});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_DOUBLE_EQ(out[0], 0.25);
  EXPECT_DOUBLE_EQ(out[1], 0.75);
  EXPECT_DOUBLE_EQ(out[2], 1);  // 1.5 clamped to the range

  // C0 of three values with a one-pair range, and C1 of another length.
  EXPECT_EQ(parseFunction(objs.parse("<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /N 1 /Range [0 1] >>")), nullptr);
  EXPECT_EQ(parseFunction(objs.parse("<< /FunctionType 2 /Domain [0 1] /C0 [1 0] /C1 [1] /N 1 >>")), nullptr);
  // The default C1 of one value does not match a C0 of two, so this is rejected too.
  EXPECT_EQ(parseFunction(objs.parse("<< /FunctionType 2 /Domain [0 1] /C0 [1 0] /N 1 >>")), nullptr);
}

TEST(FunctionTest, SampledInterpolatesAndExtrapolatesToSampleZero) {
  TestObjects objs;
  // 2 x 2 grid, one output, 8 bits: f(0,0)=0 f(1,0)=255 f(0,1)=51 f(1,1)=102.
  PdfObject obj = objs.stream(std::string("\x00\xff\x33\x66", 4),
                              "/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8");
  Eval f{parseFunction(obj)};
  ASSERT_TRUE(f.f);
  EXPECT_DOUBLE_EQ(f({0, 0})[0], 0);
  EXPECT_DOUBLE_EQ(f({1, 0})[0], 1);
  EXPECT_DOUBLE_EQ(f({0, 1})[0], 0.2);
  // Halfway on both inputs, bilinear interpolation averages the four corners.
  EXPECT_NEAR(f({0.5, 0.5})[0], (0 + 1 + 0.2 + 0.4) / 4, 1e-12);
  EXPECT_DOUBLE_EQ(f({-5, 0})[0], 0);  // below the domain: clamped to sample 0
  EXPECT_DOUBLE_EQ(f({9, 0})[0], 1);

  // Samples missing from a short stream read as 0.
  Eval shortF{parseFunction(objs.stream(std::string("\xff", 1),
                                        "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8"))};
  ASSERT_TRUE(shortF.f);
  EXPECT_DOUBLE_EQ(shortF({0})[0], 1);
  EXPECT_DOUBLE_EQ(shortF({1})[0], 0);
}

TEST(FunctionTest, SampledBitDepthsAndDecode) {
  TestObjects objs;
  struct Case {
    const char* name;
    std::string data;
    int bits;
    double at1;  // value at input 1 of a 2-sample table
  };
  // Samples are packed from the most significant bit. At 4 bits, 0x0f holds 0 and 15, which maps
  // to 1; at 1 bit, 0x40 holds bits 0 and 1. At 16 bits the second sample 0x8000 gives
  // 32768/65535.
  const Case cases[] = {
      {"4 bits", std::string("\x0f", 1), 4, 1.0},
      {"12 bits", std::string("\x00\x0f\xff", 3), 12, 1.0},
      {"16 bits", std::string("\x00\x00\x80\x00", 4), 16, 32768.0 / 65535},
      {"32 bits", std::string("\x00\x00\x00\x00\xff\xff\xff\xff", 8), 32, 1.0},
      {"1 bit", std::string("\x40", 1), 1, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Eval f{parseFunction(objs.stream(c.data, "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample " +
                                                 std::to_string(c.bits)))};
    ASSERT_TRUE(f.f);
    EXPECT_DOUBLE_EQ(f({0})[0], 0);
    EXPECT_NEAR(f({1})[0], c.at1, 1e-12);
  }
  // Decode maps [0 1] samples onto [10 20]; the range then clamps to 15.
  Eval decoded{parseFunction(objs.stream(
      std::string("\x00\xff", 2),
      "/FunctionType 0 /Domain [0 1] /Range [0 15] /Decode [10 20] /Size [2] /BitsPerSample 8"))};
  ASSERT_TRUE(decoded.f);
  EXPECT_DOUBLE_EQ(decoded({0})[0], 10);
  EXPECT_DOUBLE_EQ(decoded({1})[0], 15);
}

TEST(FunctionTest, SampledRejectsMalformedTables) {
  TestObjects objs;
  std::string domain17 = "/Domain [", size17 = "/Size [";
  for (int i = 0; i < 17; ++i) {
    domain17 += "0 1 ";
    size17 += "1 ";
  }
  const std::string cases[] = {
      domain17 + "] " + size17 + "] /Range [0 1] /BitsPerSample 8",                    // 17 inputs
      "/Domain [0 1] /Size [2] /BitsPerSample 8",                                         // no Range
      "/Domain [0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8",                          // Size length
      "/Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8",                            // empty size
      "/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 0",                            // no bits
      "/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 33",                           // too many bits
      "/Domain [0 1 0 1 0 1] /Range [0 1] /Size [4096 4096 4096] /BitsPerSample 8",       // too many samples
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    // Each table is rejected whatever its data, since the stream here is empty.
    EXPECT_EQ(parseFunction(objs.stream("", "/FunctionType 0 " + c)), nullptr);
  }
  // A dictionary is not enough for a sampled function.
  EXPECT_EQ(parseFunction(objs.parse("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>")),
            nullptr);
}

TEST(FunctionTest, StitchingBoundsAndEncode) {
  TestObjects objs;
  // The bounds split the domain at 0.5. 0.49 is encoded onto the first function as 0.49/0.5 =
  // 0.98; from 0.5 on, the encode [1 0] runs backwards, so 0.5 gives t = 1, i.e. 20, and 1 gives t
  // = 0, i.e. 10. -4 is clamped to 0, which gives t = 0.
  Eval f{parseFunction(objs.parse(
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 1 0]"
      " /Functions [ << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"
      "              << /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] /N 1 >> ] >>"))};
  ASSERT_TRUE(f.f);
  EXPECT_NEAR(f({0.49})[0], 0.98, 1e-12);   // first function, encoded 0..1 over 0..0.5
  EXPECT_DOUBLE_EQ(f({0.5})[0], 20);        // second function, reversed encode: t = 1
  EXPECT_DOUBLE_EQ(f({1})[0], 10);
  EXPECT_DOUBLE_EQ(f({-4})[0], 0);          // clamped to the domain

  // Equal bounds give a zero scale instead of a division by zero.
  Eval flat{parseFunction(objs.parse(
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0] /Encode [0.5 1 0 1]"
      " /Functions [ << /FunctionType 2 /Domain [0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /N 1 >> ] >>"))};
  ASSERT_TRUE(flat.f);
  EXPECT_DOUBLE_EQ(flat({0})[0], 0);  // x = 0 is not below bound 0: second function at t = 0

  const char* bad[] = {
      "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [] /Functions [] >>",
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5 0.7] /Encode [0 1 0 1] /Functions [ << /FunctionType 2 /Domain [0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /N 1 >> ] >>",
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1] /Functions [ << /FunctionType 2 /Domain [0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /N 1 >> ] >>",
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [ << /FunctionType 2 /Domain [0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 1 >> ] >>",
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [ << /FunctionType 2 /Domain [0 1] /N 1 >> /Foo ] >>",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseFunction(objs.parse(text)), nullptr);
  }
}

TEST(FunctionTest, StitchingThatContainsItselfFails) {
  TestObjects objs;
  // Object 7 lists itself in Functions; parsing must return null rather than loop.
  objs.define(7, objs.parse("<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [7 0 R] >>"));
  EXPECT_EQ(parseFunction(objs.fetch(7, 0)), nullptr);
}

TEST(FunctionTest, CalculatorOperators) {
  struct Case {
    const char* program;
    std::vector<double> inputs;
    std::vector<double> expected;
  };
  // Operands come in stack order and outputs are read bottom to top. Integer results wrap at 32
  // bits: max + 1 gives the minimum, and minimum idiv -1 gives the minimum again. Right shifts are
  // logical: -8 is 0xFFFFFFF8, shifted right by 1 it is 2147483644, and a shift of 40 gives 0.
  // Angles are in degrees, and atan takes numerator then denominator, giving 0 to 360. idiv
  // truncates, mod takes the dividend's sign, and division by zero gives 0. round takes halves
  // away from zero. index past the stack pushes 0.
  const Case cases[] = {
      {"{ pop 2 1 bitshift }", {0.5}, {4}},
      {"{ -8 -1 bitshift }", {}, {2147483644}},
      {"{ 1 40 bitshift 1 -40 bitshift }", {}, {0, 0}},
      {"{ 90 sin 0 cos }", {}, {1, 1}},
      {"{ 1 0 atan 0 -1 atan -1 0 atan 1 1 atan }", {}, {90, 180, 270, 45}},
      {"{ 7 2 idiv -7 2 idiv 7 -2 mod -7 2 mod }", {}, {3, -3, 1, -1}},
      {"{ 7 0 idiv 7 0 mod 7 0 div }", {}, {0, 0, 0}},
      {"{ -2147483648 -1 idiv }", {}, {-2147483648.0}},
      {"{ 2147483647 1 add -3 abs 4 neg }", {}, {-2147483648.0, 3, -4}},
      {"{ 1.5 2 add 3 2 div 2 3 mul }", {}, {3.5, 1.5, 6}},
      {"{ 2.5 round -2.5 round 2.7 truncate -2.7 ceiling 2.7 floor }", {}, {3, -3, 2, -2, 2}},
      {"{ 3.9 cvi -3.9 cvi 4 cvr }", {}, {3, -3, 4}},
      {"{ 2 10 exp 100 log 1 ln 16 sqrt }", {}, {1024, 2, 0, 4}},
      {"{ 12 10 and 12 10 or 12 10 xor 0 not }", {}, {8, 14, 6, -1}},
      {"{ 1 2 3 3 1 roll }", {}, {3, 1, 2}},
      {"{ 1 2 3 3 -1 roll }", {}, {2, 3, 1}},
      {"{ 1 2 3 3 0 roll }", {}, {1, 2, 3}},
      {"{ 1 2 3 0 4 roll }", {}, {1, 2, 3}},
      {"{ 1 2 2 copy }", {}, {1, 2, 1, 2}},
      {"{ 5 6 7 1 index }", {}, {5, 6, 7, 6}},
      {"{ 5 9 index }", {}, {5, 0}},
      {"{ 1 2 exch dup }", {}, {2, 1, 1}},
      {"{ 1 2 lt { 10 } if 2 1 lt { 20 } if }", {}, {10}},
      {"{ 0.3 0.5 gt { 1 } { 2 } ifelse 1 1.0 eq { 3 } { 4 } ifelse }", {}, {2, 3}},
      {"{ true false and { 1 } { 0 } ifelse true false or { 1 } { 0 } ifelse }", {}, {0, 1}},
      {"{ 3 4 ne {1} {0} ifelse 3 3 ge {1} {0} ifelse 2 3.5 le {1} {0} ifelse 3 2 gt {1} {0} ifelse }", {},
       {1, 1, 1, 1}},
      {"{ true }", {}, {0}},  // a boolean is not a number: popped as an output it gives 0
      {"{ % comment { not compiled\n 42 }", {}, {42}},
      {"{ pop pop pop }", {}, {0}},  // popping an empty stack gives 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    auto out = calc(c.program, c.inputs, static_cast<int>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-9) << "output " << i;
  }
}

TEST(FunctionTest, CalculatorRejectsBadPrograms) {
  // The rejected cases are empty text, no braces, an unknown operator, if with two blocks, ifelse
  // with one or three blocks, a block with no if, and unclosed braces.
  for (const char* program : {"", "2 3 add", "{ 2 3 plus }", "{ 1 { 2 } { 3 } if }", "{ 1 { 2 } ifelse }",
                              "{ 1 { 2 } { 3 } { 4 } ifelse }", "{ 1 { 2 } }", "{ 1 2 add", "{ true { 1 } if"}) {
    SCOPED_TRACE(program);
    CalculatorProgram p;
    EXPECT_FALSE(p.compile(reinterpret_cast<const uint8_t*>(program), std::strlen(program)));
  }
}

TEST(FunctionTest, CalculatorBounds) {
  // Blocks nest up to the limit (counting the outer braces as one level).
  auto nested = [](int levels) {
    std::string s = "{ ";
    for (int i = 0; i < levels; ++i) s += "true { ";
    s += "7 ";
    for (int i = 0; i < levels; ++i) s += "} if ";
    return s + "}";
  };
  // nested(n) holds n blocks inside the outer braces, so allowed blocks plus the outer level reach
  // exactly the limit.
  const int allowed = limits::kMaxCalculatorNesting - 1;
  EXPECT_EQ(calc(nested(allowed), {}, 1)[0], 7);
  CalculatorProgram p;
  std::string deep = nested(allowed + 1);
  EXPECT_FALSE(p.compile(reinterpret_cast<const uint8_t*>(deep.data()), deep.size()));

  // A program text longer than the limit is refused as a function.
  TestObjects objs;
  const std::string dict = "/FunctionType 4 /Domain [0 1] /Range [0 1]";
  std::string text = "{ 1 }";
  // The spaces go inside the braces, so the text is exactly kMaxCalculatorProgramBytes long and
  // still compiles; one more space goes over the limit.
  text.insert(2, static_cast<size_t>(limits::kMaxCalculatorProgramBytes) - text.size(), ' ');
  EXPECT_TRUE(parseFunction(objs.stream(text, dict)));
  text.insert(2, " ");
  EXPECT_EQ(parseFunction(objs.stream(text, dict)), nullptr);
}

TEST(FunctionTest, SampledTableSizeBound) {
  TestObjects objs;
  // rows times 1024 samples is the largest count within kMaxFunctionSamples, and one more row goes
  // past it. The empty stream does not stop parsing.
  const int64_t rows = limits::kMaxFunctionSamples / 1024;
  auto make = [&](int64_t n) {
    return parseFunction(objs.stream("", "/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /BitsPerSample 8 /Size [" +
                                             std::to_string(n) + " 1024]"));
  };
  EXPECT_TRUE(make(rows));
  EXPECT_EQ(make(rows + 1), nullptr);
}

TEST(FunctionTest, CalculatorStackOverflowDropsPushes) {
  std::string program = "{ ";
  for (int i = 0; i < 150; ++i) program += std::to_string(i) + " ";
  program += "}";
  // The stack holds 100 entries: 0..99 stay, later pushes are dropped.
  auto out = calc(program, {}, 1);
  // A single output reads the top of the stack, which shows that the pushes after 99 were lost.
  EXPECT_EQ(out[0], 99);
}

TEST(FunctionTest, CalculatorFunctionClampsToRange) {
  TestObjects objs;
  // The program leaves 2x and x - 1. At 0.25 both lie within the range; at 4 they are 8 and 3, cut
  // to 1 and 0.
  Eval f{parseFunction(objs.stream("{ dup 2 mul exch 1 sub }", "/FunctionType 4 /Domain [-10 10] /Range [0 1 -1 0]"))};
  ASSERT_TRUE(f.f);
  auto out = f({0.25});
  EXPECT_DOUBLE_EQ(out[0], 0.5);
  EXPECT_DOUBLE_EQ(out[1], -0.75);
  out = f({4});  // inputs are not clamped to the domain, outputs are clamped to the range
  EXPECT_DOUBLE_EQ(out[0], 1);
  EXPECT_DOUBLE_EQ(out[1], 0);
  // Range is required, and the function must be a stream.
  EXPECT_EQ(parseFunction(objs.stream("{ }", "/FunctionType 4 /Domain [0 1]")), nullptr);
  EXPECT_EQ(parseFunction(objs.parse("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>")), nullptr);
  // A clone evaluates like the original after the original is gone.
  auto copy = f.f->clone();
  f.f.reset();
  Eval c{std::move(copy)};
  EXPECT_DOUBLE_EQ(c({0.25})[0], 0.5);
}
