#include "frontend/conversion_run.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "config/global_settings.h"
#include "devices/raster_output_device.h"
#include "frontend/font_file_setup.h"
#include "frontend/page_budget.h"
#include "devices/text_capture_device.h"
#include "frontend/image/image_format.h"
#include "frontend/image/multipage_tiff.h"
#include "frontend/image/page_image_writer.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "platform/paths.h"

namespace {

// Where the file name starts in path (after the last '/').
size_t fileNameStart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// The extension of path's file name, dot included; "" when it has none.
std::string extensionOf(const std::string& path) {
  const size_t name = fileNameStart(path);
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < name) return "";
  return path.substr(dot);
}

// The input file's identity, to recognise it under any other name (a
// symbolic or hard link, "./", another spelling of the folder).
struct FileIdentity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
};

FileIdentity identityOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino};
}

bool isSameFile(const std::string& path, const FileIdentity& input) {
  const FileIdentity id = identityOf(path);
  return input.known && id.known && id.device == input.device && id.inode == input.inode;
}

// Refuses an output path that leads to the input file: writing it would
// destroy the PDF being read.
bool reportIfInput(const std::string& path, const FileIdentity& input) {
  if (!isSameFile(path, input)) return false;
  std::fprintf(stderr, "Output file '%s' is the input file; nothing was written.\n", path.c_str());
  return true;
}

// Removes an earlier result named outputName. Only a regular file (or a
// link to one, of which only the link goes) is removed: a device node, pipe
// or folder of that name stays.
void removeOldOutput(const std::string& outputName) {
  struct stat st;
  if (stat(outputName.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(outputName.c_str());
}

// The system's text for the last failed call, or `otherwise` when it set
// no error number.
const char* reasonOr(const char* otherwise) { return errno ? std::strerror(errno) : otherwise; }

// Pixels per inch that make `pixels` pixels of `extent` points, or NaN when
// the extent gives none.
double resolutionFor(int32_t pixels, double extent) {
  if (pixels <= 0 || !(extent > 0)) return NAN;
  const double dpi = pixels / extent * 72;
  return std::isfinite(dpi) ? dpi : NAN;
}

// Everything one run owns, destroyed in the order the clean-up wants:
// members are destroyed in reverse order of declaration.
struct RunResources {
  MultipageTiff multipageImage;           // destroyed last
  std::unique_ptr<GlobalSettings> settings;
  std::unique_ptr<PdfDocument> document;
  std::unique_ptr<RasterOutputDevice> device;
  FILE* multipageFile = nullptr;

  ~RunResources() {
    closeMultipage();
    device.reset();
    document.reset();
    releaseFontFiles(settings.get());
    setGlobalSettings(nullptr);
    settings.reset();
    // Give the memory of the pages back to the system before the process
    // lingers in a batch loop.
    malloc_trim(0);
  }

  // False, with errno set where the system gave a reason, when the end of
  // the TIFF could not be written.
  bool closeMultipage() {
    if (!multipageFile) return true;
    errno = 0;
    bool ok = multipageImage.finish();
    const int finishError = errno;
    ok = std::fclose(multipageFile) == 0 && ok;
    if (!ok && finishError) errno = finishError;
    multipageFile = nullptr;
    return ok;
  }
};

}  // namespace

PageResolution pageRenderResolution(const ConversionOptions& options, double boxWidth,
                                    double boxHeight, int32_t rotation) {
  double width = boxWidth, height = boxHeight;
  if (rotation == 90 || rotation == 270) std::swap(width, height);
  double h = options.xResolution, v = options.yResolution;
  const double fromWidth = resolutionFor(options.imageWidth, width);
  const double fromHeight = resolutionFor(options.imageHeight, height);
  const bool haveWidth = !std::isnan(fromWidth);
  const bool haveHeight = !std::isnan(fromHeight);
  if (haveWidth) h = fromWidth;
  if (haveHeight) v = fromHeight;
  if (!haveWidth) h = v;
  if (!haveHeight) v = h;
  if (h == 0) h = v;
  if (v == 0) v = h;
  if (h == 0 && v == 0) h = v = 150;
  return {h, v};
}

std::string pageOutputPath(const std::string& outputName, int32_t pageNumber, bool numbered) {
  std::string ext = extensionOf(outputName);
  std::string stem = outputName.substr(0, outputName.size() - ext.size());
  if (numbered) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", pageNumber);
    stem += number;
  }
  if (ext.empty()) ext = ".tif";
  return stem + ext;
}

