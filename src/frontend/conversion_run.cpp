#include "frontend/conversion_run.h"

#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "config/global_settings.h"
#include "devices/raster_output_device.h"
#include "frontend/font_file_setup.h"
#include "frontend/page_budget.h"
#include "frontend/page_queue.h"
#include "devices/text_capture_device.h"
#include "frontend/image/image_format.h"
#include "frontend/image/multipage_tiff.h"
#include "frontend/image/page_image_writer.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "platform/installed_fonts.h"
#include "platform/paths.h"
#include "util/limits.h"
#include "util/message_capture.h"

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

// What the run settled before the page loop; the workers only read it.
struct RunPlan {
  const ConversionOptions* options = nullptr;
  std::string outputName;
  int32_t firstPage = 1;
  int32_t lastPage = 0;
  RasterColorMode mode = RasterColorMode::Bgr8;
  int32_t bitsPerPixel = 24;
  bool numbered = false;
  FILE* multipageFile = nullptr;           // the run's multipage TIFF, or null
  MultipageTiff* multipageImage = nullptr;  // written to only in page order
  bool encodeAhead = false;  // pages are encoded before their turn (several workers)
  ImageOutputSettings imageSettings;
};

// One worker's document and raster device (borrowed for the run's first
// worker, owned for the others).
struct PageWorker {
  PdfDocument* document = nullptr;
  RasterOutputDevice* device = nullptr;
  std::unique_ptr<PdfDocument> ownDocument;
  std::unique_ptr<RasterOutputDevice> ownDevice;
};

// The number of workers for "-j": 0 asks for one per core; never more than
// pages in the range, nor than limits::kMaxConversionJobs.
int32_t jobCount(int32_t requested, int32_t firstPage, int32_t lastPage) {
  int64_t jobs = requested;
  if (jobs == 0) {
    // The cores this process may run on, which a container or taskset can
    // make fewer than the machine has.
    cpu_set_t cores;
    jobs = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores)
                                                           : std::thread::hardware_concurrency();
  }
  jobs = std::min<int64_t>(jobs, limits::kMaxConversionJobs);
  jobs = std::min<int64_t>(jobs, int64_t{lastPage} - firstPage + 1);
  return static_cast<int32_t>(std::max<int64_t>(jobs, 1));
}

// Makes the page's file from the worker's bitmap, ready to save: converted
// and, when other workers run beside this one, encoded too.
void preparePage(PageWorker& worker, const RunPlan& plan, int32_t p, PreparedPageImage& page) {
  const ConversionOptions& options = *plan.options;
  const std::string path = pageOutputPath(plan.outputName, p, plan.numbered);
  preparePageImage(page, p, *worker.device->bitmap(), path.c_str(), plan.multipageFile,
                   options.xResolution, options.yResolution, plan.bitsPerPixel, options.compression,
                   options.jpegQuality, options.trimImage, plan.imageSettings, plan.encodeAhead);
}

// Saves the prepared page; a failure is reported in the page's messages.
void savePage(const RunPlan& plan, PreparedPageImage& page, PageOutcome& outcome) {
  std::string failure;
  if (!savePreparedPageImage(page, *plan.multipageImage, &failure)) {
    // The other pages are still converted; the run ends with 1.
    printMessage(stderr, "Page %d: cannot write '%s': %s\n", page.pageNumber,
                 plan.multipageFile ? plan.outputName.c_str() : page.path.c_str(), failure.c_str());
    outcome.notWritten = true;
  }
}

