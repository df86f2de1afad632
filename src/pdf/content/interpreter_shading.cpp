// Shadings ("sh") and pattern fills and strokes: shadings are cut into
// flat pieces by ShadingPainter; tiling patterns run their content once per
// cell, within limits::kMaxPatternTiles cells per pattern fill (nested fills
// included) and limits::kMaxPatternNesting levels of patterns in patterns.
#include <algorithm>
#include <cmath>

#include "pdf/content/content_interpreter.h"
#include "pdf/content/device_color_space.h"
#include "pdf/content/pattern_color_space.h"
#include "pdf/content/pdf_pattern.h"
#include "pdf/content/shading.h"
#include "pdf/content/shading_painter.h"
#include "pdf/content/shading_pattern.h"
#include "pdf/content/tiling_pattern.h"
#include "pdf/object/pdf_dict.h"
#include "util/limits.h"

namespace {

// out = a x b: a applied first, then b.
void multiply(const double a[6], const double b[6], double out[6]) {
  // Matrices are [a b c d e f] with x' = a x + c y + e. The product goes into r first, so out may
  // be the same array as a or b. For example, a = (1,0,0,1,5,0) and b = (2,0,0,2,0,0) give
  // (2,0,0,2,10,0): translate by 5, then scale by 2.
  double r[6];
  r[0] = a[0] * b[0] + a[1] * b[2];
  r[1] = a[0] * b[1] + a[1] * b[3];
  r[2] = a[2] * b[0] + a[3] * b[2];
  r[3] = a[2] * b[1] + a[3] * b[3];
  r[4] = a[4] * b[0] + a[5] * b[2] + b[4];
  r[5] = a[4] * b[1] + a[5] * b[3] + b[5];
  std::copy(r, r + 6, out);
}

bool invert(const double m[6], double out[6]) {
  const double det = m[0] * m[3] - m[1] * m[2];
  // A singular or non-finite matrix has no inverse, and callers then paint nothing. For example,
  // (2,0,0,2,10,0) has det 4 and inverse (0.5,0,0,0.5,-5,0).
  if (det == 0 || !std::isfinite(det)) return false;
  const double d = 1 / det;
  out[0] = m[3] * d;
  out[1] = -m[1] * d;
  out[2] = -m[2] * d;
  out[3] = m[0] * d;
  out[4] = (m[2] * m[5] - m[3] * m[4]) * d;
  out[5] = (m[1] * m[4] - m[0] * m[5]) * d;
  return true;
}

// The closed rectangle (x0, y0) (x1, y0) (x1, y1) (x0, y1), mapped by m.
void addRectangle(GraphicsPath& path, const double box[4], const double m[6]) {
  // The corners are visited in the order (x0,y0), (x1,y0), (x1,y1), (x0,y1), so the path is one
  // closed quadrilateral even when m rotates or skews.
  const double px[4] = {box[0], box[2], box[2], box[0]}, py[4] = {box[1], box[1], box[3], box[3]};
  for (int32_t i = 0; i < 4; ++i) {
    const double x = m[0] * px[i] + m[2] * py[i] + m[4];
    const double y = m[1] * px[i] + m[3] * py[i] + m[5];
    if (i == 0) path.moveTo(x, y);
    else path.lineTo(x, y);
  }
  path.closeSubpath();
}

constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};

}  // namespace

std::shared_ptr<const Shading> ContentInterpreter::shadingFor(const char* name) {
  PdfObject raw;
  // Only shadings reached by reference are cached, keyed by that reference. A direct shading is
  // parsed on every call.
  PdfObject obj = lookupShading(name, &raw);
  if (obj.isNull()) return nullptr;
  if (!raw.isRef()) return parseShading(obj);
  const ObjectRef ref = raw.getRef();
  for (auto it = shadingCache_.begin(); it != shadingCache_.end(); ++it) {
    if (it->ref == ref) {
      // Moving a hit to the back keeps the vector in use order, so the front entry is the least
      // recently used one.
      std::rotate(it, it + 1, shadingCache_.end());
      return shadingCache_.back().shading;
    }
  }
  std::shared_ptr<const Shading> shading = parseShading(obj);
  if (!shading) return nullptr;  // a failed parse is not kept: it costs little
  // At limits::kCachedShadings entries, the front (least recently used) entry is evicted.
  if (shadingCache_.size() == limits::kCachedShadings) shadingCache_.erase(shadingCache_.begin());
  shadingCache_.push_back({ref, shading});
  return shading;
}

