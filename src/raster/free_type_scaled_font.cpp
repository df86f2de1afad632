/*
 * FreeTypeScaledFont prepares one face for a glyph matrix m and a text matrix t. It gets its own
 * FT_Size at the exact pixel size, a 16.16 render matrix and a 16.16 outline matrix. renderGlyph
 * loads with the render matrix and converts FreeType's bitmap through copyBitmap into a GlyphImage
 * in device pixels. glyphOutline loads with the outline matrix and walks the outline through
 * OutlineBuilder into a RasterPath in text space. The active size and the transform belong to the
 * shared face, so each call re-activates size_ and resets the transform before loading. Glyphs are
 * served only when the constructor reached usable_.
 */
#include "raster/free_type_scaled_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "raster/glyph_limits.h"
#include "util/checked_math.h"

namespace {

// A 16.16 fixed-point matrix entry, kept inside what FreeType's arithmetic
// handles.
FT_Fixed toFixed(double v) {
  // NaN fails the self-comparison and becomes 0. Otherwise, after the clamp, 1.5 gives 98304, and
  // the extreme 32767 gives 2147418112, which still fits 32 bits.
  if (!(v == v)) return 0;
  v = std::clamp(v, -limits::kMaxGlyphTransformEntry, limits::kMaxGlyphTransformEntry);
  return static_cast<FT_Fixed>(v * 65536.0);
}

// The entries are already 16.16 values in FT_Matrix order xx, xy, yx, yy.
FT_Matrix toMatrix(const long (&m)[4]) {
  FT_Matrix r;
  r.xx = m[0];
  r.xy = m[1];
  r.yx = m[2];
  r.yy = m[3];
  return r;
}

// Collects a FreeType outline into a RasterPath. A subpath starts only with
// its first segment, so contours without segments leave nothing behind.
struct OutlineBuilder {
  RasterPath path;
  double scale;  // 26.6 units to text space
  bool pending = false;
  bool open = false;
  double startX = 0, startY = 0;
  double curX = 0, curY = 0;

  // beginSubpath is deferred until a segment arrives, so a lone moveTo produces nothing.
  void begin() {
    if (pending) {
      path.beginSubpath(startX, startY);
      pending = false;
      open = true;
    }
  }
  void close() {
    if (open) path.closeSubpath();
    open = false;
  }

  static OutlineBuilder* self(void* user) { return static_cast<OutlineBuilder*>(user); }

  static int moveTo(const FT_Vector* to, void* user) {
    OutlineBuilder* b = self(user);
    // The previous contour is closed before the new start point replaces it.
    b->close();
    b->startX = b->curX = to->x * b->scale;
    b->startY = b->curY = to->y * b->scale;
    b->pending = true;
    return 0;
  }
  static int lineTo(const FT_Vector* to, void* user) {
    OutlineBuilder* b = self(user);
    // A segment with no preceding moveTo has no current point and is dropped.
    if (!b->pending && !b->open) return 0;
    b->begin();
    b->curX = to->x * b->scale;
    b->curY = to->y * b->scale;
    b->path.appendLine(b->curX, b->curY);
    return 0;
  }
  static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    OutlineBuilder* b = self(user);
    if (!b->pending && !b->open) return 0;  // no current point
    b->begin();
    // Degree elevation puts the cubic's controls at p0 + 2/3 (q - p0) and p3 + 2/3 (q - p3).
    // Example: p0 (0,0), q (3,3), p3 (6,0) give controls (2,2) and (4,2).
    const double qx = control->x * b->scale, qy = control->y * b->scale;
    const double x3 = to->x * b->scale, y3 = to->y * b->scale;
    // The quadratic from p0 with control q to p3 as a cubic.
    b->path.appendCurve(b->curX + 2 * (qx - b->curX) / 3, b->curY + 2 * (qy - b->curY) / 3,
                        x3 + 2 * (qx - x3) / 3, y3 + 2 * (qy - y3) / 3, x3, y3);
    b->curX = x3;
    b->curY = y3;
    return 0;
  }
  static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    OutlineBuilder* b = self(user);
    if (!b->pending && !b->open) return 0;
    b->begin();
    b->curX = to->x * b->scale;
    b->curY = to->y * b->scale;
    b->path.appendCurve(c1->x * b->scale, c1->y * b->scale, c2->x * b->scale, c2->y * b->scale,
                        b->curX, b->curY);
    return 0;
  }
};

