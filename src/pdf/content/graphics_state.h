// GraphicsState: the graphics state of the content interpreter (ISO 32000-1,
// 8.4), with the save stack as a chain of states.
//
// The interpreter owns the current state; each state owns the state saved
// below it, its dash array and path. Color spaces, patterns and transfer
// functions never change once built, so "q" shares them with the saved
// state by reference count instead of copying them (a transfer function can
// hold millions of samples, and content may save thousands of times). The font is only borrowed: it belongs to a resource font dictionary
// that outlives every state pointing to it. Devices read the state; only the
// interpreter changes it.
//
// "q" and "Q" do not save or restore the path, the current point or the
// text line start: pushCopy moves the path to the new state and popRestore
// hands it back, so a path begun before "q" can still be painted after "Q".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/content/color_space.h"
#include "pdf/content/color_value.h"
#include "pdf/content/graphics_path.h"
#include "pdf/content/pdf_function.h"
#include "pdf/content/pdf_pattern.h"

class PdfFont;
class PdfObject;

// Blend modes by number: 0 normal (and "Compatible"), 1 Multiply, 2 Screen,
// 3 Overlay, 4 Darken, 5 Lighten, 6 ColorDodge, 7 ColorBurn, 8 HardLight,
// 9 SoftLight, 10 Difference, 11 Exclusion, 12 Hue, 13 Saturation,
// 14 Color, 15 Luminosity.
// (Named apart from the rasterizer's kBlendModeCount so both headers can meet in one file.)
constexpr int32_t kPdfBlendModeCount = 16;

// An axis-aligned rectangle: x1 <= x2 and y1 <= y2 unless it is empty.
struct BoxRect {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

class GraphicsState {
public:
  // The page transform maps the page box to device pixels at the given
  // resolutions (dots per inch), rotated clockwise by rotation (0, 90, 180,
  // 270; other values count as 0); flipsY when device y grows downwards.
  GraphicsState(double hResolution, double vResolution, const BoxRect& pageBox, int32_t rotation,
                bool flipsY);
  ~GraphicsState();
  GraphicsState(const GraphicsState&) = delete;
  GraphicsState& operator=(const GraphicsState&) = delete;

  // Saves: a copy of state (sharing its color spaces, patterns and transfer
  // functions) that links to it and takes its path.
  static std::unique_ptr<GraphicsState> pushCopy(std::unique_ptr<GraphicsState> state);
  // Restores: the saved state, given this state's path, current point and
  // text line start. A state with nothing saved is returned unchanged.
  static std::unique_ptr<GraphicsState> popRestore(std::unique_ptr<GraphicsState> state);
  bool hasSaved() const { return saved_ != nullptr; }

  // "Normal", "Multiply" ... or an array whose first known name wins (an
  // array of unknown names is normal). False for an unknown name or a
  // non-name array element.
  static bool parseBlendMode(const PdfObject& object, int32_t* mode);

  // ---- page ----
  double hResolution() const { return hResolution_; }
  double vResolution() const { return vResolution_; }
  const BoxRect& pageBox() const { return pageBox_; }
  double pageWidth() const { return pageWidth_; }
  double pageHeight() const { return pageHeight_; }
  int32_t rotation() const { return rotation_; }

  // ---- transform ----
  const double* ctm() const { return ctm_; }
  void concatTransform(double a, double b, double c, double d, double e, double f);
  void setTransform(double a, double b, double c, double d, double e, double f);
  void transform(double x, double y, double* tx, double* ty) const {
    *tx = ctm_[0] * x + ctm_[2] * y + ctm_[4];
    *ty = ctm_[1] * x + ctm_[3] * y + ctm_[5];
  }
  void transformDelta(double x, double y, double* tx, double* ty) const {
    *tx = ctm_[0] * x + ctm_[2] * y;
    *ty = ctm_[1] * x + ctm_[3] * y;
  }
  void textTransform(double x, double y, double* tx, double* ty) const {
    *tx = textMatrix_[0] * x + textMatrix_[2] * y + textMatrix_[4];
    *ty = textMatrix_[1] * x + textMatrix_[3] * y + textMatrix_[5];
  }
  void textTransformDelta(double x, double y, double* tx, double* ty) const {
    *tx = textMatrix_[0] * x + textMatrix_[2] * y;
    *ty = textMatrix_[1] * x + textMatrix_[3] * y;
  }
  // Adds (tx, ty) to the translation and moves the clip box with it.
  void shiftTransform(double tx, double ty);