void ContentInterpreter::opShFill(PdfObject* args, int32_t) {
  // "sh" paints nothing inside hidden optional content.
  if (contentHidden()) return;
  std::shared_ptr<const Shading> shading = shadingFor(args[0].getName());
  if (!shading) return;
  // The path is set aside and put back after the restore, so "sh" does not disturb a path being
  // built.
  GraphicsPath savedPath = state_->path();
  const int32_t depth = saveDepth_;
  saveGraphicsState();
  state_->clearPath();
  // Here the shading's box is taken in the current user space (identity), unlike the pattern case,
  // which maps it by toUser.
  if (shading->hasBox()) {
    addRectangle(state_->path(), shading->box(), kIdentity);
    state_->intersectClipBoxWithPath();
    device_->clipToPath(state_.get());
    state_->clearPath();
  }
  // The fill space becomes the shading's own space, so the painter's colors are read in that
  // space.
  state_->setFillColorSpace(shading->colorSpace()->clone());
  device_->onFillColorSpaceChanged(state_.get());
  paintShading(*shading);
  restoreToDepth(depth);
  state_->setPath(std::move(savedPath));
}

void ContentInterpreter::paintShading(const Shading& shading) {
  // A shading is one object, but it is painted as many flat pieces whose
  // pixel edges overlap. With constant alpha, a blend mode or a soft mask
  // the overlaps would be applied twice (darker seams, a denser whole), so
  // the pieces are painted opaque into an isolated group over the clip box,
  // which is then composited once with the state's alpha, blend mode and
  // soft mask.
  GraphicsState* s = state_.get();
  // A group is needed only when overlapping pieces would show: fill opacity below 1, a non-normal
  // blend mode, or an active soft mask.
  const bool asGroup = s->fillOpacity() != 1 || s->blendMode() != 0 || device_->softMaskActive();
  double box[4];
  if (asGroup) {
    s->userClipBox(box);
    // The clip box is taken before the save. The save lets restoreGraphicsState bring back the
    // original opacity and blend mode, and compositeGroup then applies them once to the whole
    // group.
    saveGraphicsState();
    s = state_.get();
    if (s->blendMode() != 0) {
      s->setBlendMode(0);
      device_->onBlendModeChanged(s);
    }
    if (s->fillOpacity() != 1) {
      s->setFillOpacity(1);
      device_->onFillAlphaChanged(s);
    }
    // The group spans the clip box captured above. The pieces inside it are painted opaque and
    // with the normal blend mode.
    device_->beginGroup(s, box, nullptr, true, false, false);
  }
  // Vector smoothing is turned off while the pieces are painted, and turned back on only if it was
  // on before.
  const bool smoothing = device_->vectorSmoothingEnabled();
  if (smoothing) device_->setVectorSmoothing(false);
  ShadingPainter(state_.get(), device_).paint(shading);
  if (smoothing) device_->setVectorSmoothing(true);
  if (asGroup) {
    device_->endGroup(state_.get());
    restoreGraphicsState();
    device_->compositeGroup(state_.get(), box);
  }
}

void ContentInterpreter::restoreToDepth(int32_t depth) {
  while (saveDepth_ > depth) restoreGraphicsState();
  fontChanged_ = true;
}

void ContentInterpreter::fillWithPattern(bool evenOdd) {
  // Nothing is painted when the device skips non-text content or no pattern is set.
  if (!device_->wantsNonTextContent() || !state_->fillPattern()) return;
  // Held here: the content of a cell may replace or pop the state's pattern.
  const std::shared_ptr<const PdfPattern> pattern = state_->sharedFillPattern();
  paintPattern(*pattern, false, evenOdd);
}

void ContentInterpreter::strokeWithPattern() {
  if (!device_->wantsNonTextContent() || !state_->strokePattern()) return;
  const std::shared_ptr<const PdfPattern> pattern = state_->sharedStrokePattern();
  paintPattern(*pattern, true, false);
}

