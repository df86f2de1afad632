/*
 * Turns flattened user-space paths into dashes and stroke outlines, with forEachSubpath splitting
 * both by end flags. dashPath checks the pattern, estimates how many pieces it would make, reduces
 * the phase to a starting entry, then walks each subpath's segments and cuts them into the "on"
 * runs. strokeOutline emits, per segment, a closed quadrilateral with caps at open ends, then a
 * separate join piece at the segment's end. The pieces overlap, so only their nonzero fill is the
 * stroke. With strokeAdjust it also records hints that tie neighbouring pieces together.
 */
#include "raster/raster_stroker.h"

#include <algorithm>
#include <cmath>

#include "util/limits.h"

namespace {

// Circle constant for one cubic quarter arc.
constexpr double kArc = 0.55228475;

struct Dir {
  double dx, dy;
};

Dir unitDirection(const PathPoint& a, const PathPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  // A zero-length segment still gets a unit direction, so its offsets stay finite.
  if (len == 0) return {0, 1};
  return {dx / len, dy / len};
}

// First and last point index of every subpath.
template <typename F>
void forEachSubpath(const RasterPath& path, F&& f) {
  const int n = path.length();
  int i = 0;
  while (i < n) {
    int start = i;
    int end = i;
    while (end < n - 1 && !(path.flags(end) & kPathSubpathEnd)) ++end;
    f(start, end);
    i = end + 1;
  }
}

}  // namespace

bool dashPath(const RasterPath& flat, const std::vector<double>& dashIn, double phase,
              RasterPath* out) {
  const int count = static_cast<int>(dashIn.size());
  if (count == 0) return false;
  std::vector<double> dash(dashIn);
  double total = 0;
  for (double& d : dash) {
    // Negative and NaN entries become 0.
    if (!(d > 0)) d = 0;
    total += d;
  }
  if (!(total > 0) || !std::isfinite(total)) return false;

  // Estimate the number of pieces before cutting anything.
  double pieces = 0;
  forEachSubpath(flat, [&](int s, int e) {
    double len = 0;
    for (int k = s; k < e; ++k) {
      const PathPoint& a = flat.point(k);
      const PathPoint& b = flat.point(k + 1);
      len += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    }
    // Each full cycle of the pattern yields count pieces, plus one spare cycle: length 10, total 4
    // and two entries give (3 + 1) * 2 = 8.
    pieces += (std::ceil(len / total) + 1) * count;
  });
  // Written as a negated comparison so that a NaN or infinite estimate also falls back to a solid
  // stroke.
  if (!(pieces <= static_cast<double>(limits::kMaxDashPieces))) return false;

  if (!std::isfinite(phase)) phase = 0;
  // Brings the phase into [0, total): with total 6, a phase of -2 becomes -2 - (-1) * 6 = 4.
  phase -= std::floor(phase / total) * total;
  int startIndex = 0;
  bool startOn = true;
  // Skips whole entries the phase covers: with pattern [3, 3] and phase 4, entry 0 is skipped,
  // leaving phase 1 in an "off" entry 1.
  while (phase >= dash[startIndex]) {
    phase -= dash[startIndex];
    startOn = !startOn;
    if (++startIndex == count) {  // only through rounding: start afresh
      startIndex = 0;
      startOn = true;
      phase = 0;
      break;
    }
  }

  RasterPath result;
  forEachSubpath(flat, [&](int s, int e) {
    int index = startIndex;
    bool on = startOn;
    // Each subpath restarts the pattern at the same starting position.
    double remaining = dash[index] - phase;
    bool newSubpath = true;
    for (int k = s; k < e; ++k) {
      double x0 = flat.point(k).x, y0 = flat.point(k).y;
      const double x1 = flat.point(k + 1).x, y1 = flat.point(k + 1).y;
      double len = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
      while (len > 0) {
        // The segment ends inside the current entry.
        if (len <= remaining) {
          if (on) {
            if (newSubpath) {
              result.beginSubpath(x0, y0);
              newSubpath = false;
            }
            result.appendLine(x1, y1);
          }
          remaining -= len;
          len = 0;
          // An entry with length left carries over into the next segment; one used up exactly
          // falls through to advance.
          if (remaining > 0) break;
        } else {
          // Cuts the segment at the fraction of it that the entry still covers; a 0 entry gives t
          // = 0, a zero-length dash when "on".
          const double t = remaining / len;
          const double xm = x0 + t * (x1 - x0), ym = y0 + t * (y1 - y0);
          if (on) {
            if (newSubpath) {
              result.beginSubpath(x0, y0);
              newSubpath = false;
            }
            result.appendLine(xm, ym);
          }
          x0 = xm;
          y0 = ym;
          len -= remaining;
        }
        // Advance to the next dash entry.
        if (++index == count) index = 0;
        on = !on;
        remaining = dash[index];
        // Each dash gets its own subpath, so separate dashes are never joined.
        newSubpath = true;
      }
    }
  });
  *out = std::move(result);
  return true;
}

