// Path construction, painting and clipping operators.
#include "pdf/content/content_interpreter.h"

// Every construction operator ends here, so the state's current point always matches the path's
// end point.
void ContentInterpreter::updateCurrentPoint() {
  const GraphicsPath& path = state_->path();
  state_->setCurrentPoint(path.currentX(), path.currentY());
}

// A move needs no current point, because it starts a new subpath.
void ContentInterpreter::opMoveTo(PdfObject* args, int32_t) {
  state_->path().moveTo(args[0].getNum(), args[1].getNum());
  updateCurrentPoint();
}

void ContentInterpreter::opLineTo(PdfObject* args, int32_t) {
  GraphicsPath& path = state_->path();
  // Without a current point, "l", "c", "v", "y" and "h" are ignored rather than starting a path.
  if (!path.hasCurrentPoint()) return;
  path.lineTo(args[0].getNum(), args[1].getNum());
  updateCurrentPoint();
}

void ContentInterpreter::opCurveTo(PdfObject* args, int32_t) {
  GraphicsPath& path = state_->path();
  if (!path.hasCurrentPoint()) return;
  path.curveTo(args[0].getNum(), args[1].getNum(), args[2].getNum(), args[3].getNum(), args[4].getNum(),
               args[5].getNum());
  updateCurrentPoint();
}

// "v": the current point is the first control point.
void ContentInterpreter::opCurveTo1(PdfObject* args, int32_t) {
  GraphicsPath& path = state_->path();
  if (!path.hasCurrentPoint()) return;
  // The current point is read before curveTo moves it, so it becomes the first control point.
  path.curveTo(path.currentX(), path.currentY(), args[0].getNum(), args[1].getNum(), args[2].getNum(),
               args[3].getNum());
  updateCurrentPoint();
}

// "y": the end point is the second control point.
void ContentInterpreter::opCurveTo2(PdfObject* args, int32_t) {
  GraphicsPath& path = state_->path();
  if (!path.hasCurrentPoint()) return;
  double x3 = args[2].getNum(), y3 = args[3].getNum();
  path.curveTo(args[0].getNum(), args[1].getNum(), x3, y3, x3, y3);
  updateCurrentPoint();
}

void ContentInterpreter::opRectangle(PdfObject* args, int32_t) {
  double x = args[0].getNum(), y = args[1].getNum();
  double w = args[2].getNum(), h = args[3].getNum();
  GraphicsPath& path = state_->path();
  // "re" needs no current point: it adds its own closed subpath. Afterwards the current point is
  // whatever the path reports once the subpath is closed.
  path.moveTo(x, y);
  path.lineTo(x + w, y);
  path.lineTo(x + w, y + h);
  path.lineTo(x, y + h);
  path.closeSubpath();
  updateCurrentPoint();
}

void ContentInterpreter::opClosePath(PdfObject*, int32_t) {
  GraphicsPath& path = state_->path();
  if (!path.hasCurrentPoint()) return;
  path.closeSubpath();
  updateCurrentPoint();
}

void ContentInterpreter::opEndPath(PdfObject*, int32_t) { endPath(); }
// The flags are (close, fill, evenOdd, stroke). For example, "b" is close, nonzero fill and
// stroke, and "B*" is even-odd fill and stroke without closing.
void ContentInterpreter::opStroke(PdfObject*, int32_t) { paintPath(false, false, false, true); }
void ContentInterpreter::opCloseStroke(PdfObject*, int32_t) { paintPath(true, false, false, true); }
void ContentInterpreter::opFill(PdfObject*, int32_t) { paintPath(false, true, false, false); }
void ContentInterpreter::opEOFill(PdfObject*, int32_t) { paintPath(false, true, true, false); }
void ContentInterpreter::opFillStroke(PdfObject*, int32_t) { paintPath(false, true, false, true); }
void ContentInterpreter::opEOFillStroke(PdfObject*, int32_t) { paintPath(false, true, true, true); }
void ContentInterpreter::opCloseFillStroke(PdfObject*, int32_t) { paintPath(true, true, false, true); }
void ContentInterpreter::opCloseEOFillStroke(PdfObject*, int32_t) { paintPath(true, true, true, true); }
// "W" and "W*" only record the rule. endPath applies it after the next painting or "n" operator,
// so the clip does not affect that painting.
void ContentInterpreter::opClip(PdfObject*, int32_t) { pendingClip_ = PendingClip::NonZero; }
void ContentInterpreter::opEOClip(PdfObject*, int32_t) { pendingClip_ = PendingClip::EvenOdd; }

void ContentInterpreter::paintPath(bool close, bool fill, bool evenOdd, bool stroke) {
  GraphicsPath& path = state_->path();
  // With no current point nothing is painted, the path is not cleared, and a pending clip stays
  // pending.
  if (!path.hasCurrentPoint()) return;
  if (path.hasSubpaths()) {
    if (close) path.closeSubpath();
    // Hidden content is not painted, but endPath still runs, so a pending clip still takes effect
    // inside a hidden section.
    if (fill && !contentHidden()) doFill(evenOdd);
    if (stroke && !contentHidden()) doStroke();
  }
  endPath();
}

void ContentInterpreter::doFill(bool evenOdd) {
  // In a Pattern space the fill goes through the pattern painter, which is given the fill rule.
  if (state_->fillColorSpace()->kind() == ColorSpaceKind::Pattern) {
    fillWithPattern(evenOdd);
  } else if (evenOdd) {
    device_->fillPathEvenOdd(state_.get());
  } else {
    device_->fillPath(state_.get());
  }
}

void ContentInterpreter::doStroke() {
  if (state_->strokeColorSpace()->kind() == ColorSpaceKind::Pattern) strokeWithPattern();
  else device_->strokePath(state_.get());
}

void ContentInterpreter::endPath() {
  // The clip box is narrowed before the device clips. Either way the pending rule is reset and the
  // path cleared, so a clip never carries over to a later path.
  if (state_->path().hasCurrentPoint() && pendingClip_ != PendingClip::None) {
    state_->intersectClipBoxWithPath();
    if (pendingClip_ == PendingClip::NonZero) device_->clipToPath(state_.get());
    else device_->clipToPathEvenOdd(state_.get());
  }
  pendingClip_ = PendingClip::None;
  state_->clearPath();
}