void ContentInterpreter::paintPattern(const PdfPattern& pattern, bool stroke, bool evenOdd) {
  // Nesting is capped by limits::kMaxPatternNesting. The tile budget is reset only for an
  // outermost pattern fill, so fills nested inside its cells draw from the same budget.
  if (patternDepth_ >= limits::kMaxPatternNesting) return;
  if (patternDepth_ == 0) patternTilesLeft_ = limits::kMaxPatternTiles;
  ++patternDepth_;
  // Type 1 is a tiling pattern; every other type is painted as a shading pattern.
  if (pattern.patternType() == 1) fillTilingPattern(static_cast<const TilingPattern&>(pattern), stroke, evenOdd);
  else fillShadingPattern(static_cast<const ShadingPattern&>(pattern), stroke, evenOdd);
  --patternDepth_;
}

void ContentInterpreter::clipToCurrentPath(bool stroke, bool evenOdd) {
  // A stroke clips to the stroke outline, and a fill clips to the path with its own fill rule.
  if (stroke) {
    state_->intersectClipBoxWithStroke();
    device_->clipToStrokeOutline(state_.get());
  } else {
    state_->intersectClipBoxWithPath();
    if (evenOdd) device_->clipToPathEvenOdd(state_.get());
    else device_->clipToPath(state_.get());
  }
}