// Copies the rows of a rendered bitmap into out (one byte per pixel when
// antialias, else 1-bit MSB-first rows), converting between gray and mono
// where an embedded bitmap came in the other format.
bool copyBitmap(const FT_Bitmap& bm, bool antialias, GlyphImage* out) {
  const int w = static_cast<int>(bm.width);
  const int h = static_cast<int>(bm.rows);
  const bool gray = bm.pixel_mode == FT_PIXEL_MODE_GRAY;
  // LCD, colour and 2- or 4-bit gray bitmaps are refused, as is gray with other than 256 levels.
  if (!gray && bm.pixel_mode != FT_PIXEL_MODE_MONO) return false;
  if (gray && bm.num_grays != 256) return false;
  // The image takes the requested format, not the source's, so rowBytes follows antialias.
  out->antialiased = antialias;
  out->w = w;
  out->h = h;
  const int rowBytes = out->rowBytes();
  const int64_t bytes = int64_t{rowBytes} * h;
  if (bytes > limits::kMaxGlyphBitmapBytes) return false;
  // At least one byte is allocated, so an empty glyph still has a buffer. make_unique zero-fills
  // it, which the gray-to-mono loop needs because it only sets bits.
  out->ownedData = std::make_unique<uint8_t[]>(static_cast<size_t>(std::max<int64_t>(bytes, 1)));
  out->data = out->ownedData.get();
  const int pitch = bm.pitch;
  const int absPitch = pitch < 0 ? -pitch : pitch;
  for (int y = 0; y < h; ++y) {
    // A negative pitch means FreeType stores the rows bottom-up, so output row y is read from
    // source row h - 1 - y.
    const uint8_t* src = bm.buffer + static_cast<int64_t>(pitch > 0 ? y : h - 1 - y) * absPitch;
    uint8_t* dst = out->ownedData.get() + static_cast<int64_t>(y) * rowBytes;
    if (gray == antialias) {
      std::memcpy(dst, src, rowBytes);
    } else if (antialias) {  // mono to gray
      // Example x = 10 reads byte 1 with mask 0x80 >> 2 = 0x20.
      for (int x = 0; x < w; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    } else {  // gray to mono
      for (int x = 0; x < w; ++x) {
        if (src[x] >= 128) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
  }
  return true;
}

}  // namespace

FreeTypeScaledFont::FreeTypeScaledFont(std::shared_ptr<FreeTypeFontFile> file,
                                       const std::array<double, 4>& m,
                                       const std::array<double, 4>& t, bool antialias)
    : ScaledFont(file, m, t, antialias), ftFile_(file.get()) {
  FT_Face face = ftFile_->face();
  // size_ is left null so the destructor skips it; usable_ stays false.
  if (FT_New_Size(face, &size_) != 0) {
    size_ = nullptr;
    return;
  }
  // Activating first makes FT_Request_Size set this object's size, not another scaled font's.
  FT_Activate_Size(size_);
  // The vertical scale is the length of m's second column. Example: m = {12, 0, 0, -12} gives size
  // 12 and a request height of 768 (12 * 64).
  const double size = std::sqrt(m[2] * m[2] + m[3] * m[3]);
  // The face is scaled to the exact (fractional) pixel size, at least one
  // pixel, so that the transforms below keep their scale; FreeType takes
  // 16-bit pixel sizes, anything larger (or NaN) fails here.
  if (!(size < 65535.0)) return;
  const double ppem = std::max(size, 1.0);
  FT_Size_RequestRec request = {};
  request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
  request.height = static_cast<FT_Long>(std::lround(ppem * 64));
  if (FT_Request_Size(face, &request) != 0) return;
  const double textSize = std::sqrt(t[2] * t[2] + t[3] * t[3]);
  // The outline loaded at ppem is multiplied by this factor to reach text space. Example: a text
  // scale of 24 at ppem 12 gives 2.
  textScale_ = textSize / ppem;

  // The glyph box: the face's bounding box through m.
  double div = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  // A bbox.xMax above 20000 is taken as 16.16-scaled and divided by a further 65536.
  if (face->bbox.xMax > 20000) div *= 65536;
  const double bx[2] = {face->bbox.xMin / div, face->bbox.xMax / div};
  const double by[2] = {face->bbox.yMin / div, face->bbox.yMax / div};
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  // Bit 0 of i picks the x edge and bit 1 the y edge, so the four corners of the box are mapped
  // through m.
  for (int i = 0; i < 4; ++i) {
    const double u = bx[i & 1], v = by[i >> 1];
    const int x = saturatingTruncate(m[0] * u + m[2] * v);
    const int y = saturatingTruncate(m[1] * u + m[3] * v);
    if (i == 0 || x < xMin) xMin = x;
    if (i == 0 || x > xMax) xMax = x;
    if (i == 0 || y < yMin) yMin = y;
    if (i == 0 || y > yMax) yMax = y;
  }
  // A degenerate extent falls back to a box from the origin. Example: size 12 gives xMax 12 and
  // yMax 14.
  if (xMin == xMax) {
    xMin = 0;
    xMax = static_cast<int>(size);
  }
  if (yMin == yMax) {
    yMin = 0;
    yMax = static_cast<int>(1.2 * size);
  }
  setGlyphBox(xMin, yMin, xMax, yMax);

  // Device y runs down, FreeType's y up: the glyph matrix already carries the
  // flip in m1 and m3.
  renderMatrix_[0] = toFixed(m[0] / ppem);
  renderMatrix_[1] = toFixed(m[2] / ppem);
  renderMatrix_[2] = toFixed(m[1] / ppem);
  renderMatrix_[3] = toFixed(m[3] / ppem);
  // When textSize is zero or infinite, outlineMatrix_ keeps its zero entries.
  if (textSize > 0 && std::isfinite(textSize)) {
    outlineMatrix_[0] = toFixed(t[0] / textSize);
    outlineMatrix_[1] = toFixed(t[2] / textSize);
    outlineMatrix_[2] = toFixed(t[1] / textSize);
    outlineMatrix_[3] = toFixed(t[3] / textSize);
  }
  // Every early return above leaves usable_ false, so renderGlyph and glyphOutline produce
  // nothing.
  usable_ = true;
}

FreeTypeScaledFont::~FreeTypeScaledFont() {
  if (size_) FT_Done_Size(size_);
}

int FreeTypeScaledFont::glyphFor(int code) const {
  const int gid = ftFile_->glyphIndex(code);
  // Glyph 0 is suppressed only for fonts loaded as TrueType; other kinds still draw it.
  if (gid < 0 || (gid == 0 && ftFile_->isTrueType())) return -1;
  return gid;
}

bool FreeTypeScaledFont::renderGlyph(int code, int xFrac, int /*yFrac*/, GlyphImage* out) {
  if (!usable_) return false;
  const int gid = glyphFor(code);
  if (gid < 0) return false;
  FT_Face face = ftFile_->face();
  FT_Activate_Size(size_);
  FT_Matrix matrix = toMatrix(renderMatrix_);
  // xFrac is in quarter pixels, so a value of 2 becomes 32, which is 0.5 pixel in 26.6.
  FT_Vector offset = {xFrac * 16, 0};  // a quarter pixel per step, 26.6
  FT_Set_Transform(face, &matrix, &offset);
  // Anti-aliased rendering uses unhinted outlines only. The default load may return an embedded
  // bitmap in either format, and copyBitmap converts it.
  const FT_Int32 flags = antialias() ? (FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) : FT_LOAD_DEFAULT;
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(gid), flags) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Refuse absurd bitmaps before FreeType allocates them.
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // Two pixels of margin are added, and the area is checked against the byte limit because a
    // pixel takes at most one byte.
    const double w = (static_cast<double>(box.xMax) - box.xMin) / 64 + 2;
    const double h = (static_cast<double>(box.yMax) - box.yMin) / 64 + 2;
    if (w * h > static_cast<double>(limits::kMaxGlyphBitmapBytes)) return false;
  }
  if (FT_Render_Glyph(slot, antialias() ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) {
    return false;
  }
  if (!copyBitmap(slot->bitmap, antialias(), out)) return false;
  // bitmap_left runs from the origin to the left column, so negating it gives the origin's offset
  // inside the image; bitmap_top already measures from the origin up to the top row.
  out->x = -slot->bitmap_left;
  out->y = slot->bitmap_top;
  return true;
}

std::optional<RasterPath> FreeTypeScaledFont::glyphOutline(int code) {
  if (!usable_) return std::nullopt;
  const int gid = glyphFor(code);
  if (gid < 0) return std::nullopt;
  FT_Face face = ftFile_->face();
  FT_Activate_Size(size_);
  FT_Matrix matrix = toMatrix(outlineMatrix_);
  FT_Set_Transform(face, &matrix, nullptr);
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(gid), FT_LOAD_NO_BITMAP) != 0) return std::nullopt;
  // A glyph available only as a bitmap has no outline.
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
  OutlineBuilder builder;
  // FreeType coordinates are 26.6 at ppem. Example: a textScale_ of 2 gives 2 / 64 text units per
  // unit.
  builder.scale = textScale_ / 64.0;
  FT_Outline_Funcs funcs;
  funcs.move_to = &OutlineBuilder::moveTo;
  funcs.line_to = &OutlineBuilder::lineTo;
  funcs.conic_to = &OutlineBuilder::conicTo;
  funcs.cubic_to = &OutlineBuilder::cubicTo;
  funcs.shift = 0;
  funcs.delta = 0;
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &builder) != 0) return std::nullopt;
  // Closes the final contour, which no later moveTo closes.
  builder.close();
  return std::move(builder.path);
}