  // ---- color ----
  const ColorSpace* fillColorSpace() const { return fillColorSpace_.get(); }
  const ColorSpace* strokeColorSpace() const { return strokeColorSpace_.get(); }
  void setFillColorSpace(std::unique_ptr<ColorSpace> space) { fillColorSpace_ = std::move(space); }
  void setStrokeColorSpace(std::unique_ptr<ColorSpace> space) { strokeColorSpace_ = std::move(space); }
  const ColorValue& fillColor() const { return fillColor_; }
  const ColorValue& strokeColor() const { return strokeColor_; }
  ColorValue& fillColor() { return fillColor_; }
  ColorValue& strokeColor() { return strokeColor_; }
  void setFillColor(const ColorValue& c) { fillColor_ = c; }
  void setStrokeColor(const ColorValue& c) { strokeColor_ = c; }
  const PdfPattern* fillPattern() const { return fillPattern_.get(); }
  const PdfPattern* strokePattern() const { return strokePattern_.get(); }
  void setFillPattern(std::unique_ptr<PdfPattern> p) { fillPattern_ = std::move(p); }
  void setStrokePattern(std::unique_ptr<PdfPattern> p) { strokePattern_ = std::move(p); }
  // The patterns as shared owners, for painting that may replace or pop the
  // state's own pattern while it runs.
  std::shared_ptr<const PdfPattern> sharedFillPattern() const { return fillPattern_; }
  std::shared_ptr<const PdfPattern> sharedStrokePattern() const { return strokePattern_; }

  // ---- transparency and rendering ----
  int32_t blendMode() const { return blendMode_; }
  void setBlendMode(int32_t mode) { blendMode_ = mode; }
  double fillOpacity() const { return fillOpacity_; }
  double strokeOpacity() const { return strokeOpacity_; }
  void setFillOpacity(double v) { fillOpacity_ = v; }
  void setStrokeOpacity(double v) { strokeOpacity_ = v; }
  bool fillOverprint() const { return fillOverprint_; }
  bool strokeOverprint() const { return strokeOverprint_; }
  void setFillOverprint(bool v) { fillOverprint_ = v; }
  void setStrokeOverprint(bool v) { strokeOverprint_ = v; }
  // All null: identity. Only [0]: one function for every component. All
  // four: red, green, blue, gray.
  const PdfFunction* transferFunction(int32_t i) const { return transfer_[i].get(); }
  void setTransferFunctions(std::unique_ptr<PdfFunction> funcs[4]);

  // ---- lines ----
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w) { lineWidth_ = w; }
  const std::vector<double>& dashArray() const { return dash_; }
  double dashPhase() const { return dashPhase_; }
  void setDash(std::vector<double> dash, double phase) {
    dash_ = std::move(dash);
    dashPhase_ = phase;
  }
  int32_t flatness() const { return flatness_; }
  void setFlatness(int32_t f) { flatness_ = f; }
  int32_t lineJoin() const { return lineJoin_; }
  void setLineJoin(int32_t j) { lineJoin_ = j; }
  int32_t lineCap() const { return lineCap_; }
  void setLineCap(int32_t c) { lineCap_ = c; }
  double miterLimit() const { return miterLimit_; }
  void setMiterLimit(double m) { miterLimit_ = m; }
  bool strokeAdjust() const { return strokeAdjust_; }
  void setStrokeAdjust(bool v) { strokeAdjust_ = v; }

