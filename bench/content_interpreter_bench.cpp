// Content interpretation hot paths: the operator loop over a path-heavy
// page into a device that does nothing, calculator and sampled function
// evaluation (tint transforms, shadings), and CMYK-to-RGB conversion.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "filters/memory_source.h"
#include "pdf/content/calculator_program.h"
#include "pdf/content/color_space.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/content/device_color_space.h"
#include "pdf/content/pdf_function.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"

namespace {

// Overrides only these three queries, each answering true; every other call goes to OutputDevice's
// own implementation.
class NullDevice : public OutputDevice {
public:
  bool flipsYAxis() override { return true; }
  bool drawsGlyphsOneByOne() override { return true; }
  bool wantsType3GlyphProcs() override { return true; }
};

// Each appended line counts as 14 operators toward the target, so for 100000 the loop writes 7143
// lines (n ends at 100002); the cm x offset cycles through 0 to 499.
std::string pathPage(int operators) {
  std::string s;
  int n = 0;
  for (int i = 0; n < operators; ++i) {
    s += "q 1 0 0 1 " + std::to_string(i % 500) + " 3 cm 0.2 0.4 0.6 rg 10 20 m 30.5 40 l 50 60 70 80 90 100 c h f "
         "1 0 0 RG 0 0 10 10 re S Q\n";
    n += 14;
  }
  return s;
}

void BM_OperatorLoop(benchmark::State& state) {
  // range(0) is the operator target passed to pathPage.
  const std::string page = pathPage(static_cast<int>(state.range(0)));
  NullDevice device;
  BoxRect box{0, 0, 612, 792};
  for (auto _ : state) {
    // The stream reads from page's buffer rather than a copy, so page must outlive it; rebuilding
    // it each iteration restarts reading at the first byte.
    PdfObject contents = PdfObject::makeStream(
        std::make_unique<MemorySource>(reinterpret_cast<const uint8_t*>(page.data()), 0, int64_t(page.size())));
    ContentInterpreter interp(nullptr, &device, 1, nullptr, 150, 150, box, nullptr, 0, nullptr, nullptr);
    interp.runContent(contents, true);
  }
  // The item count is the requested target, not the exact number of operators written.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * int64_t(page.size()));
}
BENCHMARK(BM_OperatorLoop)->Arg(100000);

// Appends a newline before lexing; keep is static storage that every call overwrites.
PdfObject parse(const std::string& text) {
  static std::string keep;
  keep = text + "\n";
  PdfParser parser(nullptr,
                   std::make_unique<PdfLexer>(
                       MemorySource::copyOf(keep.data(), int64_t(keep.size()))),
                   true);
  return parser.readObject();
}

void BM_CalculatorTint(benchmark::State& state) {
  // A typical DeviceN-to-CMYK tint transform.
  const std::string program = "{ 5 copy pop pop pop pop 0.5 mul exch 0.3 mul add 1 exch sub 4 1 roll "
                              "dup 0.5 gt { 0.5 sub } { 0 } ifelse pop pop pop pop 0.1 0.2 0.3 0.4 }";
  CalculatorProgram p;
  p.compile(reinterpret_cast<const uint8_t*>(program.data()), program.size());
  double in[32] = {0.1, 0.2, 0.3, 0.4, 0.5}, out[32];
  for (auto _ : state) {
    // A tiny change to in[0] each iteration keeps the inputs from being identical on every run.
    in[0] += 1e-9;
    // Five inputs in and four outputs out, matching the DeviceN-to-CMYK shape of the program.
    p.run(in, 5, out, 4);
    benchmark::DoNotOptimize(out[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalculatorTint);

void BM_SampledClut(benchmark::State& state) {
  // A 3-input, 3-output table of 17^3 entries (an RGB color lookup table).
  std::string data(17 * 17 * 17 * 3, '\0');
  // Sample bytes are i * 37 truncated to char, which spreads values over the whole byte range.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 37);
  // /Length matches the data size, 17 * 17 * 17 * 3 = 14739 bytes, so the parser reads exactly the
  // table.
  const std::string text = "<< /FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1] /Size [17 17 17]"
                           " /BitsPerSample 8 /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                           "\nendstream";
  std::unique_ptr<PdfFunction> f = parseFunction(parse(text));
  double in[32] = {0.3, 0.6, 0.9}, out[32];
  for (auto _ : state) {
    // in[0] steps by 0.001 and wraps to 0 once past 0.99, staying inside the Domain [0 1].
    in[0] = in[0] > 0.99 ? 0 : in[0] + 0.001;
    f->evaluate(in, out);
    benchmark::DoNotOptimize(out[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampledClut);

void BM_CmykToRgb(benchmark::State& state) {
  CmykColorSpace space;
  ColorValue c;
  c.c[0] = 1000;
  c.c[1] = 20000;
  c.c[2] = 40000;
  c.c[3] = 5000;
  for (auto _ : state) {
    // Masking with 0xffff keeps c[0] within 0 to 65535 as it steps by 7.
    c.c[0] = (c.c[0] + 7) & 0xffff;
    RgbColor rgb = space.toRgb(c);
    benchmark::DoNotOptimize(rgb);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CmykToRgb);

}  // namespace
