/*
 * Tests runCommandLine, which parses argument words into ConversionOptions and then either prints
 * the usage text and returns 99, or calls the given runner and returns its result. runWords feeds
 * it words, captures both output streams in memory, and records the options the runner received.
 * Runs also set the shared gProcessOptions, and a later run with default options resets those
 * values. The final test checks that the caller's argument vector is left unchanged.
 */
#include "frontend/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "config/process_options.h"
#include "usage_text.h"

namespace {

// Runs the command line with a recording runner; captures both streams.
struct RunResult {
  int exitCode = 0;
  // Left empty when the command line was rejected, so has_value tells whether the runner ran.
  std::optional<ConversionOptions> options;  // set when the runner was called
  std::string out;
  std::string err;
};

// Takes the words by value so that data() yields writable char* pointers that stay valid for the
// call; argv ends with a null entry like a real main.
RunResult runWords(std::vector<std::string> words, int runnerResult = 0) {
  RunResult run;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  char* outData = nullptr;
  char* errData = nullptr;
  size_t outSize = 0;
  size_t errSize = 0;
  // These POSIX memory streams grow as they are written; outData and outSize are valid only after
  // fclose, and the buffers must then be freed.
  FILE* out = open_memstream(&outData, &outSize);
  FILE* err = open_memstream(&errData, &errSize);
  // The count is the number of words, not counting the trailing null entry.
  run.exitCode = runCommandLine(
      static_cast<int>(words.size()), argv.data(),
      [&](const ConversionOptions& o) {
        run.options = o;
        return runnerResult;
      },
      out, err);
  std::fclose(out);
  std::fclose(err);
  run.out.assign(outData, outSize);
  run.err.assign(errData, errSize);
  std::free(outData);
  std::free(errData);
  return run;
}

// Brackets each word so that spaces and empty words are visible in the trace.
std::string join(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += "[" + w + "]";
  return s;
}

// Each rejected line gives exit 99, no runner call, the banner on out and the listing on err.
// Cases include both -mono and -gray, a missing or third file name, -? for help, -h taking "a.pdf"
// as its number, -f and -r with non-integer values, and a text option with no value at the end.
TEST(CommandLineTest, RejectedCommandLinesPrintUsageAndExit99) {
  const std::vector<std::vector<std::string>> cases = {
      {"tavrel", "-mono", "-gray", "a.pdf", "b.tif"},
      {"tavrel", "a.pdf"},
      {"tavrel", "-?", "a.pdf", "b.png"},
      {"tavrel", "-h", "a.pdf", "b.png"},  // the height option lacks a number
      {"tavrel", "-foo", "a.pdf", "b.png"},  // unknown words count as file names
      {"tavrel"},
      {"tavrel", "a.pdf", "b.png", "c.png"},
      {"tavrel", "-f", "one", "a.pdf", "b.png"},
      {"tavrel", "-r", "1.5", "a.pdf", "b.png"},
      {"tavrel", "a.pdf", "b.png", "-opw"},  // text option without a value
      {"tavrel", "a.pdf", "b.png", "-quality"},
  };
  for (const auto& words : cases) {
    SCOPED_TRACE(join(words));
    RunResult run = runWords(words);
    EXPECT_EQ(run.exitCode, 99);
    EXPECT_FALSE(run.options.has_value());
    EXPECT_EQ(run.out, kUsageBanner);
    EXPECT_EQ(run.err, kUsageListing);
  }
}

TEST(CommandLineTest, ExamplesNameTheExecutableFileName) {
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/local/bin/pdf2img", "pdf2img"},
      {"C:\\tools\\conv.exe", "conv.exe"},
      {"./tavrel", "tavrel"},
  };
  // The banner names the last part of the path after either a slash or a backslash.
  for (const auto& [path, exe] : cases) {
    SCOPED_TRACE(path);
    RunResult run = runWords({path, "-?"});
    EXPECT_EQ(run.out, usageBannerFor(exe));
    // The listing always names the program "tavrel".
    EXPECT_EQ(run.err, kUsageListing);
  }
}