// Renders page p on the worker after the hidden-text gate. Everything the
// page prints is kept in the outcome. True when the worker's bitmap holds
// the page, to be written.
bool convertPage(PageWorker& worker, const RunPlan& plan, int32_t p, PageOutcome& outcome) {
  const ConversionOptions& options = *plan.options;
  PdfDocument& doc = *worker.document;
  if (options.checkHiddenText) {
    // Hidden-text gate: a page that already carries text (an OCR layer,
    // visible or not) is skipped. The page is rendered at the "-r" value
    // as given, 0 when absent.
    TextCaptureDevice text(nullptr, true, false, false);
    bool containsText = false;
    if (text.isOk()) {
      WorkBudget gateBudget = makePageBudget();
      WorkBudgetScope scope(&gateBudget);
      doc.renderPage(&text, p, options.resolution, options.resolution, 0, false, true, false);
      containsText = text.containsText();
    }
    if (containsText) {
      printMessage(stdout, "Page %d contains hidden text contents, we will skip this page.\n", p);
      return false;
    }
    printMessage(stdout, "Page %d does NOT contain hidden text contents, we will process this page.\n", p);
  }

  PdfPage* page = doc.page(p);
  if (!page) return false;
  const PdfRect& box = page->pageCropBox();
  const PageResolution dpi = pageRenderResolution(options, box.width(), box.height(), page->rotation());
  // Each page gets a fresh work budget and memory ceiling.
  const bool rotated = page->rotation() == 90 || page->rotation() == 270;
  const PageRender render = renderPageWithinBudget(
      doc, worker.device, p, dpi.h, dpi.v, (rotated ? box.height() : box.width()) * dpi.h / 72,
      (rotated ? box.width() : box.height()) * dpi.v / 72, plan.bitsPerPixel == 24 ? 3 : 1);
  if (render != PageRender::Rendered) outcome.limited = true;
  return render != PageRender::Refused;
}

// Runs fn with this thread's messages kept in outcome; an exception marks
// the outcome failed.
template <typename Fn>
void capturing(PageOutcome& outcome, Fn&& fn) {
  MessageCapture capture;
  try {
    fn();
  } catch (...) {
    outcome.failed = true;
  }
  capture.uninstall();
  for (CapturedMessage& m : capture.takeMessages()) outcome.messages.push_back(std::move(m));
}

// Converts pages from the queue until none is left. Pages are rendered,
// converted and encoded side by side but saved in page order: a worker
// holds its page until every earlier page is reported. So the pages of a
// multipage TIFF go in in order, and a page that stops the run leaves no
// later page written, as on one thread.
void convertQueuedPages(PageWorker& worker, const RunPlan& plan, PageQueue& queue) {
  while (std::optional<int32_t> p = queue.claim()) {
    PageOutcome outcome;
    bool rendered = false;
    capturing(outcome, [&] { rendered = convertPage(worker, plan, *p, outcome); });
    if (rendered && !outcome.failed) {
      PreparedPageImage page;
      capturing(outcome, [&] { preparePage(worker, plan, *p, page); });
      if (!outcome.failed) {
        if (!queue.waitForTurn(*p)) return;
        capturing(outcome, [&] { savePage(plan, page, outcome); });
      }
    }
    queue.finish(*p, std::move(outcome));
  }
}

// A further worker: opens its own copy of the document and its own device.
// A copy that does not open (or memory that runs out) leaves the pages to
// the other workers.
void runExtraWorker(const RunPlan& plan, PageQueue& queue) {
  PageWorker worker;
  try {
    const ConversionOptions& options = *plan.options;
    std::unique_ptr<ByteString> owner, user;
    if (options.ownerPassword[0]) owner = std::make_unique<ByteString>(options.ownerPassword);
    if (options.userPassword[0]) user = std::make_unique<ByteString>(options.userPassword);
    worker.ownDocument = std::make_unique<PdfDocument>(options.inputName, owner.get(), user.get());
    owner.reset();
    user.reset();
    if (!worker.ownDocument->isValid()) return;
    worker.ownDevice = std::make_unique<RasterOutputDevice>(plan.mode, 1, false, RasterColor::gray(255),
                                                            true, true);
    worker.ownDevice->startDocument(worker.ownDocument->xrefTable());
  } catch (...) {
    return;
  }
  worker.document = worker.ownDocument.get();
  worker.device = worker.ownDevice.get();
  convertQueuedPages(worker, plan, queue);
}

