/*
 * Runs the content streams of one page against a GraphicsState and reports to an OutputDevice. The
 * constructor starts the page on the device and clips to the crop box. runContent parses a stream,
 * or an array of streams, and runLoop collects operands until an operator arrives, which
 * executeOperator handles. runDepth_ and the work budget limit how deeply content can nest.
 * runEnclosed uses saveFloor_ so that "Q" in enclosed content cannot pop saves made outside it.
 * Resource lookups search the scope stack from the most recently pushed scope outward. The
 * destructor pops every saved state before calling finishPage.
 */
#include "pdf/content/content_interpreter.h"

#include <cstdio>

#include "config/global_settings.h"
#include "pdf/content/pdf_pattern.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"
#include "util/limits.h"
#include "util/work_budget.h"

ContentInterpreter::ContentInterpreter(ObjectResolver* doc, OutputDevice* device, int32_t pageNumber,
                                       const PdfDict* resources, double hResolution, double vResolution,
                                       const BoxRect& pageBox, const BoxRect* cropBox, int32_t rotation,
                                       AbortCallback abort, void* abortData, DocumentFontCache* fontCache)
    : doc_(doc), device_(device), fontCache_(fontCache), abort_(abort), abortData_(abortData) {
  GlobalSettings* settings = globalSettings();
  printCommands_ = settings && settings->printCommands();
  pushResources(resources);
  // The state is built before beginPage because the device receives it there and in the two calls
  // after it.
  state_ = std::make_unique<GraphicsState>(hResolution, vResolution, pageBox, rotation, device_->flipsYAxis());
  device_->beginPage(pageNumber, state_.get());
  device_->setBaseTransform(state_->ctm());
  device_->refreshAllState(state_.get());
  // The page's base matrix is kept before the crop clip or any content can change the CTM.
  for (int i = 0; i < 6; ++i) baseMatrix_[i] = state_->ctm()[i];
  // The crop rectangle goes through the state's path and clip so that it uses the same CTM as
  // content. clearPath afterwards keeps the rectangle out of the first path the content builds.
  if (cropBox) {
    GraphicsPath& path = state_->path();
    path.moveTo(cropBox->x1, cropBox->y1);
    path.lineTo(cropBox->x2, cropBox->y1);
    path.lineTo(cropBox->x2, cropBox->y2);
    path.lineTo(cropBox->x1, cropBox->y2);
    path.closeSubpath();
    state_->intersectClipBoxWithPath();
    device_->clipToPath(state_.get());
    state_->clearPath();
  }
}

// The pops come before finishPage, so the device sees every save balanced before the page ends.
// The resource scopes are dropped last.
ContentInterpreter::~ContentInterpreter() {
  while (state_->hasSaved()) restoreGraphicsState();
  device_->finishPage();
  while (!resources_.empty()) popResources();
}

void ContentInterpreter::saveGraphicsState() {
  // The device is told before the copy, while state_ still points at the state being saved.
  device_->onStatePushed(state_.get());
  state_ = GraphicsState::pushCopy(std::move(state_));
  ++saveDepth_;
}

void ContentInterpreter::restoreGraphicsState() {
  // saveDepth_ drops only when something was saved, but popRestore and onStatePopped still run on
  // an unmatched restore.
  if (state_->hasSaved()) --saveDepth_;
  state_ = GraphicsState::popRestore(std::move(state_));
  device_->onStatePopped(state_.get());
}

void ContentInterpreter::runEnclosed(const PdfObject& stream) {
  // Its "Q" cannot reach below the states saved before it, and saves it
  // leaves open end with it.
  const int32_t outerFloor = saveFloor_, outerSkipped = skippedSaves_;
  // The floor is raised to the current depth, so saves left open by the enclosed content end with
  // it. For example, at depth 2 the content runs "q q Q" and ends at depth 3; the loop then pops
  // one state back to 2.
  saveFloor_ = saveDepth_;
  skippedSaves_ = 0;
  runContent(stream, false);
  while (saveDepth_ > saveFloor_) restoreGraphicsState();
  // The outer floor and skip count come back only after the enclosed saves are popped, so the
  // outer content's "Q" again stops at its own floor.
  saveFloor_ = outerFloor;
  skippedSaves_ = outerSkipped;
}

void ContentInterpreter::pushResources(const PdfDict* resources) {
  // resources may be null; a scope is pushed anyway, so every push still pairs with one pop.
  resources_.push_back(std::make_unique<ResourceScope>(doc_, resources, fontCache_));
}

void ContentInterpreter::popResources() {
  // Popping an empty stack does nothing.
  if (!resources_.empty()) resources_.pop_back();
}

// ---- running content ----

void ContentInterpreter::runContent(const PdfObject& contents, bool topLevel) {
  // One non-stream element rejects the whole array before anything is parsed.
  if (contents.isArray()) {
    const PdfArray& parts = *contents.getArray();
    for (int32_t i = 0; i < parts.size(); ++i)
      if (!parts.at(i).isStream()) return;
  } else if (!contents.isStream()) {
    return;
  }
  // Forms, patterns and Type 3 glyphs can reach each other in cycles; by
  // breadth they can ask for any amount of work, which the page's work
  // budget ends.
  if (runDepth_ >= limits::kMaxContentNesting || workExhausted()) return;
  // The depth counts active runs, so a form that reaches itself stops at
  // limits::kMaxContentNesting.
  ++runDepth_;
  PdfParser parser(doc_, std::make_unique<PdfLexer>(contents), false);
  // The parser lives on this frame, so the outer parser_ must be restored before returning; nested
  // runs for forms and glyphs go back to reading the outer stream.
  PdfParser* outer = parser_;
  parser_ = &parser;
  // Each stream starts with no open marked-content sections; sections it leaves open are closed
  // when leaveMarkedContent restores the outer frame.
  MarkedContentFrame outerSections = enterMarkedContent();
  runLoop(topLevel);
  leaveMarkedContent(outerSections);
  parser_ = outer;
  --runDepth_;
}

