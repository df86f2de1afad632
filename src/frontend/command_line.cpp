/*
 * Parses the converter's command line and turns it into the options a conversion run reads.
 * `runCommandLine` builds an option table whose rows point into a local `ConversionOptions` and a
 * `FlagValues`, and `parseOptions` fills them. The count it leaves decides whether the words name
 * exactly one input and one output. A rejected line goes to `printUsageText`, which builds its own
 * table only to list names and help texts. An accepted line has its flags turned into bools and
 * its fax codes translated, copies some values into the global `gProcessOptions`, and then calls
 * the runner.
 */
#include "frontend/command_line.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "config/process_options.h"
#include "platform/paths.h"
#include "util/arg_table.h"

namespace {

// The help text of the "-compress" row; the fax-shaped codes it lists are translated by
// `internalCompression` only after parsing.
constexpr const char* kCompressUsage =
    "set compression to TIFF format:\n"
    "   -compress 1     : NONE compression\n"
    "   -compress 2     : CCITT modified Huffman RLE\n"
    "   -compress 3     : CCITT Group 3 fax encoding (1d)\n"
    "   -compress 4     : CCITT Group 4 fax encoding\n"
    "   -compress 5     : LZW compression\n"
    "   -compress 6     : OJPEG compression\n"
    "   -compress 7     : JPEG DCT compression\n"
    "   -compress 32773 : PACKBITS compression\n"
    "   -compress 32809 : THUNDERSCAN compression\n"
    "   -compress 88880 : 204x98  G4 ClassF TIFF\n"
    "   -compress 88881 : 204x196 G4 ClassF TIFF\n"
    "   -compress 88882 : 204x98  G3 ClassF TIFF\n"
    "   -compress 88883 : 204x196 G3 ClassF TIFF\n"
    "   -compress 88884 : CCITT Group 3 fax encoding (2d)";

// The flag options are stored by the parser as int32_t 0/1.
struct FlagValues {
  int32_t mono = 0;
  int32_t gray = 0;
  int32_t multipage = 0;
  int32_t trimImage = 0;
  int32_t forceBlackWhiteTiff = 0;
  int32_t listFiles = 0;
  int32_t numberFileNames = 0;
  int32_t checkHiddenText = 0;
  // Both the lower "-h" row and the "-?" row write this field.
  int32_t help = 0;
};

// Must equal the number of real rows in `makeOptionTable`, 29 here; the array holds one more for
// the terminating null row, and a table with more rows than this does not compile.
constexpr size_t kOptionRows = 29;

// The option table, in listing order, terminated by a null row. "-h" appears
// twice: the parser always matches the upper (image height) row, the lower
// one only shows in the listing.
std::array<OptionRow, kOptionRows + 1> makeOptionTable(ConversionOptions& o, FlagValues& f) {
  using K = ArgKind;
  // Text rows carry the size of their char array in the fourth field, while integer and flag rows
  // carry 0.
  return {{
      {"-f", K::Integer, &o.firstPage, 0, "first page to print"},
      {"-l", K::Integer, &o.lastPage, 0, "last page to print"},
      {"-r", K::Integer, &o.resolution, 0, "resolution for both X and Y, in DPI (default is 150)"},
      {"-xres", K::Integer, &o.xResolution, 0, "xresolution, in DPI (default is 150)"},
      {"-yres", K::Integer, &o.yResolution, 0, "yresolution, in DPI (default is 150)"},
      {"-w", K::Integer, &o.imageWidth, 0, "set image width, unit is pixel"},
      {"-h", K::Integer, &o.imageHeight, 0, "set image height, unit is pixel"},
      {"-mono", K::Flag, &f.mono, 0, "generate a monochrome image file"},
      {"-gray", K::Flag, &f.gray, 0, "generate a grayscale image file"},
      {"-dither", K::Integer, &o.dither, 0,
       "enable or disable dithering when reduce the number of bits per pixel to nbit (1, 4 or 8)"},
      {"-compress", K::Integer, &o.compression, 0, kCompressUsage},
      {"-quality", K::Integer, &o.jpegQuality, 0, "set quality to JPEG format, from 0 to 100"},
      {"-multipage", K::Flag, &f.multipage, 0, "create multipage TIFF file"},
      {"-aa", K::Text, o.fontAntialias, sizeof(o.fontAntialias),
       "enable font anti-aliasing: yes/no, default is 'yes'"},
      {"-aavec", K::Text, o.vectorAntialias, sizeof(o.vectorAntialias),
       "enable vector anti-aliasing: yes/no, default is 'yes'"},
      {"-aaimg", K::Text, o.imageAntialias, sizeof(o.imageAntialias),
       "enable image anti-aliasing: yes/no, default is 'yes'"},
      {"-opw", K::Text, o.ownerPassword, sizeof(o.ownerPassword),
       "owner password (for encrypted files)"},
      {"-upw", K::Text, o.userPassword, sizeof(o.userPassword),
       "user password (for encrypted files)"},
      {"-trimimage", K::Flag, &f.trimImage, 0, "trim image file"},
      {"-forcebwtif", K::Flag, &f.forceBlackWhiteTiff, 0,
       "force to create black and white TIFF files"},
      {"-listfiles", K::Flag, &f.listFiles, 0, "list converted files to screen"},
      {"-threshold", K::Integer, &o.threshold, 0,
       "the lightness threshold that used to convert image to B&W"},
      {"-forcexdpi", K::Integer, &o.forceXDpi, 0, "force to set X DPI to image file"},
      {"-forceydpi", K::Integer, &o.forceYDpi, 0, "force to set Y DPI to image file"},
      {"-suffix", K::Flag, &f.numberFileNames, 0, "set first filename to img0001.jpg format"},
      {"-checkhiddentext", K::Flag, &f.checkHiddenText, 0,
       "extract images that do not have underlying text"},
      {"-j", K::Integer, &o.jobs, 0,
       "number of pages converted at the same time, 0 for one per core (default is 1)"},
      {"-h", K::Flag, &f.help, 0, "print usage information"},
      {"-?", K::Flag, &f.help, 0, "print usage information"},
      {nullptr, K::Flag, nullptr, 0, nullptr},
  }};
}

// The fax-shaped "-compress" codes become the internal codes the image
// output stage understands; every other value is kept.
int32_t internalCompression(int32_t given) {
  // The four class F codes map to distinct internal values, and 88884 yields 3, the same value
  // "-compress 3" gives.
  switch (given) {
    case 88880: return 88888888;  // Group 4, 1728 wide, 204 x 98 DPI
    case 88881: return 88888889;  // Group 4, 1728 wide, 204 x 196 DPI
    case 88882: return 88888886;  // Group 3, 1728 wide, 204 x 98 DPI
    case 88883: return 88888887;  // Group 3, 1728 wide, 204 x 196 DPI
    case 88884: return 3;         // plain Group 3
    default: return given;
  }
}

// File name and extension of path, without any folder.
const char* fileNamePart(const char* path) {
  // Each '/' or '\\' moves the start just past it, so "C:\\bin\\x.exe" gives "x.exe", and a path
  // ending in a separator gives an empty name.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

}  // namespace

void printUsageText(const char* executablePath, FILE* out, FILE* err) {
  const char* exe = fileNamePart(executablePath);
  std::fputs("Convert PDF files to Image files, include TIFF, JPEG, GIF, PNG, BMP, EMF, PCX, TGA. etc.\n", out);
  std::fprintf(out, "Build date: %s\n", "Jun 26 2011");
  std::fputs("Support raster image formats:\n"
             "  1. BMP: Microsoft Windows bitmap\n"
             "  2. GIF: CompuServe Graphics Interchange Format\n"
             "  3. JPG: Joint Photographic Experts Group JFIF format\n"
             "  4. PNG: Portable Network Graphics\n"
             "  5. TGA: Truevision Targa image\n"
             "  6. PCX: ZSoft IBM PC Paintbrush file\n"
             "  7. PNM: Portable anymap\n"
             "  8. RAS: SUN Raster Format\n"
             "  9. PBM: Portable bitmap format (black and white)\n"
             "  10. TIF: Tagged Image File Format\n",
             out);
  // The banner must reach the reader before the listing on the other stream.
  std::fflush(out);
  ConversionOptions options;
  FlagValues flags;
  // These options and flags are never read; the table is built only for its option names and help
  // texts.
  auto table = makeOptionTable(options, flags);
  printOptionUsage(err, "tavrel", "<PDF-file> <img-file>", table.data());
  std::fflush(err);
  // Each entry is a printf format with exactly one %s, filled with the executable's name; "%%"
  // prints a single '%' for the batch-loop examples.
  static const char* const kExamples[] = {
      "   %s C:\\in.pdf C:\\out.tif\n",
      "   %s C:\\in.pdf C:\\out.gif\n",
      "   %s C:\\in.pdf C:\\out.jpg\n",
      "   %s C:\\in.pdf C:\\out.bmp\n",
      "   %s C:\\in.pdf C:\\out.png\n",
      "   %s -f 1 -l 10 -r 300 -mono C:\\in.pdf C:\\out.tif\n",
      "   %s -compress 88881 -mono C:\\in.pdf C:\\out.tif\n",
      "   %s -compress 88881 -mono -multipage C:\\in.pdf C:\\out.tif\n",
      "   %s -trimimage C:\\in.pdf C:\\out.png\n",
      "   %s -opw 123 -upw 456 -aa no C:\\in.pdf C:\\out.png\n",
      "   for %%F in (D:\\temp\\*.pdf) do %s \"%%F\" \"%%~dpnF.png\"\n",
      "   for /r D:\\temp %%F in (*.pdf) do %s \"%%F\" \"%%~dpnF.png\"\n",
      "   for %%F in (D:\\temp\\*.pdf) do %s \"%%F\" \"%%~F.png\"\n",
      "   %s -dither 1 -mono C:\\in.pdf C:\\out.tif\n",
      "   %s -dither 0 -mono C:\\in.pdf C:\\out.tif\n",
      "   %s -checkhiddentext -mono C:\\in.pdf C:\\out.tif\n",
  };
  std::fputs("Example:\n", out);
  for (const char* example : kExamples) std::fprintf(out, example, exe);
  std::fflush(out);
}

int runCommandLine(int argc, char* argv[], const ConversionRunner& runner, FILE* out, FILE* err) {
  ConversionOptions options;
  FlagValues flags;
  auto table = makeOptionTable(options, flags);

  // The parser removes the words it consumes; work on a copy of the vector.
  std::vector<char*> words(argv, argv + (argc > 0 ? argc : 0));
  // The null entry follows the last word, as it does after argv, and is not counted in count.
  words.push_back(nullptr);
  // A negative argc is treated as no words at all.
  int count = argc > 0 ? argc : 0;
  // On return count holds the words left after the options are removed, so "prog -r 300 a.pdf
  // b.tif" leaves 3: the program name, "a.pdf" and "b.tif".
  bool valid = parseOptions(table.data(), &count, words.data());

  // The line is rejected for a parse failure, "-mono" together with "-gray", anything but one
  // input and one output, a help flag, or a negative "-j".
  if ((flags.mono && flags.gray) || !valid || count != 3 || flags.help || options.jobs < 0) {
    // The examples name argv[0] when it exists, and otherwise the path of the running module.
    std::string path = argc > 0 && argv[0] ? argv[0] : platform::modulePath();
    printUsageText(path.c_str(), out, err);
    return kUsageExitCode;
  }

  // A positive "-r" replaces both axis values, so "-r 300 -xres 200" renders at 300 by 300; zero
  // or a negative value leaves "-xres" and "-yres" as given.
  if (options.resolution > 0) {
    options.xResolution = options.resolution;
    options.yResolution = options.resolution;
  }
  options.compression = internalCompression(options.compression);
  // The parser stores flags as int32_t 0 or 1; any nonzero value counts as set.
  options.mono = flags.mono != 0;
  options.gray = flags.gray != 0;
  options.multipage = flags.multipage != 0;
  options.trimImage = flags.trimImage != 0;
  options.forceBlackWhiteTiff = flags.forceBlackWhiteTiff != 0;
  options.listFiles = flags.listFiles != 0;
  options.numberFileNames = flags.numberFileNames != 0;
  options.checkHiddenText = flags.checkHiddenText != 0;
  // After parsing, words[1] and words[2] are the two positional words that the count check proved
  // present.
  options.inputName = ByteString(words[1]);
  options.outputName = ByteString(words[2]);

  // The process-wide settings are filled before the runner is called, so they carry this command
  // line's values for the whole run.
  ProcessOptions& process = gProcessOptions;
  process.dither = options.dither;
  process.forceBlackWhiteTiff = options.forceBlackWhiteTiff;
  process.listFiles = options.listFiles;
  process.threshold = options.threshold;
  process.forceXDpi = options.forceXDpi;
  process.forceYDpi = options.forceYDpi;
  process.numberFileNames = options.numberFileNames;
  process.checkHiddenText = options.checkHiddenText;
  process.imageAntialias = options.imageAntialias;

  // The runner's exit code is returned unchanged; only rejected lines produce `kUsageExitCode`.
  return runner(options);
}
