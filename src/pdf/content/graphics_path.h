// GraphicsPath: the current path of the graphics state, in user space.
//
// A path is a list of subpaths plus a pending start point. moveTo only
// records the start; the first lineTo, curveTo or closeSubpath after it
// creates the subpath, so "m" then "h" gives a one-point subpath. Curves
// store their two control points flagged as such, followed by the end point.
// Segments without any current point are the caller's business: the
// interpreter checks hasCurrentPoint() first; here they are dropped.
#pragma once

#include <cstdint>
#include <vector>

class Subpath {
public:
  Subpath(double x, double y) { append(x, y, false); }

  int32_t pointCount() const { return static_cast<int32_t>(x_.size()); }
  double x(int32_t i) const { return x_[i]; }
  double y(int32_t i) const { return y_[i]; }
  // True for the two control points of a Bezier segment.
  bool isCurvePoint(int32_t i) const { return curve_[i] != 0; }
  bool isClosed() const { return closed_; }
  double lastX() const { return x_.back(); }
  double lastY() const { return y_.back(); }

  void append(double x, double y, bool curvePoint) {
    x_.push_back(x);
    y_.push_back(y);
    curve_.push_back(curvePoint ? 1 : 0);
  }
  // Adds a line back to the first point unless the last point already is
  // exactly that point, and marks the subpath closed.
  void close();

private:
  std::vector<double> x_, y_;
  std::vector<uint8_t> curve_;
  bool closed_ = false;
};

class GraphicsPath {
public:
  GraphicsPath() = default;
  GraphicsPath(const GraphicsPath&) = default;
  GraphicsPath& operator=(const GraphicsPath&) = default;
  GraphicsPath(GraphicsPath&&) noexcept = default;
  GraphicsPath& operator=(GraphicsPath&&) noexcept = default;

  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void closeSubpath();

  // A subpath or a pending move exists.
  bool hasCurrentPoint() const { return pendingMove_ || !subpaths_.empty(); }
  // At least one subpath: the path can be painted.
  bool hasSubpaths() const { return !subpaths_.empty(); }

  int32_t subpathCount() const { return static_cast<int32_t>(subpaths_.size()); }
  const Subpath& subpath(int32_t i) const { return subpaths_[i]; }
  // The point a following segment starts from: the pending move, else the
  // last point of the last subpath. Only meaningful with a current point.
  double currentX() const;
  double currentY() const;

private:
  // Creates the subpath of a pending move; returns false without one.
  bool materialise();

  bool pendingMove_ = false;
  double startX_ = 0;
  double startY_ = 0;
  std::vector<Subpath> subpaths_;
};