  // ---- text ----
  PdfFont* font() const { return font_; }
  double fontSize() const { return fontSize_; }
  void setFont(PdfFont* font, double size) {
    font_ = font;
    fontSize_ = size;
  }
  const double* textMatrix() const { return textMatrix_; }
  void setTextMatrix(double a, double b, double c, double d, double e, double f);
  double charSpacing() const { return charSpacing_; }
  void setCharSpacing(double v) { charSpacing_ = v; }
  double wordSpacing() const { return wordSpacing_; }
  void setWordSpacing(double v) { wordSpacing_ = v; }
  // A fraction: an operand of 100 is stored as 1.
  double horizontalScaling() const { return horizontalScaling_; }
  void setHorizontalScaling(double v) { horizontalScaling_ = v; }
  double leading() const { return leading_; }
  void setLeading(double v) { leading_ = v; }
  double textRise() const { return textRise_; }
  void setTextRise(double v) { textRise_ = v; }
  int32_t renderMode() const { return renderMode_; }
  void setRenderMode(int32_t v) { renderMode_ = v; }
  // The font size scaled by the text matrix and CTM (length of the mapped
  // vertical unit).
  double transformedFontSize() const;
  // The text matrix times the CTM, scaled by the font size (no horizontal
  // scaling): four values.
  void fontTransform(double m[4]) const;

  // ---- path and points ----
  // The path object moves between states on save and restore, so a
  // reference to it belongs to the state it was taken from.
  const GraphicsPath& path() const { return path_; }
  GraphicsPath& path() { return path_; }
  void setPath(GraphicsPath path) { path_ = std::move(path); }
  void clearPath() { path_ = GraphicsPath(); }
  double currentX() const { return curX_; }
  double currentY() const { return curY_; }
  void setCurrentPoint(double x, double y) {
    curX_ = x;
    curY_ = y;
  }
  // Adds (tx, ty) mapped by the text matrix (without translation).
  void advanceTextPoint(double tx, double ty);
  void advanceCurrentPoint(double dx, double dy) {
    curX_ += dx;
    curY_ += dy;
  }
  double lineStartX() const { return lineX_; }
  double lineStartY() const { return lineY_; }
  void setLineStart(double x, double y) {
    lineX_ = x;
    lineY_ = y;
  }

  // ---- clip box (device space; only ever shrinks) ----
  double clipXMin() const { return clipXMin_; }
  double clipYMin() const { return clipYMin_; }
  double clipXMax() const { return clipXMax_; }
  double clipYMax() const { return clipYMax_; }
  void intersectClipBoxWithPath();
  // As above with the path's box widened by half the line width.
  void intersectClipBoxWithStroke();
  // The clip box mapped to user space: xMin, yMin, xMax, yMax.
  void userClipBox(double box[4]) const;

private:
  GraphicsState(const GraphicsState& other, bool deepCopy);
  void clampTransform();
  void pathBoundingBox(double* xMin, double* yMin, double* xMax, double* yMax) const;
  void intersectClipBox(double xMin, double yMin, double xMax, double yMax);

  double hResolution_, vResolution_;
  double ctm_[6];
  BoxRect pageBox_;
  double pageWidth_, pageHeight_;
  int32_t rotation_;

  std::shared_ptr<const ColorSpace> fillColorSpace_;
  std::shared_ptr<const ColorSpace> strokeColorSpace_;
  ColorValue fillColor_;
  ColorValue strokeColor_;
  std::shared_ptr<const PdfPattern> fillPattern_;
  std::shared_ptr<const PdfPattern> strokePattern_;

  int32_t blendMode_ = 0;
  double fillOpacity_ = 1;
  double strokeOpacity_ = 1;
  bool fillOverprint_ = false;
  bool strokeOverprint_ = false;
  std::shared_ptr<const PdfFunction> transfer_[4];

  double lineWidth_ = 1;
  std::vector<double> dash_;
  double dashPhase_ = 0;
  int32_t flatness_ = 1;
  int32_t lineJoin_ = 0;
  int32_t lineCap_ = 0;
  double miterLimit_ = 10;
  bool strokeAdjust_ = false;

  PdfFont* font_ = nullptr;
  double fontSize_ = 0;
  double textMatrix_[6] = {1, 0, 0, 1, 0, 0};
  double charSpacing_ = 0;
  double wordSpacing_ = 0;
  double horizontalScaling_ = 1;
  double leading_ = 0;
  double textRise_ = 0;
  int32_t renderMode_ = 0;

  GraphicsPath path_;
  double curX_ = 0, curY_ = 0;
  double lineX_ = 0, lineY_ = 0;

  double clipXMin_ = 0, clipYMin_ = 0, clipXMax_ = 0, clipYMax_ = 0;

  std::unique_ptr<GraphicsState> saved_;
};
