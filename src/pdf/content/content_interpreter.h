// ContentInterpreter: executes content streams (a page's, and the forms,
// patterns, Type 3 glyphs and annotation appearances it reaches) against a
// GraphicsState and reports everything visible to an OutputDevice.
//
// One interpreter is made per page. Construction starts the page on the
// device (beginPage, setBaseTransform, refreshAllState, the crop clip);
// destruction pops every saved state and calls finishPage. runContent reads
// a stream or an array of streams as one sequence of operators.
//
// Operators are found in a sorted table by bisection; operands are checked
// against the table before a handler runs, so malformed content only ever
// skips operators: a wrong operand count or type, a missing resource or an
// unknown operator changes nothing. At most 33 operands wait for an
// operator; more are discarded. Nesting of content (forms, Type 3 glyphs,
// patterns) is bounded by limits::kMaxContentNesting and the save stack by
// limits::kMaxSaveDepth. Nothing is printed except the "printCommands"
// debug output of GlobalSettings.
//
// Ownership: the interpreter owns its graphics-state stack and resource
// stack; the device and the resolver are borrowed and must outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/content/color_value.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/output_device.h"
#include "pdf/content/resource_scope.h"
#include "pdf/object/pdf_object.h"

class ByteString;
class ColorSpace;
class DocumentFontCache;
class ObjectResolver;
class OptionalContent;
class PdfDict;
class PdfFont;
class PdfFunction;
class PdfParser;
class PdfPattern;
class Shading;
class ShadingPattern;
class TilingPattern;
struct AnnotationBorder;

constexpr int32_t kMaxOperands = 33;
// The work counter flushes the device whenever it reaches this.
constexpr int32_t kFlushWorkUnits = 20000;

enum class OperandCheck : uint8_t {
  None,
  Bool,
  Int,
  Num,
  String,
  Name,
  Array,
  Props,     // a dictionary or a name
  SCNArg,    // an integer, a real or a name
};

class ContentInterpreter {
public:
  // doc resolves indirect objects (may be null for self-contained content);
  // resources may be null; cropBox, when given, clips the page.
  ContentInterpreter(ObjectResolver* doc, OutputDevice* device, int32_t pageNumber, const PdfDict* resources,
                     double hResolution, double vResolution, const BoxRect& pageBox, const BoxRect* cropBox,
                     int32_t rotation, AbortCallback abort, void* abortData,
                     DocumentFontCache* fontCache = nullptr);
  ~ContentInterpreter();
  ContentInterpreter(const ContentInterpreter&) = delete;
  ContentInterpreter& operator=(const ContentInterpreter&) = delete;

  // contents: a stream, or an array whose elements are all streams (anything
  // else does nothing). A top-level run flushes the device at its end.
  void runContent(const PdfObject& contents, bool topLevel);
  // Runs a form's or a Type 3 glyph's content inside the current state.
  void runEnclosed(const PdfObject& stream);

  // "q"/"Q" without the operator: onStatePushed then copy; pop then
  // onStatePopped (also when nothing was saved).
  void saveGraphicsState();
  void restoreGraphicsState();

  void pushResources(const PdfDict* resources);
  void popResources();

  // Draws an annotation appearance stream (or nothing for a non-stream)
  // into the rectangle, with the border when given.
  void drawAnnotationAppearance(const PdfObject& appearance, const AnnotationBorder* border, double xMin,
                                double yMin, double xMax, double yMax);

  GraphicsState* state() { return state_.get(); }
  OutputDevice* device() { return device_; }
  ObjectResolver* document() { return doc_; }
  int32_t workCounter() const { return workCounter_; }
  const double* baseMatrix() const { return baseMatrix_; }

  // ---- resource lookups, innermost scope first ----
  PdfFont* lookupFont(const char* name) const;
  // The XObject resolved, and as stored (its reference when it is one).
  bool lookupXObject(const char* name, PdfObject* resolved, PdfObject* raw) const;
  // The entry of the ColorSpace resources; Null when none.
  PdfObject lookupColorSpace(const char* name) const;
  // A new pattern from the Pattern resources; null when none or unusable.
  std::unique_ptr<PdfPattern> lookupPattern(const char* name) const;
  // The entry of the Shading resources; Null when none (raw: as stored).
  PdfObject lookupShading(const char* name, PdfObject* raw = nullptr) const;
  // The entry of the ExtGState resources; Null when none.
  PdfObject lookupExtGState(const char* name) const;

