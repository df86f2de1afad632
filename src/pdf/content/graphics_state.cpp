/*
 * Holds one level of the graphics state and links to the level saved beneath it. pushCopy and
 * popRestore build and unwind that chain, carrying the current path and text points across. The
 * CTM starts as the page-to-device transform, and every later change goes through clampTransform.
 * The clip is kept only as a device-space box that can shrink but never grow.
 */
#include "pdf/content/graphics_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/content/device_color_space.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_object.h"

namespace {

// Transform entries are clamped to plus or minus this value, so extreme matrices cannot produce
// infinities.
constexpr double kTransformLimit = 1e10;

struct BlendModeName {
  const char* name;
  int32_t mode;
};
// Normal and Compatible both map to mode 0.
constexpr BlendModeName kBlendModes[] = {
    {"Normal", 0},      {"Compatible", 0}, {"Multiply", 1},    {"Screen", 2},      {"Overlay", 3},
    {"Darken", 4},      {"Lighten", 5},    {"ColorDodge", 6},  {"ColorBurn", 7},   {"HardLight", 8},
    {"SoftLight", 9},   {"Difference", 10}, {"Exclusion", 11}, {"Hue", 12},        {"Saturation", 13},
    {"Color", 14},      {"Luminosity", 15},
};

bool lookupBlendMode(const char* name, int32_t* mode) {
  for (const auto& b : kBlendModes) {
    if (std::strcmp(b.name, name) == 0) {
      *mode = b.mode;
      return true;
    }
  }
  return false;
}

}  // namespace

// Both fill and stroke color spaces start as DeviceGray.
GraphicsState::GraphicsState(double hResolution, double vResolution, const BoxRect& pageBox,
                             int32_t rotation, bool flipsY)
    : hResolution_(hResolution),
      vResolution_(vResolution),
      pageBox_(pageBox),
      rotation_(rotation),
      fillColorSpace_(std::make_unique<GrayColorSpace>()),
      strokeColorSpace_(std::make_unique<GrayColorSpace>()) {
  // Points become pixels. Example: 144 dpi gives kx = 2.
  double kx = hResolution / 72.0;
  double ky = vResolution / 72.0;
  double x1 = pageBox.x1, y1 = pageBox.y1, x2 = pageBox.x2, y2 = pageBox.y2;
  bool u = flipsY;
  if (rotation == 90) {
    // Rotation 90: x takes the page's y axis.
    double m[6] = {0, u ? ky : -ky, kx, 0, -kx * y1, ky * (u ? -x1 : x2)};
    std::memcpy(ctm_, m, sizeof m);
    pageWidth_ = kx * (y2 - y1);
    pageHeight_ = ky * (x2 - x1);
  } else if (rotation == 180) {
    double m[6] = {-kx, 0, 0, u ? ky : -ky, kx * x2, ky * (u ? -y1 : y2)};
    std::memcpy(ctm_, m, sizeof m);
    pageWidth_ = kx * (x2 - x1);
    pageHeight_ = ky * (y2 - y1);
  } else if (rotation == 270) {
    double m[6] = {0, u ? -ky : ky, -kx, 0, kx * y2, ky * (u ? x2 : -x1)};
    std::memcpy(ctm_, m, sizeof m);
    pageWidth_ = kx * (y2 - y1);
    pageHeight_ = ky * (x2 - x1);
  } else {
    // Any rotation other than 90, 180 or 270 is treated as 0. Example: box (0,0,612,792) at 72 dpi
    // with flipsY gives {1,0,0,-1,0,792}, so page point (0,792) maps to device (0,0) at the top.
    double m[6] = {kx, 0, 0, u ? -ky : ky, -kx * x1, ky * (u ? y2 : -y1)};
    std::memcpy(ctm_, m, sizeof m);
    pageWidth_ = kx * (x2 - x1);
    pageHeight_ = ky * (y2 - y1);
  }
  // The initial clip is the whole rotated page in device space, from (0,0) to (pageWidth_,
  // pageHeight_).
  clipXMax_ = pageWidth_;
  clipYMax_ = pageHeight_;
}