// Converts the range on jobs workers: first on this thread, the others on
// threads of their own.
void runPageWorkers(PageWorker& first, int32_t jobs, const RunPlan& plan, PageQueue& queue) {
  std::vector<std::thread> threads;
  for (int32_t i = 1; i < jobs; ++i) {
    try {
      threads.emplace_back(runExtraWorker, std::cref(plan), std::ref(queue));
    } catch (...) {
      break;  // fewer threads than asked for: the others share the pages
    }
  }
  convertQueuedPages(first, plan, queue);
  for (std::thread& t : threads) t.join();
}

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
  bool pageNotWritten = false;
  bool pageLimited = false;  // a page ran out of its work budget or memory
  try {
    run.settings = std::make_unique<GlobalSettings>(ByteString(""));
    const std::string resourceDir = platform::dataDirectory() + "/Resource";
    // The standard-14 fonts of the Resource folder are registered now; the
    // installed fonts (fontconfig, a good part of a one-page run's time)
    // only when a page asks for a font that is neither embedded nor one of
    // those.
    run.settings->registerBaseFonts(ByteString(resourceDir.c_str()), ByteString(), {});
    run.settings->deferInstalledFontSetup([resourceDir](GlobalSettings& settings) {
      const std::vector<platform::InstalledFontFace> faces = platform::installedFontFaces();
      settings.registerBaseFonts(ByteString(resourceDir.c_str()), ByteString(), faces);
      settings.registerCollectionFonts(platform::installedFacesForLanguage);
      FontFileFolders folders;
      folders.programFolder = platform::dataDirectory();
      folders.fontsFolder = folders.programFolder + "/fonts";
      folders.installedFaces = faces;
      setupFontFiles(&settings, folders);
    });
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
    // A document in which no page can be found converts nothing: that is a
    // failure, not an empty range.
    if (pageCount == 0) {
      std::fprintf(stderr, "No page found in '%s'; nothing was written.\n", inputName.c_str());
      return 1;
    }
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

    RunPlan plan;
    plan.options = &options;
    plan.outputName = outputName;
    plan.firstPage = firstPage;
    plan.lastPage = lastPage;
    plan.mode = mode;
    plan.bitsPerPixel = bitsPerPixel;
    plan.numbered = numbered;
    plan.multipageFile = run.multipageFile;
    plan.multipageImage = &run.multipageImage;
    plan.imageSettings.dither = options.dither;
    plan.imageSettings.forceBlackWhiteTiff = options.forceBlackWhiteTiff;
    plan.imageSettings.listFiles = options.listFiles;
    plan.imageSettings.threshold = options.threshold;
    plan.imageSettings.forceXDpi = options.forceXDpi;
    plan.imageSettings.forceYDpi = options.forceYDpi;

    run.device->startDocument(doc.xrefTable());
    PageWorker first;
    first.document = &doc;
    first.device = run.device.get();

    // The debugging dump of content operators writes straight to stdout from
    // deep inside the interpreter; it stays on one thread to keep its order.
    const int32_t jobs = run.settings->printCommands() ? 1 : jobCount(options.jobs, firstPage, lastPage);
    plan.encodeAhead = jobs > 1;
    PageQueue queue(firstPage, lastPage);
    runPageWorkers(first, jobs, plan, queue);
    if (queue.stopped()) return -1;
    pageNotWritten = queue.anyNotWritten();
    pageLimited = queue.anyLimited();
    if (!run.closeMultipage()) {
      std::fprintf(stderr, "Cannot write '%s': %s\n", outputName.c_str(),
                   reasonOr("the multipage TIFF could not be completed"));
      pageNotWritten = true;
    }
  } catch (...) {
    // Running out of memory (or a size beyond what can be allocated) while
    // the run is set up ends it.
    std::fputs("Out of memory; the run stops here.\n", stderr);
    return -1;
  }
  return pageNotWritten || pageLimited ? 1 : 0;
}