  struct OperatorEntry;
  // The table row for an operator name, or null (exposed for tests).
  static const OperatorEntry* findOperator(const char* name);
  static int32_t operatorCount();

private:
  using Handler = void (ContentInterpreter::*)(PdfObject* args, int32_t numArgs);
  static const OperatorEntry kOperators[];
  // One category dictionary of a resource scope (xObjects, colorSpaces ...).
  using ResourceCategory = const PdfObject& (ResourceScope::*)() const;

  // The entry `name` of the category in the innermost scope that has it,
  // resolved (Null when none); raw, when given, receives it as stored.
  PdfObject lookupResource(ResourceCategory category, const char* name, PdfObject* raw) const;
  // "printCommands" output: each object after a space, then a newline.
  static void printObjects(const PdfObject* objects, int32_t count);

  void runLoop(bool topLevel);
  void executeOperator(const PdfObject& command, PdfObject* args, int32_t numArgs);
  static bool checkOperand(const PdfObject& arg, OperandCheck check);
  void addWork(int32_t units) { workCounter_ += units; }

  // ---- paths and painting ----
  void opMoveTo(PdfObject* args, int32_t numArgs);
  void opLineTo(PdfObject* args, int32_t numArgs);
  void opCurveTo(PdfObject* args, int32_t numArgs);
  void opCurveTo1(PdfObject* args, int32_t numArgs);
  void opCurveTo2(PdfObject* args, int32_t numArgs);
  void opRectangle(PdfObject* args, int32_t numArgs);
  void opClosePath(PdfObject* args, int32_t numArgs);
  void opEndPath(PdfObject* args, int32_t numArgs);
  void opStroke(PdfObject* args, int32_t numArgs);
  void opCloseStroke(PdfObject* args, int32_t numArgs);
  void opFill(PdfObject* args, int32_t numArgs);
  void opEOFill(PdfObject* args, int32_t numArgs);
  void opFillStroke(PdfObject* args, int32_t numArgs);
  void opEOFillStroke(PdfObject* args, int32_t numArgs);
  void opCloseFillStroke(PdfObject* args, int32_t numArgs);
  void opCloseEOFillStroke(PdfObject* args, int32_t numArgs);
  void opClip(PdfObject* args, int32_t numArgs);
  void opEOClip(PdfObject* args, int32_t numArgs);
  void updateCurrentPoint();
  void drawAnnotationBorder(const AnnotationBorder& border, double x0, double y0, double x1, double y1);
  void paintPath(bool close, bool fill, bool evenOdd, bool stroke);
  void doFill(bool evenOdd);
  void doStroke();
  void endPath();

  // ---- color ----
  void opSetFillGray(PdfObject* args, int32_t numArgs);
  void opSetStrokeGray(PdfObject* args, int32_t numArgs);
  void opSetFillRGBColor(PdfObject* args, int32_t numArgs);
  void opSetStrokeRGBColor(PdfObject* args, int32_t numArgs);
  void opSetFillCMYKColor(PdfObject* args, int32_t numArgs);
  void opSetStrokeCMYKColor(PdfObject* args, int32_t numArgs);
  void opSetFillColorSpace(PdfObject* args, int32_t numArgs);
  void opSetStrokeColorSpace(PdfObject* args, int32_t numArgs);
  void opSetFillColor(PdfObject* args, int32_t numArgs);
  void opSetStrokeColor(PdfObject* args, int32_t numArgs);
  void opSetFillColorN(PdfObject* args, int32_t numArgs);
  void opSetStrokeColorN(PdfObject* args, int32_t numArgs);
  void setDeviceColor(bool stroke, std::unique_ptr<ColorSpace> space, PdfObject* args, int32_t numArgs);
  void setColorSpace(bool stroke, const PdfObject& name);
  void setColorComponents(bool stroke, PdfObject* args, int32_t numArgs);
  void setColorN(bool stroke, PdfObject* args, int32_t numArgs);
  // Stores count operands as the fill or stroke color components and tells
  // the device.
  void setColorOperands(bool stroke, const PdfObject* args, int32_t count);