void ContentInterpreter::fillTilingPattern(const TilingPattern& pattern, bool stroke, bool evenOdd) {
  // Pattern space to device (m1), to the current user space (toUser), and
  // device back to pattern space.
  double m1[6], ctmInverse[6], toUser[6], toPattern[6];
  // m1 maps pattern space to device space (the pattern matrix, then baseMatrix_). toPattern maps
  // device space back to pattern space, and toUser maps pattern space to the current user space.
  // For example, with an identity pattern matrix and baseMatrix_ equal to the CTM, toUser is the
  // identity.
  multiply(pattern.matrix(), baseMatrix_, m1);
  // If either matrix is singular, nothing is painted. This happens before any state is saved, so
  // nothing needs undoing.
  if (!invert(state_->ctm(), ctmInverse) || !invert(m1, toPattern)) return;
  multiply(m1, ctmInverse, toUser);

  GraphicsPath savedPath = state_->path();
  const int32_t depth = saveDepth_;
  saveGraphicsState();
  GraphicsState* s = state_.get();
  const ColorSpace* side = stroke ? s->strokeColorSpace() : s->fillColorSpace();
  const ColorSpace* under =
      side->kind() == ColorSpaceKind::Pattern ? static_cast<const PatternColorSpace*>(side)->underlying() : nullptr;
  // An uncolored pattern (paint type 2) used with an underlying space paints its cells in that
  // space, with the color given by "scn". The active side's color is copied to the other side, so
  // the cell's fills and strokes both use it. Otherwise both spaces are reset to gray.
  if (pattern.paintType() == 2 && under) {
    std::unique_ptr<ColorSpace> fillSpace = under->clone(), strokeSpace = under->clone();
    s->setFillColorSpace(std::move(fillSpace));
    s->setStrokeColorSpace(std::move(strokeSpace));
    // The cell paints in the color that came with the pattern.
    if (stroke) s->setFillColor(s->strokeColor());
    else s->setStrokeColor(s->fillColor());
  } else {
    s->setFillColorSpace(std::make_unique<GrayColorSpace>());
    s->setStrokeColorSpace(std::make_unique<GrayColorSpace>());
  }
  device_->onFillColorSpaceChanged(s);
  device_->onStrokeColorSpaceChanged(s);
  // The cell content starts without patterns, so this pattern is not reused inside its own cells
  // unless the content sets one.
  s->setFillPattern(nullptr);
  s->setStrokePattern(nullptr);
  device_->onFillColorChanged(s);
  device_->onStrokeColorChanged(s);
  if (!stroke) {
    s->setLineWidth(0);
    device_->onLineWidthChanged(s);
  }
  // The clip takes on the shape being filled or stroked. The path is then cleared so it cannot
  // leak into the cells.
  clipToCurrentPath(stroke, evenOdd);
  s->clearPath();

  // An empty clip box means no cell can show.
  if (s->clipXMin() <= s->clipXMax() && s->clipYMin() <= s->clipYMax()) {
    double pxMin = HUGE_VAL, pyMin = HUGE_VAL, pxMax = -HUGE_VAL, pyMax = -HUGE_VAL;
    // The four device-space corners of the clip box are mapped into pattern space, and their
    // bounds form the region the cells must cover.
    for (int32_t i = 0; i < 4; ++i) {
      const double x = (i & 1) ? s->clipXMax() : s->clipXMin();
      const double y = (i & 2) ? s->clipYMax() : s->clipYMin();
      const double px = toPattern[0] * x + toPattern[2] * y + toPattern[4];
      const double py = toPattern[1] * x + toPattern[3] * y + toPattern[5];
      pxMin = std::min(pxMin, px);
      pxMax = std::max(pxMax, px);
      pyMin = std::min(pyMin, py);
      pyMax = std::max(pyMax, py);
    }
    const double* b = pattern.box();
    // The box is normalized, so a reversed BBox still gives bx0 <= bx1.
    const double bx0 = std::min(b[0], b[2]), bx1 = std::max(b[0], b[2]);
    const double by0 = std::min(b[1], b[3]), by1 = std::max(b[1], b[3]);
    const double xs = std::fabs(pattern.xStep()), ys = std::fabs(pattern.yStep());
    // A zero step would put every cell in one place, endlessly.
    const double firstCol = std::ceil((pxMin - bx1) / xs), endCol = std::floor((pxMax - bx0) / xs) + 1;
    // Cell i covers [i*step+b0, i*step+b1] and is kept when it overlaps the region. For example,
    // with box 0..10, xs 10 and region 25..42: firstCol = ceil(15/10) = 2 and endCol =
    // floor(42/10)+1 = 5, so columns 2, 3 and 4 run.
    const double firstRow = std::ceil((pyMin - by1) / ys), endRow = std::floor((pyMax - by0) / ys) + 1;
    // The count is a double so that a huge range cannot overflow. Infinite or NaN results from
    // zero steps are rejected just below.
    const double cells = (endCol - firstCol) * (endRow - firstRow);
    if (xs > 0 && ys > 0 && endCol > firstCol && endRow > firstRow && std::isfinite(cells)) {
      // A device that tiles by itself gets the whole range in one call. That path does not take
      // from patternTilesLeft_.
      if (device_->handlesTiledPatterns() && cells <= limits::kMaxPatternTiles) {
        device_->fillTiledPattern(s, pattern.content(), pattern.paintType(), pattern.resources(), toUser,
                                  pattern.box(), static_cast<int32_t>(firstCol), static_cast<int32_t>(firstRow),
                                  static_cast<int32_t>(endCol), static_cast<int32_t>(endRow), xs, ys);
      } else if (cells > static_cast<double>(patternTilesLeft_)) {
        // Too many cells to run: an uncolored pattern still shows its color.
        if (pattern.paintType() == 2 && under) {
          // Over budget, no cell runs. An uncolored pattern then fills the clip box, which already
          // holds the shape, with its color.
          double box[4];
          s->userClipBox(box);
          addRectangle(s->path(), box, kIdentity);
          device_->fillPath(s);
          s->clearPath();
        }
      } else {
        // The budget is reduced before the cells run, so pattern fills nested inside them see only
        // what is left.
        patternTilesLeft_ -= static_cast<int64_t>(cells);
        const int32_t c0 = static_cast<int32_t>(firstCol), c1 = static_cast<int32_t>(endCol);
        const int32_t r0 = static_cast<int32_t>(firstRow), r1 = static_cast<int32_t>(endRow);
        // Each cell matrix keeps the linear part of toUser. The translation is toUser applied to
        // (col*xs, row*ys); for example, column 2 with xs 10 and an identity toUser gives e = 20.
        double cell[6] = {toUser[0], toUser[1], toUser[2], toUser[3], 0, 0};
        for (int32_t row = r0; row < r1; ++row) {
          for (int32_t col = c0; col < c1; ++col) {
            // The translation is recomputed from the cell indices on each pass rather than
            // accumulated.
            cell[4] = col * xs * toUser[0] + row * ys * toUser[2] + toUser[4];
            cell[5] = col * xs * toUser[1] + row * ys * toUser[3] + toUser[5];
            runPatternCell(pattern, cell);
          }
        }
      }
    }
  }
  restoreToDepth(depth);
  state_->setPath(std::move(savedPath));
}

