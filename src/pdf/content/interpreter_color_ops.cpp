// Color operators: device colors, color spaces, components and patterns.
#include "pdf/content/content_interpreter.h"
#include "pdf/content/device_color_space.h"
#include "pdf/content/pattern_color_space.h"
#include "pdf/content/pdf_pattern.h"

namespace {

// A numeric color operand as a component; a name (allowed by "scn") is 0.
int32_t component(const PdfObject& arg) { return arg.isNum() ? toFixed(arg.getNum()) : 0; }

}  // namespace

// Writes the first count operands, each converted by component(), into the fill or stroke color of
// the current state. Only the color-changed callback is sent, so any change of space or pattern
// must be reported by the caller beforehand.
void ContentInterpreter::setColorOperands(bool stroke, const PdfObject* args, int32_t count) {
  GraphicsState* s = state_.get();
  ColorValue& color = stroke ? s->strokeColor() : s->fillColor();
  for (int32_t i = 0; i < count; ++i) color.c[i] = component(args[i]);
  if (stroke) device_->onStrokeColorChanged(s);
  else device_->onFillColorChanged(s);
}

void ContentInterpreter::setDeviceColor(bool stroke, std::unique_ptr<ColorSpace> space, PdfObject* args,
                                        int32_t numArgs) {
  GraphicsState* s = state_.get();
  // A device color operator replaces both the space and any pattern. The space change is reported
  // before setColorOperands reports the new color, so the device reads the color in the new space.
  if (stroke) {
    s->setStrokePattern(nullptr);
    s->setStrokeColorSpace(std::move(space));
    device_->onStrokeColorSpaceChanged(s);
  } else {
    s->setFillPattern(nullptr);
    s->setFillColorSpace(std::move(space));
    device_->onFillColorSpaceChanged(s);
  }
  setColorOperands(stroke, args, numArgs);
}

// Each of the six device operators pairs a fresh device space with the fill (false) or stroke
// (true) side. The operand count is passed on as received.
void ContentInterpreter::opSetFillGray(PdfObject* args, int32_t numArgs) {
  setDeviceColor(false, std::make_unique<GrayColorSpace>(), args, numArgs);
}
void ContentInterpreter::opSetStrokeGray(PdfObject* args, int32_t numArgs) {
  setDeviceColor(true, std::make_unique<GrayColorSpace>(), args, numArgs);
}
void ContentInterpreter::opSetFillRGBColor(PdfObject* args, int32_t numArgs) {
  setDeviceColor(false, std::make_unique<RgbColorSpace>(), args, numArgs);
}
void ContentInterpreter::opSetStrokeRGBColor(PdfObject* args, int32_t numArgs) {
  setDeviceColor(true, std::make_unique<RgbColorSpace>(), args, numArgs);
}
void ContentInterpreter::opSetFillCMYKColor(PdfObject* args, int32_t numArgs) {
  setDeviceColor(false, std::make_unique<CmykColorSpace>(), args, numArgs);
}
void ContentInterpreter::opSetStrokeCMYKColor(PdfObject* args, int32_t numArgs) {
  setDeviceColor(true, std::make_unique<CmykColorSpace>(), args, numArgs);
}

void ContentInterpreter::setColorSpace(bool stroke, const PdfObject& name) {
  GraphicsState* s = state_.get();
  // The pattern is dropped before the lookup. A space that then fails to parse leaves the old
  // space and color but no pattern.
  if (stroke) s->setStrokePattern(nullptr);
  else s->setFillPattern(nullptr);
  PdfObject found = lookupColorSpace(name.getName());
  // A name missing from the color space resources is parsed as a space by itself.
  std::unique_ptr<ColorSpace> space = parseColorSpace(found.isNull() ? name : found);
  if (!space) return;
  ColorValue color;
  // The starting color comes from the new space; for an Indexed space, for example, it is index 0.
  space->defaultColor(&color);
  // As in setDeviceColor, the space is reported before the color that depends on it.
  if (stroke) {
    s->setStrokeColorSpace(std::move(space));
    device_->onStrokeColorSpaceChanged(s);
    s->setStrokeColor(color);
    device_->onStrokeColorChanged(s);
  } else {
    s->setFillColorSpace(std::move(space));
    device_->onFillColorSpaceChanged(s);
    s->setFillColor(color);
    device_->onFillColorChanged(s);
  }
}

// Only the first operand is read.
void ContentInterpreter::opSetFillColorSpace(PdfObject* args, int32_t) { setColorSpace(false, args[0]); }
void ContentInterpreter::opSetStrokeColorSpace(PdfObject* args, int32_t) { setColorSpace(true, args[0]); }

// "sc"/"SC", and "scn"/"SCN" outside Pattern spaces: the operand count must
// match the space.
void ContentInterpreter::setColorComponents(bool stroke, PdfObject* args, int32_t numArgs) {
  GraphicsState* s = state_.get();
  const ColorSpace* space = stroke ? s->strokeColorSpace() : s->fillColorSpace();
  // A count that does not match the space makes the whole operator do nothing, and even the
  // pattern stays. For example, "sc" with 3 operands in a one-component space is ignored.
  if (numArgs != space->componentCount()) return;
  if (stroke) s->setStrokePattern(nullptr);
  else s->setFillPattern(nullptr);
  setColorOperands(stroke, args, numArgs);
}

void ContentInterpreter::opSetFillColor(PdfObject* args, int32_t numArgs) {
  setColorComponents(false, args, numArgs);
}
void ContentInterpreter::opSetStrokeColor(PdfObject* args, int32_t numArgs) {
  setColorComponents(true, args, numArgs);
}

void ContentInterpreter::setColorN(bool stroke, PdfObject* args, int32_t numArgs) {
  GraphicsState* s = state_.get();
  const ColorSpace* space = stroke ? s->strokeColorSpace() : s->fillColorSpace();
  // Outside a Pattern space, "scn" follows the same rules as "sc".
  if (space->kind() != ColorSpaceKind::Pattern) {
    setColorComponents(stroke, args, numArgs);
    return;
  }
  // Components before the pattern name are allowed only with an underlying space. The count must
  // then be that space's component count plus one, so an RGB underlying space needs 4 operands. On
  // a mismatch neither the color nor the pattern changes.
  if (numArgs > 1) {
    const ColorSpace* under = static_cast<const PatternColorSpace*>(space)->underlying();
    if (!under || numArgs != under->componentCount() + 1) return;
    // Only the components are stored here; the trailing name is handled below.
    setColorOperands(stroke, args, numArgs - 1);
  }
  // A trailing name selects the pattern. A name that is not found leaves the previous pattern, and
  // with no operands nothing happens.
  if (numArgs > 0 && args[numArgs - 1].isName()) {
    if (std::unique_ptr<PdfPattern> pattern = lookupPattern(args[numArgs - 1].getName())) {
      if (stroke) s->setStrokePattern(std::move(pattern));
      else s->setFillPattern(std::move(pattern));
    }
  }
}

void ContentInterpreter::opSetFillColorN(PdfObject* args, int32_t numArgs) { setColorN(false, args, numArgs); }
void ContentInterpreter::opSetStrokeColorN(PdfObject* args, int32_t numArgs) { setColorN(true, args, numArgs); }
