/*
 * Builds the current path lazily: moveTo only records a start point, and the next segment creates
 * the subpath from it. Segments with neither a pending move nor a subpath are dropped.
 */
#include "pdf/content/graphics_path.h"

void Subpath::close() {
  // Example: a subpath from (0,0) to (10,0) gets (0,0) appended. One that already ends at (0,0)
  // only gets the closed mark.
  if (x_.back() != x_.front() || y_.back() != y_.front()) append(x_.front(), y_.front(), false);
  closed_ = true;
}

// Consecutive moves only overwrite the pending start, so no empty subpaths pile up.
void GraphicsPath::moveTo(double x, double y) {
  pendingMove_ = true;
  startX_ = x;
  startY_ = y;
}

bool GraphicsPath::materialise() {
  if (pendingMove_) {
    subpaths_.emplace_back(startX_, startY_);
    pendingMove_ = false;
  }
  // False only when no moveTo has ever been made, because a closed subpath still counts.
  return !subpaths_.empty();
}

void GraphicsPath::lineTo(double x, double y) {
  if (!materialise()) return;
  subpaths_.back().append(x, y, false);
}

void GraphicsPath::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!materialise()) return;
  Subpath& sp = subpaths_.back();
  // Both control points are flagged, so readers can group each curve as three points after the
  // current point.
  sp.append(x1, y1, true);
  sp.append(x2, y2, true);
  sp.append(x3, y3, false);
}

void GraphicsPath::closeSubpath() {
  if (!materialise()) return;
  subpaths_.back().close();
}

double GraphicsPath::currentX() const {
  // A pending move takes priority, because it starts the next segment.
  if (pendingMove_ || subpaths_.empty()) return startX_;
  return subpaths_.back().lastX();
}

double GraphicsPath::currentY() const {
  if (pendingMove_ || subpaths_.empty()) return startY_;
  return subpaths_.back().lastY();
}