GraphicsState::~GraphicsState() {
  // Unlink the save chain iteratively so a deep stack cannot exhaust the
  // C++ stack through nested destructors.
  std::unique_ptr<GraphicsState> next = std::move(saved_);
  while (next) next = std::move(next->saved_);
}

// Copies every field; color spaces, patterns and transfer functions are
// shared. The path is left empty: the
// caller decides where it goes.
GraphicsState::GraphicsState(const GraphicsState& o, bool)
    : hResolution_(o.hResolution_),
      vResolution_(o.vResolution_),
      pageBox_(o.pageBox_),
      pageWidth_(o.pageWidth_),
      pageHeight_(o.pageHeight_),
      rotation_(o.rotation_),
      fillColorSpace_(o.fillColorSpace_),
      strokeColorSpace_(o.strokeColorSpace_),
      fillColor_(o.fillColor_),
      strokeColor_(o.strokeColor_),
      fillPattern_(o.fillPattern_),
      strokePattern_(o.strokePattern_),
      blendMode_(o.blendMode_),
      fillOpacity_(o.fillOpacity_),
      strokeOpacity_(o.strokeOpacity_),
      fillOverprint_(o.fillOverprint_),
      strokeOverprint_(o.strokeOverprint_),
      lineWidth_(o.lineWidth_),
      dash_(o.dash_),
      dashPhase_(o.dashPhase_),
      flatness_(o.flatness_),
      lineJoin_(o.lineJoin_),
      lineCap_(o.lineCap_),
      miterLimit_(o.miterLimit_),
      strokeAdjust_(o.strokeAdjust_),
      font_(o.font_),
      fontSize_(o.fontSize_),
      charSpacing_(o.charSpacing_),
      wordSpacing_(o.wordSpacing_),
      horizontalScaling_(o.horizontalScaling_),
      leading_(o.leading_),
      textRise_(o.textRise_),
      renderMode_(o.renderMode_),
      curX_(o.curX_),
      curY_(o.curY_),
      lineX_(o.lineX_),
      lineY_(o.lineY_),
      clipXMin_(o.clipXMin_),
      clipYMin_(o.clipYMin_),
      clipXMax_(o.clipXMax_),
      clipYMax_(o.clipYMax_) {
  // Both matrices are copied in full, so the new level can change them without touching the saved
  // level.
  std::memcpy(ctm_, o.ctm_, sizeof ctm_);
  std::memcpy(textMatrix_, o.textMatrix_, sizeof textMatrix_);
  for (int i = 0; i < 4; ++i) transfer_[i] = o.transfer_[i];
}

// The current path is not saved with the state. It moves to the new top level, and the saved level
// keeps none.
std::unique_ptr<GraphicsState> GraphicsState::pushCopy(std::unique_ptr<GraphicsState> state) {
  std::unique_ptr<GraphicsState> copy(new GraphicsState(*state, true));
  copy->path_ = std::move(state->path_);
  copy->saved_ = std::move(state);
  return copy;
}

std::unique_ptr<GraphicsState> GraphicsState::popRestore(std::unique_ptr<GraphicsState> state) {
  // A restore with nothing saved keeps the current state unchanged.
  if (!state->saved_) return state;
  std::unique_ptr<GraphicsState> saved = std::move(state->saved_);
  // Restoring keeps the path and the text points of the level being discarded, so a path built
  // before the restore stays current.
  saved->path_ = std::move(state->path_);
  saved->curX_ = state->curX_;
  saved->curY_ = state->curY_;
  saved->lineX_ = state->lineX_;
  saved->lineY_ = state->lineY_;
  return saved;
}

