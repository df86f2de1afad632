// RasterEngine: stroking (wide strokes as filled outlines, hairlines drawn
// segment by segment, dashes).
#include <algorithm>
#include <cmath>

#include "raster/edge_list.h"
#include "raster/raster_engine.h"
#include "raster/raster_stroker.h"

namespace {

// Floor of v after clamping it into [lo, hi] (NaN gives lo): keeps line
// interpolation inside the segment's own column range.
int floorWithin(double v, double lo, double hi) {
  // Written as !(v >= lo) so that NaN is caught along with values below lo.
  if (!(v >= lo)) v = lo;
  if (v > hi) v = hi;
  return static_cast<int>(std::floor(v));
}

}  // namespace

// Curves are replaced by lines in user space, with flatness measured through the transform. When
// dashPath declines the pattern (entries summing to 0, too many pieces), the solid flattened path
// is stroked.
RasterPath RasterEngine::flattenAndDash(const RasterPath& path) const {
  RasterPath flat = flattenForStroke(path, state_->transform, state_->flatness);
  if (!state_->dash.empty()) {
    RasterPath dashed;
    if (dashPath(flat, state_->dash, state_->dashPhase, &dashed)) return dashed;
  }
  return flat;
}

RasterStatus RasterEngine::stroke(const RasterPath& path) {
  // Reset first, so an empty path reports AllOutside.
  lastClipResult_ = ClipResult::AllOutside;
  if (path.empty()) return RasterStatus::EmptyPath;
  const RasterPath flat = flattenAndDash(path);
  // A width of exactly 0 draws a one-pixel hairline instead of a filled outline.
  if (state_->lineWidth == 0) {
    strokeHairline(flat);
    return RasterStatus::Ok;
  }
  // false because flat is already flattened and dashed; flattening again would dash it twice.
  const RasterPath outline = buildStrokeOutline(flat, false);
  if (outline.empty()) return RasterStatus::Ok;
  return fillWith(outline, false, state_->strokeSource.get(), state_->strokeAlpha);
}

RasterPath RasterEngine::buildStrokeOutline(const RasterPath& path, bool flattenFirst) {
  StrokeStyle style;
  style.width = state_->lineWidth;
  style.cap = state_->lineCap;
  style.join = state_->lineJoin;
  style.miterLimit = state_->miterLimit;
  style.strokeAdjust = state_->strokeAdjust;
  if (flattenFirst) return strokeOutline(flattenAndDash(path), style);
  return strokeOutline(path, style);
}

void RasterEngine::strokeHairline(const RasterPath& flat) {
  // Edges are built in device space through the transform.
  const EdgeList edges(flat, state_->transform, state_->flatness, false);
  PixelPipe pipe = makePipe(state_->strokeSource.get(), state_->strokeAlpha, false);
  ClipRegion& clip = state_->clip;
  const int clipX0 = clip.xMinI(), clipX1 = clip.xMaxI();
  const int clipY0 = clip.yMinI(), clipY1 = clip.yMaxI();
  bool anyInside = false, anyOutside = false, anyPartial = false;

  // Pixels x0..x1 of row y, tested against the clip unless known inside.
  auto drawRun = [&](int y, int x0, int x1, ClipResult cls) {
    if (y < clipY0 || y > clipY1) return;
    x0 = std::max(x0, clipX0);
    x1 = std::min(x1, clipX1);
    if (x0 > x1) return;
    // A span known to be inside the clip skips the per-pixel test.
    if (cls == ClipResult::AllInside) {
      pipe.drawSpan(x0, x1, y);
    } else {
      drawClippedRuns(pipe, x0, x1, y);
    }
  };
  auto record = [&](ClipResult cls) {
    if (cls == ClipResult::AllInside) anyInside = true;
    if (cls == ClipResult::AllOutside) anyOutside = true;
    if (cls == ClipResult::Partial) anyPartial = true;
  };

  for (const EdgeSegment& seg : edges.segments()) {
    double sx0 = seg.x0, sy0 = seg.y0, sx1 = seg.x1, sy1 = seg.y1;
    int x0 = static_cast<int>(std::floor(sx0)), y0 = static_cast<int>(std::floor(sy0));
    int x1 = static_cast<int>(std::floor(sx1)), y1 = static_cast<int>(std::floor(sy1));
    // A segment within one pixel row becomes a single span, with its ends put in column order.
    if (y0 == y1) {
      if (x0 > x1) std::swap(x0, x1);
      const ClipResult cls = clip.classifySpan(x0, x1, y0);
      record(cls);
      if (cls != ClipResult::AllOutside) drawRun(y0, x0, x1, cls);
      continue;
    }
    // Endpoints are ordered by row so the loops below run downward from y0.
    if (y0 > y1) {
      std::swap(sx0, sx1);
      std::swap(sy0, sy1);
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    // The segment's pixel bounding box decides once whether it can be skipped or must be clipped
    // pixel by pixel.
    const ClipResult cls = clip.classifyRect(std::min(x0, x1), y0, std::max(x0, x1), y1);
    record(cls);
    if (cls == ClipResult::AllOutside) continue;
    const double dxdy = seg.dxdy;
    const double xLo = std::min(sx0, sx1), xHi = std::max(sx0, sx1);
    const int yStart = std::max(y0, clipY0), yEnd = std::min(y1, clipY1);
    // |dxdy| > 1 means the line crosses more than one column per row.
    if (std::fabs(dxdy) > 1) {
      // Shallow: a horizontal run per row. xAt(y) is the column where the
      // line enters row y.
      auto xAt = [&](int y) { return floorWithin(sx0 + (y - sy0) * dxdy, xLo, xHi); };
      for (int y = yStart; y <= yEnd; ++y) {
        int start, end;
        if (x1 > x0) {
          // Example: from (0.5, 0.5) to (5.5, 2.5) gives dxdy 2.5, xAt(1) = 1 and xAt(2) = 4, so
          // the runs are 0..0, 1..3 and 4..5.
          start = y == y0 ? x0 : xAt(y);
          if (y == y1) {
            end = std::max(x1, start);
          } else {
            // Each row stops one column before the next row's entry column, so runs of adjacent
            // rows do not overlap.
            end = xAt(y + 1) - 1;
            if (y == y0) end = std::max(end, x0);
          }
        } else {
          // The same walk mirrored for lines running right to left.
          end = y == y0 ? x0 : xAt(y);
          if (y == y1) {
            start = std::min(x1, end);
          } else {
            start = xAt(y + 1) + 1;
            if (y == y0) start = std::min(start, x0);
          }
        }
        if (start <= end) drawRun(y, start, end, cls);
      }
    } else {
      // Steep: one pixel per row.
      for (int y = yStart; y <= yEnd; ++y) {
        int x;
        if (y == y0) {
          x = x0;
        } else if (y == y1) {
          x = x1;
        } else {
          // Inner rows interpolate, while the end rows use the endpoints' own columns.
          x = floorWithin(sx0 + (y - sy0) * dxdy, xLo, xHi);
        }
        drawRun(y, x, x, cls);
      }
    }
  }
  // A mix of inside and outside segments also counts as Partial for the whole stroke.
  if (anyPartial || (anyInside && anyOutside)) {
    lastClipResult_ = ClipResult::Partial;
  } else if (anyInside) {
    lastClipResult_ = ClipResult::AllInside;
  } else {
    lastClipResult_ = ClipResult::AllOutside;
  }
  notePainted(pipe);
}
