// Glyph drawing of RasterEngine: fillChar and fillGlyphImage.
#include "raster/raster_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "raster/glyph_image.h"
#include "raster/scaled_font.h"
#include "util/checked_math.h"

RasterStatus RasterEngine::fillChar(double x, double y, int code, ScaledFont* font) {
  // A null font reports GlyphNotAvailable, but a point that transforms to a non-finite position
  // returns Ok with nothing drawn.
  if (!font) return RasterStatus::GlyphNotAvailable;
  double xt, yt;
  transformPoint(state_->transform, x, y, &xt, &yt);
  if (!std::isfinite(xt) || !std::isfinite(yt)) return RasterStatus::Ok;  // nowhere to draw
  const double xf = std::floor(xt), yf = std::floor(yt);
  const int x0 = saturatingTruncate(xf), y0 = saturatingTruncate(yf);
  // Quarter pixels 0..3 (the guard keeps rounding at the top end in range).
  const double xq = (xt - xf) * 4, yq = (yt - yf) * 4;
  // The fraction picks one of four quarter-pixel glyph variants. For example, xt = -3.25 gives xf
  // = -4 and xq = 3, so xFrac = 3 and x0 = -4.
  const int xFrac = (xq >= 0 && xq < 4) ? static_cast<int>(xq) : 0;
  const int yFrac = (yq >= 0 && yq < 4) ? static_cast<int>(yq) : 0;
  GlyphImage glyph;
  // The glyph is drawn at the integer pixel origin; its quarter-pixel offset has already been
  // chosen through xFrac and yFrac.
  if (!font->glyphImage(code, xFrac, yFrac, &glyph)) return RasterStatus::GlyphNotAvailable;
  return fillGlyphImage(x0, y0, glyph);
}

RasterStatus RasterEngine::fillGlyphImage(double x, double y, const GlyphImage& glyph) {
  double xt, yt;
  transformPoint(state_->transform, x, y, &xt, &yt);
  if (!std::isfinite(xt) || !std::isfinite(yt)) return RasterStatus::Ok;
  // This overload does no quarter-pixel selection: the glyph's origin is the device pixel that
  // contains the transformed point.
  return fillGlyphImage(saturatingTruncate(std::floor(xt)), saturatingTruncate(std::floor(yt)),
                        glyph);
}

RasterStatus RasterEngine::fillGlyphImage(int x0, int y0, const GlyphImage& glyph) {
  // An empty glyph, or one without data, draws nothing and still returns Ok.
  if (glyph.w <= 0 || glyph.h <= 0 || !glyph.data) return RasterStatus::Ok;
  // The glyph's pixel rectangle (64-bit: the origin may be anywhere).
  const int64_t gx0 = int64_t{x0} - glyph.x, gy0 = int64_t{y0} - glyph.y;
  // The glyph offsets are subtracted from the origin. For example, x0 = 100, glyph.x = 2 and w = 5
  // give columns 98..102.
  const int64_t gx1 = gx0 + glyph.w - 1, gy1 = gy0 + glyph.h - 1;
  ClipRegion& clip = state_->clip;
  // The part inside both the clip rectangle and the bitmap.
  const int64_t cx0 = std::max<int64_t>({gx0, clip.xMinI(), 0});
  const int64_t cy0 = std::max<int64_t>({gy0, clip.yMinI(), 0});
  const int64_t cx1 = std::min<int64_t>({gx1, clip.xMaxI(), bitmap_->width() - 1});
  const int64_t cy1 = std::min<int64_t>({gy1, clip.yMaxI(), bitmap_->height() - 1});
  if (cx0 > cx1 || cy0 > cy1) return RasterStatus::Ok;
  const int xa = static_cast<int>(cx0), xb = static_cast<int>(cx1);
  const int ya = static_cast<int>(cy0), yb = static_cast<int>(cy1);
  // If the rectangle cut any edge, the box is already Partial. Otherwise the clip classifies the
  // whole glyph box itself.
  const bool cut = cx0 != gx0 || cy0 != gy0 || cx1 != gx1 || cy1 != gy1;
  const ClipResult boxClass = cut ? ClipResult::Partial : clip.classifyRect(xa, ya, xb, yb);
  if (boxClass == ClipResult::AllOutside) return RasterStatus::Ok;
  // Clip paths need a per-pixel test; the rectangle cut alone does not.
  const bool testPixels = boxClass != ClipResult::AllInside && clip.pathCount() > 0;

  PixelPipe pipe = makePipe(state_->fillSource.get(), state_->fillAlpha, glyph.antialiased);
  const int rowBytes = glyph.rowBytes();
  const int skipX = static_cast<int>(cx0 - gx0);  // glyph columns left of xa
  std::vector<uint8_t> scratch;
  for (int y = ya; y <= yb; ++y) {
    // Indexing by y - gy0 skips glyph rows cut off above ya.
    const uint8_t* row = glyph.data + (y - gy0) * rowBytes;
    ClipResult rowClass = ClipResult::AllInside;
    if (testPixels) {
      rowClass = clip.classifySpan(xa, xb, y);
      if (rowClass == ClipResult::AllOutside) continue;
    }
    if (glyph.antialiased) {
      const uint8_t* shapes = row + skipX;
      if (rowClass == ClipResult::Partial) {
        // The copy leaves the glyph data untouched while coverage is zeroed for pixels that
        // insideRow marks as outside.
        scratch.assign(shapes, shapes + (xb - xa + 1));
        const uint8_t* inside = insideRow(xa, xb, y);
        for (int x = xa; x <= xb; ++x) {
          if (!inside[x - xa]) scratch[x - xa] = 0;
        }
        shapes = scratch.data();
      }
      pipe.drawShapeSpan(xa, xb, y, shapes);
    } else {
      // Runs of set bits become spans.
      int x = xa;
      while (x <= xb) {
        // i is the glyph column, read most significant bit first. For example, i = 10 tests byte 1
        // with mask 0x20.
        int i = x - static_cast<int>(gx0);
        while (x <= xb && !(row[i >> 3] & (0x80 >> (i & 7)))) ++x, ++i;
        const int start = x;
        while (x <= xb && (row[i >> 3] & (0x80 >> (i & 7)))) ++x, ++i;
        // An empty run means the row ran out of set bits, so x > xb and the loop ends.
        if (start >= x) continue;
        if (rowClass == ClipResult::AllInside) {
          pipe.drawSpan(start, x - 1, y);
        } else {
          // Partial rows go through drawClippedRuns, which handles the clip for that span.
          drawClippedRuns(pipe, start, x - 1, y);
        }
      }
    }
  }
  // notePainted is called once, after every row has gone through the pipe.
  notePainted(pipe);
  return RasterStatus::Ok;
}
