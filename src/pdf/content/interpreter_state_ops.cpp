// Graphics state operators, "gs" parameter dictionaries, marked content.
#include <cstdio>

#include "pdf/content/content_interpreter.h"
#include "pdf/content/pdf_function.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "util/checked_math.h"
#include "util/limits.h"

void ContentInterpreter::opSave(PdfObject*, int32_t) {
  // Past limits::kMaxSaveDepth, saves are only counted. Each later "Q" uses up one count first,
  // which keeps the stack paired. For example, at the limit, "q q Q Q" pushes and pops nothing.
  if (saveDepth_ >= limits::kMaxSaveDepth) {
    ++skippedSaves_;
    return;
  }
  saveGraphicsState();
}

void ContentInterpreter::opRestore(PdfObject*, int32_t) {
  if (skippedSaves_ > 0) {
    --skippedSaves_;
    return;
  }
  // A form's content cannot restore the states saved around it.
  if (saveFloor_ > 0 && saveDepth_ <= saveFloor_) return;
  // A floor of 0 turns off the floor check above.
  restoreGraphicsState();
}

void ContentInterpreter::opConcat(PdfObject* args, int32_t) {
  double m[6];
  // The six operands are read as [a b c d e f] and passed to the device unchanged.
  for (int i = 0; i < 6; ++i) m[i] = args[i].getNum();
  state_->concatTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
  device_->onTransformChanged(state_.get(), m);
  // The font state is flagged as changed because the transform it depends on has changed.
  fontChanged_ = true;
}

void ContentInterpreter::opSetLineWidth(PdfObject* args, int32_t) {
  state_->setLineWidth(args[0].getNum());
  device_->onLineWidthChanged(state_.get());
}

void ContentInterpreter::opSetLineCap(PdfObject* args, int32_t) {
  state_->setLineCap(args[0].getInt());
  device_->onLineCapChanged(state_.get());
}

void ContentInterpreter::opSetLineJoin(PdfObject* args, int32_t) {
  state_->setLineJoin(args[0].getInt());
  device_->onLineJoinChanged(state_.get());
}

void ContentInterpreter::opSetMiterLimit(PdfObject* args, int32_t) {
  state_->setMiterLimit(args[0].getNum());
  device_->onMiterLimitChanged(state_.get());
}

void ContentInterpreter::opSetFlat(PdfObject* args, int32_t) {
  // Flatness is truncated to an integer and saturated rather than overflowing.
  state_->setFlatness(saturatingTruncate(args[0].getNum()));
  device_->onFlatnessChanged(state_.get());
}

// A dash array with a non-numeric element is not a dash pattern: skipped.
void ContentInterpreter::opSetDash(PdfObject* args, int32_t) {
  // The first non-numeric element ends the operator and keeps the old dash. The second operand is
  // the phase.
  const PdfArray& array = *args[0].getArray();
  std::vector<double> dash(static_cast<size_t>(array.size()));
  for (int32_t i = 0; i < array.size(); ++i)
    if (!array.getNum(i, &dash[static_cast<size_t>(i)])) return;
  state_->setDash(std::move(dash), args[1].getNum());
  device_->onDashChanged(state_.get());
}

// "ri" has no effect here.
void ContentInterpreter::opSetRenderingIntent(PdfObject*, int32_t) {}

void ContentInterpreter::opSetExtGState(PdfObject* args, int32_t) {
  PdfObject obj = lookupExtGState(args[0].getName());
  // A name that is not in the resources, or an entry that is not a dictionary, is ignored.
  if (!obj.isDict()) return;
  const PdfDict& dict = *obj.getDict();
  GraphicsState* s = state_.get();
  if (printCommands_) {
    std::fputs("  gfx state dict:", stdout);
    printObjects(&obj, 1);
  }

  // Each entry is applied only when present with the right type, and its device callback follows.
  // Absent entries keep the current values.
  PdfObject value = dict.find("BM");
  int32_t mode;
  // An unrecognized blend mode leaves the old one.
  if (!value.isNull() && GraphicsState::parseBlendMode(value, &mode)) {
    s->setBlendMode(mode);
    device_->onBlendModeChanged(s);
  }
  value = dict.find("ca");
  if (value.isNum()) {
    s->setFillOpacity(value.getNum());
    device_->onFillAlphaChanged(s);
  }
  value = dict.find("CA");
  if (value.isNum()) {
    s->setStrokeOpacity(value.getNum());
    device_->onStrokeAlphaChanged(s);
  }
  value = dict.find("op");
  bool haveFillOverprint = value.isBool();
  if (haveFillOverprint) {
    s->setFillOverprint(value.getBool());
    device_->onFillOverprintChanged(s);
  }
  value = dict.find("OP");
  if (value.isBool()) {
    s->setStrokeOverprint(value.getBool());
    device_->onStrokeOverprintChanged(s);
    // "OP" also sets fill overprint, unless "op" was given in the same dictionary.
    if (!haveFillOverprint) {
      s->setFillOverprint(value.getBool());
      device_->onFillOverprintChanged(s);
    }
  }
  value = dict.find("SA");
  if (value.isBool()) {
    s->setStrokeAdjust(value.getBool());
    device_->onStrokeAdjustChanged(s);
  }
  // Transfer functions and the soft mask are applied after the scalar entries.
  setTransferFromExtGState(dict);
  value = dict.find("SMask");
  // "None" removes the soft mask, a dictionary draws a new one, and any other value leaves the
  // mask as it is.
  if (value.isName("None")) device_->removeSoftMask(s);
  else if (value.isDict()) setSoftMaskFromExtGState(*value.getDict());
}