RasterPath strokeOutline(const RasterPath& flat, const StrokeStyle& style) {
  RasterPath out;
  // About 6 points per segment piece and 5 (13 when round) per join.
  out.reserve(flat.length() * (style.join == LineJoin::Round ? 19 : 11));
  const double w = style.width;
  const bool round = style.join == LineJoin::Round;
  forEachSubpath(flat, [&](int s, int e) {
    const bool closed = (flat.flags(s) & kPathClosed) != 0;
    // Stroke hints. The hint of a segment's two long sides covers the
    // previous segment's piece, both joins and the next segment's piece: the
    // neighbours' pieces end on this segment's centre line, and a join's
    // centre point snaps to the hinted middle, so both must move together
    // or a sliver between them stays unpainted. A segment's hint therefore
    // waits until the next piece is written. A closed subpath's first and
    // last segments also cover each other's pieces and the closing join.
    int firstRight = -1, firstLeft = -1, firstStart = -1, firstEnd = -1;
    int prevSegStart = -1;
    int pendingRight = -1, pendingLeft = -1, pendingFrom = -1;
    for (int i = s; i < e; ++i) {
      const PathPoint& p0 = flat.point(i);
      const PathPoint& p1 = flat.point(i + 1);
      const double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
      const Dir d = unitDirection(p0, p1);
      // The last segment takes the subpath's first direction as its next one, which the closing
      // join of a closed subpath needs.
      const Dir dn = (i + 1 == e) ? (s + 1 <= e ? unitDirection(flat.point(s), flat.point(s + 1))
                                                : Dir{0, 1})
                                  : unitDirection(p1, flat.point(i + 2));
      // Half the width along the direction; (-wdy, wdx) is the left offset. For d = (1, 0) and w =
      // 2 the sides lie at y0 + 1 and y0 - 1.
      const double wdx = w * d.dx / 2, wdy = w * d.dy / 2;
      const double wdxN = w * dn.dx / 2, wdyN = w * dn.dy / 2;
      const bool startCap = i == s && !closed;
      const bool endCap = i + 1 == e && !closed;

      const int segStart = out.length();
      out.beginSubpath(x0 - wdy, y0 + wdx);
      int startCapEdge = -1;
      if (startCap && style.cap == LineCap::Round) {
        out.appendCurve(x0 - wdy - kArc * wdx, y0 + wdx - kArc * wdy, x0 - wdx - kArc * wdy,
                        y0 - wdy + kArc * wdx, x0 - wdx, y0 - wdy);
        out.appendCurve(x0 - wdx + kArc * wdy, y0 - wdy - kArc * wdx, x0 + wdy - kArc * wdx,
                        y0 - wdx - kArc * wdy, x0 + wdy, y0 - wdx);
      } else if (startCap && style.cap == LineCap::Projecting) {
        out.appendLine(x0 - wdy - wdx, y0 + wdx - wdy);
        out.appendLine(x0 + wdy - wdx, y0 - wdx - wdy);
        out.appendLine(x0 + wdy, y0 - wdx);
        // Points segStart+1 to segStart+2 form the cap's far edge.
        startCapEdge = segStart + 1;
      } else {
        out.appendLine(x0 + wdy, y0 - wdx);
        if (startCap) startCapEdge = segStart;
      }
      // right starts the side from x0 + wdy to x1 + wdy.
      const int right = out.length() - 1;
      out.appendLine(x1 + wdy, y1 - wdx);
      int endCapEdge = -1;
      if (endCap && style.cap == LineCap::Round) {
        out.appendCurve(x1 + wdy + kArc * wdx, y1 - wdx + kArc * wdy, x1 + wdx + kArc * wdy,
                        y1 + wdy - kArc * wdx, x1 + wdx, y1 + wdy);
        out.appendCurve(x1 + wdx - kArc * wdy, y1 + wdy + kArc * wdx, x1 - wdy + kArc * wdx,
                        y1 + wdx + kArc * wdy, x1 - wdy, y1 + wdx);
      } else if (endCap && style.cap == LineCap::Projecting) {
        out.appendLine(x1 + wdy + wdx, y1 - wdx + wdy);
        out.appendLine(x1 - wdy + wdx, y1 + wdx + wdy);
        out.appendLine(x1 - wdy, y1 + wdx);
        // Points right+2 to right+3 form the end cap's far edge.
        endCapEdge = right + 2;
      } else {
        out.appendLine(x1 - wdy, y1 + wdx);
        if (endCap) endCapEdge = right + 1;
      }
      // left starts the side that closeSubpath draws back to the first point.
      const int left = out.length() - 1;
      out.closeSubpath();
      const int segEnd = out.length() - 1;

      // Join at the segment's end point.
      if (!endCap) {
        if (round) {
          // A round join is a full circle of radius w/2 around the vertex, drawn as four cubics.
          const double r = w / 2, k = 0.276142375 * w;
          out.beginSubpath(x1 + r, y1);
          out.appendCurve(x1 + r, y1 + k, x1 + k, y1 + r, x1, y1 + r);
          out.appendCurve(x1 - k, y1 + r, x1 - r, y1 + k, x1 - r, y1);
          out.appendCurve(x1 - r, y1 - k, x1 - k, y1 - r, x1, y1 - r);
          out.appendCurve(x1 + k, y1 - r, x1 + r, y1 - k, x1 + r, y1);
          out.closeSubpath();
        } else {
          // dot is the cosine of the angle at the vertex and m2 the squared miter ratio: a right
          // angle gives dot 0, m2 2 and m 1, so the tip lands on the square corner.
          const double dot = -(d.dx * dn.dx + d.dy * dn.dy);
          double m2, m;
          // A near fold-back makes m2 exceed the limit, so no tip is drawn and the join is a
          // bevel.
          if (dot > 0.99999) {
            m2 = (style.miterLimit + 1) * (style.miterLimit + 1);
            m = 0;
          } else {
            m2 = 2 / (1 - dot);
            if (m2 < 1) m2 = 1;
            m = std::sqrt(m2 - 1);
          }
          const bool tip = style.join == LineJoin::Miter && std::sqrt(m2) <= style.miterLimit;
          const double cross = d.dx * dn.dy - d.dy * dn.dx;
          out.beginSubpath(x1, y1);
          // The sign of cross picks the outer side of the turn: d = (1, 0) turning to (0, 1) gives
          // cross 1, so the piece lies on the y1 - w/2 side.
          if (cross >= 0) {
            out.appendLine(x1 + wdy, y1 - wdx);
            if (tip) out.appendLine(x1 + wdy + wdx * m, y1 - wdx + wdy * m);
            out.appendLine(x1 + wdyN, y1 - wdxN);
          } else {
            out.appendLine(x1 - wdy, y1 + wdx);
            if (tip) out.appendLine(x1 - wdy + wdx * m, y1 + wdx + wdy * m);
            out.appendLine(x1 - wdyN, y1 + wdxN);
          }
          out.closeSubpath();
        }
      }
      const int joinEnd = out.length() - 1;

      if (style.strokeAdjust) {
        // The previous segment's hint is written only now, so it reaches through this segment's
        // piece up to segEnd.
        if (pendingRight >= 0) out.addStrokeHint(pendingRight, pendingLeft, pendingFrom, segEnd);
        pendingRight = right;
        pendingLeft = left;
        pendingFrom = prevSegStart >= 0 ? prevSegStart : segStart;
        // Cap edges snap to whole pixels.
        if (startCapEdge >= 0) out.addStrokeHint(startCapEdge, startCapEdge, segStart, right);
        if (endCapEdge >= 0) out.addStrokeHint(endCapEdge, endCapEdge, right + 1, left);
        if (i == s) {
          firstRight = right;
          firstLeft = left;
          firstStart = segStart;
          firstEnd = segEnd;
        }
        if (i + 1 == e) {
          // The last segment has no next piece; its hint reaches to the end of its own join.
          out.addStrokeHint(right, left, pendingFrom, std::max(segEnd, joinEnd));
          if (closed && i != s) {
            // On a closed subpath, the first and last segments' hints also cover each other's
            // pieces and the closing join.
            out.addStrokeHint(firstRight, firstLeft, segStart, std::max(segEnd, joinEnd));
            out.addStrokeHint(right, left, firstStart, firstEnd);
          }
        }
      }
      prevSegStart = segStart;
    }
  });
  return out;
}