TEST(CommandLineTest, DefaultsReachTheRun) {
  // The runner returns 1, so the exit code must be 1; nothing is printed on success.
  RunResult run = runWords({"tavrel", "in.pdf", "out.png"}, 1);
  EXPECT_EQ(run.exitCode, 1);  // the run's exit code is returned
  EXPECT_TRUE(run.out.empty());
  EXPECT_TRUE(run.err.empty());
  ASSERT_TRUE(run.options.has_value());
  const ConversionOptions& o = *run.options;
  EXPECT_EQ(o.firstPage, 1);
  EXPECT_EQ(o.lastPage, 0);
  EXPECT_EQ(o.resolution, 0);
  EXPECT_EQ(o.xResolution, 150);
  EXPECT_EQ(o.yResolution, 150);
  EXPECT_EQ(o.imageWidth, 0);
  EXPECT_EQ(o.imageHeight, 0);
  EXPECT_FALSE(o.mono);
  EXPECT_FALSE(o.gray);
  EXPECT_EQ(o.dither, 1);
  EXPECT_EQ(o.compression, 32773);
  EXPECT_EQ(o.jpegQuality, 100);
  EXPECT_FALSE(o.multipage);
  EXPECT_STREQ(o.fontAntialias, "yes");
  EXPECT_STREQ(o.vectorAntialias, "yes");
  EXPECT_STREQ(o.imageAntialias, "yes");
  EXPECT_STREQ(o.ownerPassword, "");
  EXPECT_STREQ(o.userPassword, "");
  EXPECT_FALSE(o.trimImage);
  EXPECT_FALSE(o.forceBlackWhiteTiff);
  EXPECT_FALSE(o.listFiles);
  EXPECT_EQ(o.threshold, 0);
  EXPECT_EQ(o.forceXDpi, 0);
  EXPECT_EQ(o.forceYDpi, 0);
  EXPECT_FALSE(o.numberFileNames);
  EXPECT_FALSE(o.checkHiddenText);
  EXPECT_EQ(o.inputName, "in.pdf");
  EXPECT_EQ(o.outputName, "out.png");
}

// Sets every option away from its default and checks each field; the input name "in dir/a.pdf" is
// kept whole with its space.
TEST(CommandLineTest, EveryOptionReachesTheRunAndTheProcessValues) {
  RunResult run = runWords({"tavrel", "-f", "2", "-l", "9", "-xres", "300", "-yres", "200", "-w", "640",
                      "-h", "480", "-gray", "-dither", "0", "-compress", "5", "-quality", "75",
                      "-multipage", "-aa", "no", "-aavec", "no", "-aaimg", "NO", "-opw", "owner",
                      "-upw", "user", "-trimimage", "-forcebwtif", "-listfiles", "-threshold", "128",
                      "-forcexdpi", "96", "-forceydpi", "72", "-suffix", "-checkhiddentext",
                      "in dir/a.pdf", "out.tif"},
                     0);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(run.options.has_value());
  const ConversionOptions& o = *run.options;
  EXPECT_EQ(o.firstPage, 2);
  EXPECT_EQ(o.lastPage, 9);
  EXPECT_EQ(o.resolution, 0);
  EXPECT_EQ(o.xResolution, 300);
  EXPECT_EQ(o.yResolution, 200);
  EXPECT_EQ(o.imageWidth, 640);
  EXPECT_EQ(o.imageHeight, 480);
  EXPECT_FALSE(o.mono);
  EXPECT_TRUE(o.gray);
  EXPECT_EQ(o.dither, 0);
  EXPECT_EQ(o.compression, 5);
  EXPECT_EQ(o.jpegQuality, 75);
  EXPECT_TRUE(o.multipage);
  EXPECT_STREQ(o.fontAntialias, "no");
  EXPECT_STREQ(o.vectorAntialias, "no");
  EXPECT_STREQ(o.imageAntialias, "NO");
  EXPECT_STREQ(o.ownerPassword, "owner");
  EXPECT_STREQ(o.userPassword, "user");
  EXPECT_TRUE(o.trimImage);
  EXPECT_TRUE(o.forceBlackWhiteTiff);
  EXPECT_TRUE(o.listFiles);
  EXPECT_EQ(o.threshold, 128);
  EXPECT_EQ(o.forceXDpi, 96);
  EXPECT_EQ(o.forceYDpi, 72);
  EXPECT_TRUE(o.numberFileNames);
  EXPECT_TRUE(o.checkHiddenText);
  EXPECT_EQ(o.inputName, "in dir/a.pdf");
  EXPECT_EQ(o.outputName, "out.tif");

  // The process-wide values receive a copy of some of the same options.
  const ProcessOptions& p = gProcessOptions;
  EXPECT_EQ(p.dither, 0);
  EXPECT_TRUE(p.forceBlackWhiteTiff);
  EXPECT_TRUE(p.listFiles);
  EXPECT_EQ(p.threshold, 128);
  EXPECT_EQ(p.forceXDpi, 96);
  EXPECT_EQ(p.forceYDpi, 72);
  EXPECT_TRUE(p.numberFileNames);
  EXPECT_TRUE(p.checkHiddenText);
  EXPECT_EQ(p.imageAntialias, "NO");

  // A later run with defaults resets the process values.
  runWords({"tavrel", "-mono", "a.pdf", "b.tif"});
  // Values not given on the later line are back at their defaults, so each run sets them anew
  // rather than only setting the options given.
  EXPECT_EQ(gProcessOptions.dither, 1);
  EXPECT_FALSE(gProcessOptions.listFiles);
  EXPECT_EQ(gProcessOptions.imageAntialias, "yes");
}