  // ---- graphics state ----
  void opSave(PdfObject* args, int32_t numArgs);
  void opRestore(PdfObject* args, int32_t numArgs);
  void opConcat(PdfObject* args, int32_t numArgs);
  void opSetLineWidth(PdfObject* args, int32_t numArgs);
  void opSetLineCap(PdfObject* args, int32_t numArgs);
  void opSetLineJoin(PdfObject* args, int32_t numArgs);
  void opSetMiterLimit(PdfObject* args, int32_t numArgs);
  void opSetFlat(PdfObject* args, int32_t numArgs);
  void opSetDash(PdfObject* args, int32_t numArgs);
  void opSetRenderingIntent(PdfObject* args, int32_t numArgs);
  void opSetExtGState(PdfObject* args, int32_t numArgs);
  void setTransferFromExtGState(const PdfDict& dict);
  void setSoftMaskFromExtGState(const PdfDict& mask);
  void opBeginMarkedContent(PdfObject* args, int32_t numArgs);
  void opEndMarkedContent(PdfObject* args, int32_t numArgs);
  void opMarkPoint(PdfObject* args, int32_t numArgs);
  void opBeginIgnoreUndef(PdfObject* args, int32_t numArgs);
  void opEndIgnoreUndef(PdfObject* args, int32_t numArgs);

  // ---- text ----
  void opBeginText(PdfObject* args, int32_t numArgs);
  void opEndText(PdfObject* args, int32_t numArgs);
  void opSetCharSpacing(PdfObject* args, int32_t numArgs);
  void opSetFont(PdfObject* args, int32_t numArgs);
  void opSetTextLeading(PdfObject* args, int32_t numArgs);
  void opSetTextRender(PdfObject* args, int32_t numArgs);
  void opSetTextRise(PdfObject* args, int32_t numArgs);
  void opSetWordSpacing(PdfObject* args, int32_t numArgs);
  void opSetHorizScaling(PdfObject* args, int32_t numArgs);
  void opTextMove(PdfObject* args, int32_t numArgs);
  void opTextMoveSet(PdfObject* args, int32_t numArgs);
  void opSetTextMatrix(PdfObject* args, int32_t numArgs);
  void opTextNextLine(PdfObject* args, int32_t numArgs);
  void opShowText(PdfObject* args, int32_t numArgs);
  void opMoveShowText(PdfObject* args, int32_t numArgs);
  void opMoveSetShowText(PdfObject* args, int32_t numArgs);
  void opShowSpaceText(PdfObject* args, int32_t numArgs);
  void opSetCharWidth(PdfObject* args, int32_t numArgs);
  void opSetCacheDevice(PdfObject* args, int32_t numArgs);
  void moveText(double tx, double ty);
  void nextLine();
  bool prepareTextShow();
  void showTextOperator(const ByteString& s);
  void showString(const ByteString& s);
  void showType3String(const ByteString& s, double riseX, double riseY);

  // ---- XObjects, images, forms (interpreter_xobjects.cpp) ----
  void opXObject(PdfObject* args, int32_t numArgs);
  void opBeginImage(PdfObject* args, int32_t numArgs);
  void opImageData(PdfObject* args, int32_t numArgs);
  void opEndImage(PdfObject* args, int32_t numArgs);
  void drawImage(const PdfObject& stream, const PdfObject* reference, bool isInline);
  void drawForm(const PdfObject& stream);
  // Draws a soft-mask group from "gs" and applies it. Takes over the
  // blending space.
  void drawSoftMask(const PdfObject& group, bool alpha, std::unique_ptr<ColorSpace> blendingSpace,
                    bool isolated, bool knockout, const PdfFunction* transfer, const ColorValue& backdrop);

  // ---- shadings and patterns (interpreter_shading.cpp) ----
  void opShFill(PdfObject* args, int32_t numArgs);
  // The parsed shading of a Shading resource: the last few referenced ones
  // are kept, since content often paints one shading thousands of times.
  std::shared_ptr<const Shading> shadingFor(const char* name);
  void fillWithPattern(bool evenOdd);
  void strokeWithPattern();
  // Paints a shading with vector smoothing off (the state is prepared).
  void paintShading(const Shading& shading);
  void paintPattern(const PdfPattern& pattern, bool stroke, bool evenOdd);
  void fillTilingPattern(const TilingPattern& pattern, bool stroke, bool evenOdd);
  void fillShadingPattern(const ShadingPattern& pattern, bool stroke, bool evenOdd);
  // Clips to the current path (filled, or its stroke outline).
  void clipToCurrentPath(bool stroke, bool evenOdd);
  // Runs the pattern's content as a form with the matrix, clipped to its box.
  void runPatternCell(const TilingPattern& pattern, const double matrix[6]);
  // Pops states saved above depth (content that restored more than it saved
  // leaves fewer, and then nothing is popped).
  void restoreToDepth(int32_t depth);