void ContentInterpreter::setTransferFromExtGState(const PdfDict& dict) {
  PdfObject value = dict.find("TR2");
  // "TR2" takes precedence over "TR".
  if (value.isNull()) value = dict.find("TR");
  std::unique_ptr<PdfFunction> funcs[4];
  // "Default" and "Identity" leave all four slots null, which stands for identity.
  if (value.isName("Default") || value.isName("Identity")) {
    // all four stay null: identity
  } else if (value.isArray() && value.getArray()->size() == 4) {
    for (int32_t i = 0; i < 4; ++i) {
      // Any function that fails to parse ends the step and keeps the previous transfer.
      funcs[i] = parseFunction(value.getArray()->at(i));
      if (!funcs[i]) return;
    }
  } else if (value.isDict() || value.isStream()) {
    // A single function goes in slot 0 and the other slots stay null.
    funcs[0] = parseFunction(value);
    if (!funcs[0]) return;
  } else {
    return;
  }
  state_->setTransferFunctions(funcs);
  device_->onTransferChanged(state_.get());
}

void ContentInterpreter::setSoftMaskFromExtGState(const PdfDict& mask) {
  // Only "S" /Alpha selects an alpha mask; any other value gives false.
  bool alpha = mask.find("S").isName("Alpha");
  std::unique_ptr<PdfFunction> transfer;
  PdfObject tr = mask.find("TR");
  if (!tr.isNull()) {
    transfer = parseFunction(tr);
    // A transfer function that is not one-in, one-out is dropped, and the mask is drawn without
    // it.
    if (transfer && (transfer->inputCount() != 1 || transfer->outputCount() != 1)) transfer.reset();
  }
  PdfObject group = mask.find("G");
  // Without a form stream that has a "Group" dictionary, the soft mask is left unchanged.
  if (!group.isStream() || !group.getStreamDict()) return;
  PdfObject groupDict = group.getStreamDict()->find("Group");
  if (!groupDict.isDict()) return;
  const PdfDict& g = *groupDict.getDict();
  std::unique_ptr<ColorSpace> blendingSpace;
  PdfObject cs = g.find("CS");
  if (!cs.isNull()) blendingSpace = parseColorSpace(cs);
  bool isolated = false, knockout = false;
  g.findBool("I", &isolated);
  g.findBool("K", &knockout);

  ColorValue backdrop;
  PdfObject bc = mask.find("BC");
  if (bc.isArray()) {
    const PdfArray& array = *bc.getArray();
    // At most kMaxColorComponents entries of "BC" are read. A non-numeric entry leaves that
    // component as constructed.
    for (int32_t i = 0; i < array.size() && i < kMaxColorComponents; ++i) {
      double v;
      if (array.getNum(i, &v)) backdrop.c[i] = toFixed(v);
    }
  } else if (blendingSpace) {
    // Without "BC", the backdrop is the blending space's default color.
    blendingSpace->defaultColor(&backdrop);
  }
  // The raw "G" entry is held only while drawSoftMask runs, and reset to null afterwards.
  softMaskGroupRef_ = mask.findRaw("G");
  drawSoftMask(group, alpha, std::move(blendingSpace), isolated, knockout, transfer.get(), backdrop);
  softMaskGroupRef_ = PdfObject::makeNull();
}

namespace {

// "printCommands" output of the marked-content operators: the tag and the
// properties when given.
void printMarkedContent(const char* label, const PdfObject* args, int32_t numArgs) {
  std::printf("  %s: %s ", label, args[0].getName());
  if (numArgs == 2) args[1].printTo(stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

void ContentInterpreter::opBeginMarkedContent(PdfObject* args, int32_t numArgs) {
  if (printCommands_) printMarkedContent("marked content", args, numArgs);
  // Both "BMC" (one operand) and "BDC" (two) open a section. Only "BDC /OC" can hide content.
  beginMarkedSection(args, numArgs);
}

// "MP" and "DP" only print and have no effect on the state.
void ContentInterpreter::opMarkPoint(PdfObject* args, int32_t numArgs) {
  if (printCommands_) printMarkedContent("mark point", args, numArgs);
}

// An extra "EMC" with no open section is ignored by endMarkedSection.
void ContentInterpreter::opEndMarkedContent(PdfObject*, int32_t) { endMarkedSection(); }
// "BX" and "EX" have no effect here.
void ContentInterpreter::opBeginIgnoreUndef(PdfObject*, int32_t) {}
void ContentInterpreter::opEndIgnoreUndef(PdfObject*, int32_t) {}