TEST(CommandLineTest, ResolutionOverride) {
  struct Case {
    std::vector<std::string> options;
    int32_t x;
    int32_t y;
  };
  // A positive -r overrides -xres and -yres in either order; 0 or a negative value leaves them,
  // and an unset axis keeps 150.
  const Case cases[] = {
      {{"-r", "300"}, 300, 300},
      {{"-r", "300", "-xres", "100", "-yres", "50"}, 300, 300},
      {{"-xres", "100", "-yres", "50", "-r", "0"}, 100, 50},
      {{"-r", "-20", "-yres", "50"}, 150, 50},
      {{"-xres", "300"}, 300, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.options));
    std::vector<std::string> words = {"tavrel"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    words.push_back("a.pdf");
    words.push_back("b.png");
    RunResult run = runWords(words);
    ASSERT_TRUE(run.options.has_value());
    EXPECT_EQ(run.options->xResolution, c.x);
    EXPECT_EQ(run.options->yResolution, c.y);
  }
}

TEST(CommandLineTest, FaxCodesOfCompressBecomeInternalCodes) {
  // Only 88880 to 88884 are mapped to other values; 3, 4, 88885, 1 and -7 pass through unchanged.
  const std::pair<const char*, int32_t> cases[] = {
      {"88880", 88888888}, {"88881", 88888889}, {"88882", 88888886}, {"88883", 88888887},
      {"88884", 3},        {"3", 3},            {"4", 4},            {"88885", 88885},
      {"1", 1},            {"-7", -7},
  };
  for (const auto& [given, internal] : cases) {
    SCOPED_TRACE(given);
    RunResult run = runWords({"tavrel", "-compress", given, "-mono", "a.pdf", "b.tif"});
    ASSERT_TRUE(run.options.has_value());
    EXPECT_EQ(run.options->compression, internal);
  }
}

TEST(CommandLineTest, TextOptionsAreCutToTheirBuffers) {
  std::string longText(200, 'p');
  // Each text value is 200 characters, longer than any field takes.
  RunResult run = runWords({"tavrel", "-aa", longText, "-aavec", longText, "-aaimg", longText, "-opw",
                      longText, "-upw", longText, "a.pdf", "b.png"});
  ASSERT_TRUE(run.options.has_value());
  // The antialias fields keep 15 characters, imageAntialias keeps 99, and the passwords keep 127.
  EXPECT_EQ(std::string(run.options->fontAntialias), std::string(15, 'p'));
  EXPECT_EQ(std::string(run.options->vectorAntialias), std::string(15, 'p'));
  EXPECT_EQ(std::string(run.options->imageAntialias), std::string(99, 'p'));
  // AES-256 passwords reach 127 bytes.
  EXPECT_EQ(std::string(run.options->ownerPassword), std::string(127, 'p'));
  EXPECT_EQ(std::string(run.options->userPassword), std::string(127, 'p'));
}

TEST(CommandLineTest, FileNamesAreTheWordsLeftOver) {
  struct Case {
    std::vector<std::string> words;
    const char* input;
    const char* output;
  };
  // Options may come before, between or after the file names; after "--" nothing is parsed as an
  // option; -opw takes "-mono" as its value, so -mono is not read as an option there.
  const Case cases[] = {
      {{"tavrel", "a.pdf", "-mono", "b.tif"}, "a.pdf", "b.tif"},     // options anywhere
      {{"tavrel", "-h", "100", "a.pdf", "b.png"}, "a.pdf", "b.png"},  // -h is the height
      {{"tavrel", "--", "-mono", "b.tif"}, "-mono", "b.tif"},        // nothing parsed after --
      {{"tavrel", "-opw", "-mono", "a.pdf", "b.png"}, "a.pdf", "b.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.words));
    RunResult run = runWords(c.words);
    ASSERT_TRUE(run.options.has_value());
    EXPECT_EQ(run.options->inputName, c.input);
    EXPECT_EQ(run.options->outputName, c.output);
  }
}

TEST(CommandLineTest, CallerArgumentVectorIsLeftUnchanged) {
  std::vector<std::string> words = {"tavrel", "-mono", "a.pdf", "b.tif"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<char*> before = argv;
  // Called without output streams, so the default streams are used; comparing the pointers
  // afterwards checks that no entry was reordered or replaced.
  runCommandLine(4, argv.data(), [](const ConversionOptions&) { return 0; });
  EXPECT_EQ(argv, before);
}

}  // namespace