void ContentInterpreter::runPatternCell(const TilingPattern& pattern, const double matrix[6]) {
  const PdfObject& resources = pattern.resources();
  // Non-dictionary resources are pushed as null, so the push is always matched by the popResources
  // below.
  pushResources(resources.isDict() ? resources.getDict() : nullptr);
  const int32_t depth = saveDepth_;
  saveGraphicsState();
  state_->clearPath();
  // The cell's transform is applied on top of the current one, then the clip is set to the pattern
  // box in that cell space.
  state_->concatTransform(matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
  device_->onTransformChanged(state_.get(), matrix);
  addRectangle(state_->path(), pattern.box(), kIdentity);
  state_->intersectClipBoxWithPath();
  device_->clipToPath(state_.get());
  state_->clearPath();
  double savedBase[6];
  std::copy(baseMatrix_, baseMatrix_ + 6, savedBase);
  // While the cell runs, baseMatrix_ is its CTM, so patterns used inside the cell are placed
  // relative to the cell. The outer value is put back afterwards.
  std::copy(state_->ctm(), state_->ctm() + 6, baseMatrix_);
  runContent(pattern.content(), false);
  std::copy(savedBase, savedBase + 6, baseMatrix_);
  restoreToDepth(depth);
  // Resources are popped only after the states are restored, the reverse of the setup order.
  popResources();
}

void ContentInterpreter::fillShadingPattern(const ShadingPattern& pattern, bool stroke, bool evenOdd) {
  const Shading& shading = *pattern.shading();
  double m1[6], ctmInverse[6], toUser[6];
  multiply(pattern.matrix(), baseMatrix_, m1);
  // Only the CTM has to be inverted here; the shading is painted through toUser and never needs
  // the reverse mapping.
  if (!invert(state_->ctm(), ctmInverse)) return;
  multiply(m1, ctmInverse, toUser);

  GraphicsPath savedPath = state_->path();
  const int32_t depth = saveDepth_;
  saveGraphicsState();
  GraphicsState* s = state_.get();
  if (shading.hasBox()) {
    // The box is in the pattern's space.
    GraphicsPath pathCopy = s->path();
    // The current path is held in pathCopy while the box rectangle is built in its place. It is
    // then put back for clipToCurrentPath.
    s->clearPath();
    addRectangle(s->path(), shading.box(), toUser);
    s->intersectClipBoxWithPath();
    device_->clipToPath(s);
    s->setPath(std::move(pathCopy));
  }
  // The clip now holds the shape being filled or stroked, inside the shading's box if it has one.
  clipToCurrentPath(stroke, evenOdd);
  s->setFillColorSpace(shading.colorSpace()->clone());
  device_->onFillColorSpaceChanged(s);
  // A background is painted first over the whole shape, in the shading's space, and the shading is
  // painted on top of it.
  if (shading.hasBackground()) {
    s->setFillColor(shading.background());
    device_->onFillColorChanged(s);
    if (stroke) {
      // The clip already holds the stroke outline.
      double box[4];
      // The rectangle is the user-space clip box, which for a stroke is bounded by the outline
      // clip already set.
      s->userClipBox(box);
      s->clearPath();
      addRectangle(s->path(), box, kIdentity);
      device_->fillPath(s);
    } else if (evenOdd) {
      device_->fillPathEvenOdd(s);
    } else {
      device_->fillPath(s);
    }
  }
  // The path is cleared and the transform moved into pattern space, so paintShading works in the
  // pattern's coordinates.
  s->clearPath();
  s->concatTransform(toUser[0], toUser[1], toUser[2], toUser[3], toUser[4], toUser[5]);
  device_->onTransformChanged(s, toUser);
  paintShading(shading);
  restoreToDepth(depth);
  state_->setPath(std::move(savedPath));
}