void ContentInterpreter::runLoop(bool topLevel) {
  PdfObject args[kMaxOperands];
  int32_t numArgs = 0;
  int32_t lastAbortCheck = 0;
  for (;;) {
    PdfObject obj = parser_->readObject();
    if (obj.isEOF()) break;
    if (obj.isCommand()) {
      if (printCommands_) {
        std::fputs(obj.getCommand(), stdout);
        printObjects(args, numArgs);
      }
      executeOperator(obj, args, numArgs);
      // Operands are released after every operator, whether its handler used them or not.
      for (int32_t i = 0; i < numArgs; ++i) args[i].release();
      numArgs = 0;
      // Each operator counts against the page's work budget; once it is
      // spent (here or by the drawing it caused) the content stops.
      if (!chargeWork(1)) break;
      if (++workCounter_ >= kFlushWorkUnits) {
        device_->flushPending();
        workCounter_ = 0;
        // The abort reference restarts with the counter, so the callback
        // keeps being asked after each flush.
        lastAbortCheck = 0;
      }
      // The abort callback is polled once more than 10 operators have passed since the last poll.
      // For example, with lastAbortCheck at 0 it is asked at count 11 and next at 22.
      // lastAbortCheck is local but workCounter_ is not, so a nested run that starts with a high
      // count polls on its first operator.
      if (abort_ && workCounter_ - lastAbortCheck > 10) {
        if (abort_(abortData_)) break;
        lastAbortCheck = workCounter_;
      }
    } else if (numArgs < kMaxOperands) {
      args[numArgs++] = std::move(obj);
    } else if (printCommands_) {
      std::fputs("throwing away arg:", stdout);
      printObjects(&obj, 1);
    }
  }
  // Operands that no operator consumed before the end of the stream are released here.
  if (numArgs > 0) {
    if (printCommands_) {
      std::printf("%d leftovers:", numArgs);
      printObjects(args, numArgs);
    }
    for (int32_t i = 0; i < numArgs; ++i) args[i].release();
  }
  // Only the top-level run flushes, and only when work was counted after the last flush.
  if (topLevel && workCounter_ > 0) device_->flushPending();
}

void ContentInterpreter::printObjects(const PdfObject* objects, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    std::fputc(' ', stdout);
    objects[i].printTo(stdout);
  }
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool ContentInterpreter::checkOperand(const PdfObject& arg, OperandCheck check) {
  switch (check) {
    case OperandCheck::None: return true;
    case OperandCheck::Bool: return arg.isBool();
    case OperandCheck::Int: return arg.isInt();
    case OperandCheck::Num: return arg.isNum();
    case OperandCheck::String: return arg.isString();
    case OperandCheck::Name: return arg.isName();
    case OperandCheck::Array: return arg.isArray();
    // Props accepts a name or a dictionary; SCNArg accepts a number or a name.
    case OperandCheck::Props: return arg.isDict() || arg.isName();
    case OperandCheck::SCNArg: return arg.isNum() || arg.isName();
  }
  // This is reached only for a value outside the enumerators, and rejects the operand.
  return false;
}

// ---- resource lookups ----

PdfObject ContentInterpreter::lookupResource(ResourceCategory category, const char* name, PdfObject* raw) const {
  // The search walks from the back of the stack, the innermost scope, outward.
  for (auto it = resources_.rbegin(); it != resources_.rend(); ++it) {
    // category is a pointer to a ResourceScope member function, called on each scope to get that
    // category's dictionary.
    const PdfObject& dict = ((**it).*category)();
    if (!dict.isDict()) continue;
    PdfObject obj = dict.getDict()->find(name);
    // An entry that resolves to null counts as absent, so the search moves on to the outer scopes.
    if (!obj.isNull()) {
      // raw is written only on a hit; on a miss the caller's value is left unchanged.
      if (raw) *raw = dict.getDict()->findRaw(name);
      return obj;
    }
  }
  return PdfObject::makeNull();
}

PdfFont* ContentInterpreter::lookupFont(const char* name) const {
  for (auto it = resources_.rbegin(); it != resources_.rend(); ++it) {
    // A scope without font resources returns null here and is skipped.
    if (const FontDictionary* fonts = (*it)->fonts()) {
      if (PdfFont* font = fonts->findFont(name)) return font;
    }
  }
  return nullptr;
}

bool ContentInterpreter::lookupXObject(const char* name, PdfObject* resolved, PdfObject* raw) const {
  PdfObject obj = lookupResource(&ResourceScope::xObjects, name, raw);
  // On a miss, resolved is left unchanged and false is returned.
  if (obj.isNull()) return false;
  *resolved = std::move(obj);
  return true;
}

PdfObject ContentInterpreter::lookupColorSpace(const char* name) const {
  return lookupResource(&ResourceScope::colorSpaces, name, nullptr);
}

std::unique_ptr<PdfPattern> ContentInterpreter::lookupPattern(const char* name) const {
  PdfObject obj = lookupResource(&ResourceScope::patterns, name, nullptr);
  // parsePattern can still return null for an entry it cannot use.
  return obj.isNull() ? nullptr : parsePattern(obj);
}

PdfObject ContentInterpreter::lookupShading(const char* name, PdfObject* raw) const {
  return lookupResource(&ResourceScope::shadings, name, raw);
}

PdfObject ContentInterpreter::lookupExtGState(const char* name) const {
  return lookupResource(&ResourceScope::extGStates, name, nullptr);
}