// With an array, the first known name wins. An array of only unknown names falls back to Normal
// (0) and succeeds. A non-name element fails the whole parse.
bool GraphicsState::parseBlendMode(const PdfObject& object, int32_t* mode) {
  if (object.isName()) return lookupBlendMode(object.getName(), mode);
  if (!object.isArray()) return false;
  const PdfArray& array = *object.getArray();
  for (int32_t i = 0; i < array.size(); ++i) {
    PdfObject element = array.at(i);
    if (!element.isName()) return false;
    if (lookupBlendMode(element.getName(), mode)) return true;
  }
  *mode = 0;
  return true;
}

void GraphicsState::clampTransform() {
  for (double& v : ctm_) {
    if (v > kTransformLimit) v = kTransformLimit;
    else if (!(v >= -kTransformLimit)) v = -kTransformLimit;
  }
}

// Computes the new matrix times the old CTM, so the new matrix applies first. Example: a CTM
// scaled by 2 with a concatenated translation of (10,0) gives e = 20.
void GraphicsState::concatTransform(double a, double b, double c, double d, double e, double f) {
  const double* m = ctm_;
  double r[6] = {a * m[0] + b * m[2],        a * m[1] + b * m[3],        c * m[0] + d * m[2],
                 c * m[1] + d * m[3],        e * m[0] + f * m[2] + m[4], e * m[1] + f * m[3] + m[5]};
  std::memcpy(ctm_, r, sizeof r);
  clampTransform();
}

void GraphicsState::setTransform(double a, double b, double c, double d, double e, double f) {
  double r[6] = {a, b, c, d, e, f};
  std::memcpy(ctm_, r, sizeof r);
  clampTransform();
}

// Moves the device-space clip box with the translation, so the clip stays on the same content.
void GraphicsState::shiftTransform(double tx, double ty) {
  ctm_[4] += tx;
  ctm_[5] += ty;
  clipXMin_ += tx;
  clipYMin_ += ty;
  clipXMax_ += tx;
  clipYMax_ += ty;
}

void GraphicsState::setTransferFunctions(std::unique_ptr<PdfFunction> funcs[4]) {
  // Takes ownership from the caller's array, leaving those slots null.
  for (int i = 0; i < 4; ++i) transfer_[i] = std::move(funcs[i]);
}

void GraphicsState::setTextMatrix(double a, double b, double c, double d, double e, double f) {
  double r[6] = {a, b, c, d, e, f};
  std::memcpy(textMatrix_, r, sizeof r);
}

// Measures the text-space vertical unit vector, scaled by the font size, in device space. Example:
// identity text matrix, size 12 and a CTM scaled by 2 give 24.
double GraphicsState::transformedFontSize() const {
  double x1 = textMatrix_[2] * fontSize_;
  double y1 = textMatrix_[3] * fontSize_;
  double x2 = ctm_[0] * x1 + ctm_[2] * y1;
  double y2 = ctm_[1] * x1 + ctm_[3] * y1;
  return std::sqrt(x2 * x2 + y2 * y2);
}

// Gives the linear part of text matrix times CTM, scaled by font size. Translation, horizontal
// scaling and rise are not included.
void GraphicsState::fontTransform(double m[4]) const {
  const double* t = textMatrix_;
  m[0] = (t[0] * ctm_[0] + t[1] * ctm_[2]) * fontSize_;
  m[1] = (t[0] * ctm_[1] + t[1] * ctm_[3]) * fontSize_;
  m[2] = (t[2] * ctm_[0] + t[3] * ctm_[2]) * fontSize_;
  m[3] = (t[2] * ctm_[1] + t[3] * ctm_[3]) * fontSize_;
}

// The offset is in text space and goes through the linear part of the text matrix only.
void GraphicsState::advanceTextPoint(double tx, double ty) {
  curX_ += tx * textMatrix_[0] + ty * textMatrix_[2];
  curY_ += tx * textMatrix_[1] + ty * textMatrix_[3];
}