  ObjectResolver* doc_;
  OutputDevice* device_;
  DocumentFontCache* fontCache_ = nullptr;  // the document's fonts; may be null
  bool printCommands_ = false;
  std::vector<std::unique_ptr<ResourceScope>> resources_;  // innermost last
  std::unique_ptr<GraphicsState> state_;
  int32_t workCounter_ = 0;
  bool fontChanged_ = false;
  enum class PendingClip { None, NonZero, EvenOdd } pendingClip_ = PendingClip::None;
  double baseMatrix_[6];
  int32_t formDepth_ = 0;
  PdfParser* parser_ = nullptr;  // of the content being run; owned by runContent
  AbortCallback abort_;
  void* abortData_;
  // Saves made by the operators, and "q" skipped at the depth limit (their
  // "Q" are skipped too).
  int32_t saveDepth_ = 0;
  struct CachedShading {
    ObjectRef ref;
    std::shared_ptr<const Shading> shading;
  };
  std::vector<CachedShading> shadingCache_;  // most recently used last
  int32_t skippedSaves_ = 0;
  int32_t runDepth_ = 0;

  // ---- forms (interpreter_xobjects.cpp) ----
public:
  // Forms nested deeper than this are skipped (at most 21 levels); soft-mask
  // groups count too.
  static constexpr int32_t kMaxFormDepth = 20;
  // Runs a form, soft-mask group or appearance stream: resources pushed, the
  // state saved, matrix concatenated, box clipped, as a transparency group
  // (group or softMask) when asked; then composited or applied as a soft
  // mask. backdrop may be null (black).
  void runForm(const PdfObject& stream, const PdfDict* resources, const double matrix[6], const double box[4],
               bool group, bool softMask, const ColorSpace* blendingSpace, bool isolated, bool knockout,
               bool alpha, const PdfFunction* transfer, const ColorValue* backdrop);

private:
  class FormGuard;
  // Form XObjects being drawn (by reference), innermost last.
  std::vector<ObjectRef> activeForms_;
  // "Q" below this save depth is ignored (the saves around a running form).
  int32_t saveFloor_ = 0;
  // The soft-mask group of the "gs" being applied, as stored (a reference
  // guards against groups that set themselves as their own mask).
  PdfObject softMaskGroupRef_;
  // Forms and soft-mask groups run on this page (limits::kMaxFormRunsPerPage).
  int64_t formRuns_ = 0;

  // Pattern fills running inside pattern cells, and the cells that the
  // outermost pattern fill may still run (limits::kMaxPatternTiles).
  int32_t patternDepth_ = 0;
  int64_t patternTilesLeft_ = 0;

  // ---- optional content (interpreter_marked_content.cpp) ----
public:
  // The document's optional-content configuration (borrowed; null, the
  // default, shows all content).
  void setOptionalContent(const OptionalContent* config) { optionalContent_ = config; }
  // Whether content carrying this "OC" entry (as stored: a reference or a
  // dictionary) is visible; true without a configuration. Annotations and
  // XObjects with "OC" ask this before they are drawn.
  bool isOptionalContentVisible(const PdfObject& ocEntry) const;
  // Inside a hidden marked-content section: painting (paths, text, images,
  // shadings, XObjects) is suppressed; state operators still run, and text
  // still advances.
  bool contentHidden() const { return hiddenFrom_ > 0; }

private:
  // The marked-content sections of the content stream being run; each
  // stream starts with none open, and what it leaves open ends with it.
  struct MarkedContentFrame {
    int64_t open;
    int64_t hiddenFrom;
  };
  MarkedContentFrame enterMarkedContent();
  void leaveMarkedContent(const MarkedContentFrame& outer);
  // "BMC"/"BDC" and "EMC"; an "EMC" with no open section is ignored.
  void beginMarkedSection(const PdfObject* args, int32_t numArgs);
  void endMarkedSection();

  const OptionalContent* optionalContent_ = nullptr;
  int64_t openSections_ = 0;  // in the current stream
  // The depth (1-based) of the outermost open hidden section, 0 when none;
  // sections inside it need no record of their own.
  int64_t hiddenFrom_ = 0;
};