int runConversion(const ConversionOptions& options) {
  // The output name may be of any length: it is kept as a string, never in
  // a fixed buffer.
  const std::string inputName(options.inputName.chars(), options.inputName.length());
  const std::string outputName(options.outputName.chars(), options.outputName.length());
  if (outputName.empty() || fileNameStart(outputName) == outputName.size()) {
    std::fprintf(stderr, "Output name '%s' names no file; nothing was written.\n",
                 outputName.c_str());
    return 1;
  }
  const FileIdentity input = identityOf(inputName);
  if (reportIfInput(outputName, input)) return 1;
  removeOldOutput(outputName);

  RunResources run;
  int32_t currentPage = 0;  // the page being rendered or written, for the report
  bool pageNotWritten = false;
  bool pageLimited = false;  // a page ran out of its work budget or memory
  try {
    run.settings = std::make_unique<GlobalSettings>(ByteString(""));
    const std::string resourceDir = platform::dataDirectory() + "/Resource";
    run.settings->registerBaseFonts(ByteString(resourceDir.c_str()));
    setupFontFiles(run.settings.get());
    setGlobalSettings(run.settings.get());

    if (options.fontAntialias[0] && !run.settings->setAntialias(options.fontAntialias)) {
      std::fputs("Bad '-aa' value on command line\n", stderr);
    }
    if (options.vectorAntialias[0] && !run.settings->setVectorAntialias(options.vectorAntialias)) {
      std::fputs("Bad '-aavec' value on command line\n", stderr);
    }

    {
      // The passwords live only as long as the open needs them.
      std::unique_ptr<ByteString> owner, user;
      if (options.ownerPassword[0]) owner = std::make_unique<ByteString>(options.ownerPassword);
      if (options.userPassword[0]) user = std::make_unique<ByteString>(options.userPassword);
      run.document = std::make_unique<PdfDocument>(options.inputName, owner.get(), user.get());
    }
    if (!run.document->isValid()) return 1;
    PdfDocument& doc = *run.document;

    const int32_t pageCount = doc.pageCount();
    const int32_t firstPage = options.firstPage < 1 ? 1 : options.firstPage;
    const int32_t lastPage =
        options.lastPage < 1 || options.lastPage > pageCount ? pageCount : options.lastPage;

    RasterColorMode mode = RasterColorMode::Bgr8;
    int32_t bitsPerPixel = 24;
    if (options.mono) {
      mode = RasterColorMode::Mono1;
      bitsPerPixel = 1;
    } else if (options.gray) {
      mode = RasterColorMode::Mono8;
      bitsPerPixel = 8;
    }
    run.device = std::make_unique<RasterOutputDevice>(mode, 1, false, RasterColor::gray(255), true,
                                                      true);

    const bool multipageTarget =
        options.multipage && imageFormatForPath(outputName.c_str()) == ImageFormat::Tiff;
    const bool numbered = multipageTarget || lastPage - firstPage > 0 || options.numberFileNames;
    // No page's file may lead back to the input either; all are checked
    // before anything is written.
    if (!multipageTarget) {
      for (int32_t p = firstPage; p <= lastPage; ++p) {
        if (reportIfInput(pageOutputPath(outputName, p, numbered), input)) return 1;
      }
    }
    // A multipage TIFF is written straight to the name given. It is opened
    // like any output file, never through the resource fallbacks, so a
    // name in a missing folder fails instead of landing elsewhere.
    if (multipageTarget && firstPage <= lastPage) {
      errno = 0;
      run.multipageFile = std::fopen(outputName.c_str(), "w+b");
      if (!run.multipageFile) {
        std::fprintf(stderr, "Cannot write '%s': %s\n", outputName.c_str(),
                     reasonOr("the file cannot be created"));
        return 1;
      }
    }

    ImageOutputSettings imageSettings;
    imageSettings.dither = options.dither;
    imageSettings.forceBlackWhiteTiff = options.forceBlackWhiteTiff;
    imageSettings.listFiles = options.listFiles;
    imageSettings.threshold = options.threshold;
    imageSettings.forceXDpi = options.forceXDpi;
    imageSettings.forceYDpi = options.forceYDpi;

    run.device->startDocument(doc.xrefTable());

    for (int32_t p = firstPage; p <= lastPage; ++p) {
      currentPage = p;
      if (options.checkHiddenText) {
        // Hidden-text gate: a page that already carries text (an OCR layer,
        // visible or not) is skipped. The page is rendered at the "-r"
        // value as given, 0 when absent.
        TextCaptureDevice text(nullptr, true, false, false);
        bool containsText = false;
        if (text.isOk()) {
          WorkBudget gateBudget = makePageBudget();
          WorkBudgetScope scope(&gateBudget);
          doc.renderPage(&text, p, options.resolution, options.resolution, 0, false, true, false);
          containsText = text.containsText();
        }
        if (containsText) {
          std::printf("Page %d contains hidden text contents, we will skip this page.\n", p);
          continue;
        }
        std::printf("Page %d does NOT contain hidden text contents, we will process this page.\n", p);
      }

      PdfPage* page = doc.page(p);
      if (!page) continue;
      const PdfRect& box = page->pageCropBox();
      const PageResolution dpi =
          pageRenderResolution(options, box.width(), box.height(), page->rotation());
      // Each page gets a fresh work budget and memory ceiling.
      const bool rotated = page->rotation() == 90 || page->rotation() == 270;
      const PageOutcome outcome = renderPageWithinBudget(
          doc, run.device.get(), p, dpi.h, dpi.v,
          (rotated ? box.height() : box.width()) * dpi.h / 72,
          (rotated ? box.width() : box.height()) * dpi.v / 72, bitsPerPixel == 24 ? 3 : 1);
      if (outcome != PageOutcome::Rendered) pageLimited = true;
      if (outcome == PageOutcome::Refused) continue;

      const std::string path = pageOutputPath(outputName, p, numbered);
      std::string failure;
      if (!writePageImage(p, *run.device->bitmap(), path.c_str(), run.multipageFile,
                          run.multipageImage, options.xResolution, options.yResolution,
                          bitsPerPixel, options.compression, options.jpegQuality,
                          options.trimImage, imageSettings, &failure)) {
        // The other pages are still converted; the run ends with 1.
        std::fprintf(stderr, "Page %d: cannot write '%s': %s\n", p,
                     run.multipageFile ? outputName.c_str() : path.c_str(), failure.c_str());
        pageNotWritten = true;
      }
    }
    currentPage = 0;
    if (!run.closeMultipage()) {
      std::fprintf(stderr, "Cannot write '%s': %s\n", outputName.c_str(),
                   reasonOr("the multipage TIFF could not be completed"));
      pageNotWritten = true;
    }
  } catch (...) {
    // Running out of memory (or a size beyond what can be allocated) while
    // a page is rendered or written ends the run; what was written stays.
    if (currentPage > 0) {
      std::fprintf(stderr, "Page %d: out of memory; the run stops here.\n", currentPage);
    } else {
      std::fputs("Out of memory; the run stops here.\n", stderr);
    }
    return -1;
  }
  return pageNotWritten || pageLimited ? 1 : 0;
}