void GraphicsState::pathBoundingBox(double* xMin, double* yMin, double* xMax, double* yMax) const {
  if (!path_.hasSubpaths()) {
    // An empty path gives a zero-size box at the device position of the user-space origin.
    transform(0, 0, xMin, yMin);
    *xMax = *xMin;
    *yMax = *yMin;
    return;
  }
  bool first = true;
  for (int32_t i = 0; i < path_.subpathCount(); ++i) {
    const Subpath& sp = path_.subpath(i);
    // Curve control points are included, so the box can be larger than the curve itself.
    for (int32_t j = 0; j < sp.pointCount(); ++j) {
      double x, y;
      transform(sp.x(j), sp.y(j), &x, &y);
      if (first) {
        *xMin = *xMax = x;
        *yMin = *yMax = y;
        first = false;
      } else {
        *xMin = std::min(*xMin, x);
        *xMax = std::max(*xMax, x);
        *yMin = std::min(*yMin, y);
        *yMax = std::max(*yMax, y);
      }
    }
  }
}

// Each edge only ever moves inward. Disjoint boxes leave min greater than max, which callers must
// treat as empty.
void GraphicsState::intersectClipBox(double xMin, double yMin, double xMax, double yMax) {
  if (xMin > clipXMin_) clipXMin_ = xMin;
  if (yMin > clipYMin_) clipYMin_ = yMin;
  if (xMax < clipXMax_) clipXMax_ = xMax;
  if (yMax < clipYMax_) clipYMax_ = yMax;
}

void GraphicsState::intersectClipBoxWithPath() {
  double xMin, yMin, xMax, yMax;
  pathBoundingBox(&xMin, &yMin, &xMax, &yMax);
  intersectClipBox(xMin, yMin, xMax, yMax);
}

void GraphicsState::intersectClipBoxWithStroke() {
  double xMin, yMin, xMax, yMax;
  pathBoundingBox(&xMin, &yMin, &xMax, &yMax);
  // Half the line width, grown by the largest CTM scale on each axis. Example: width 2 with a CTM
  // scaled by 3 gives wx = 3.
  double wx = 0.5 * lineWidth_ * std::max(std::fabs(ctm_[0]), std::fabs(ctm_[2]));
  double wy = 0.5 * lineWidth_ * std::max(std::fabs(ctm_[1]), std::fabs(ctm_[3]));
  intersectClipBox(xMin - wx, yMin - wy, xMax + wx, yMax + wy);
}

// Maps the four corners of the device clip box back through the inverse CTM and returns their
// bounding box, as xMin, yMin, xMax, yMax.
void GraphicsState::userClipBox(double box[4]) const {
  const double* m = ctm_;
  double det = m[0] * m[3] - m[1] * m[2];
  double inv[6];
  if (det == 0) {
    // A singular CTM has no inverse; everything maps to the origin.
    box[0] = box[1] = box[2] = box[3] = 0;
    return;
  }
  det = 1 / det;
  inv[0] = m[3] * det;
  inv[1] = -m[1] * det;
  inv[2] = -m[2] * det;
  inv[3] = m[0] * det;
  // This is the translation of the inverse, -(e, f) times the inverted linear part.
  inv[4] = (m[2] * m[5] - m[3] * m[4]) * det;
  inv[5] = (m[1] * m[4] - m[0] * m[5]) * det;
  double xs[4] = {clipXMin_, clipXMax_, clipXMin_, clipXMax_};
  double ys[4] = {clipYMin_, clipYMin_, clipYMax_, clipYMax_};
  for (int i = 0; i < 4; ++i) {
    double x = inv[0] * xs[i] + inv[2] * ys[i] + inv[4];
    double y = inv[1] * xs[i] + inv[3] * ys[i] + inv[5];
    if (i == 0) {
      box[0] = box[2] = x;
      box[1] = box[3] = y;
    } else {
      box[0] = std::min(box[0], x);
      box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x);
      box[3] = std::max(box[3], y);
    }
  }
}
