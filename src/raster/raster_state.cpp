/*
 * Sets up a drawing state and copies it. A new state has default solid colors for stroke and fill
 * and a clip covering the whole bitmap. The copy constructor clones each color source and copies
 * the dash array and the clip, but shares the screen and the soft mask with the original.
 */
#include "raster/raster_state.h"

#include "raster/raster_bitmap.h"

RasterState::RasterState(int bitmapWidth, int bitmapHeight, bool antialias,
                         std::shared_ptr<const HalftoneScreen> screen)
    : strokeSource(std::make_unique<SolidColorSource>(RasterColor())),
      fillSource(std::make_unique<SolidColorSource>(RasterColor())),
      screen(std::move(screen)),
      clip(0, 0, bitmapWidth - 0.001, bitmapHeight - 0.001, antialias) {}

RasterState::RasterState(const RasterState& o)
    : transform(o.transform),
      strokeSource(o.strokeSource->clone()),
      fillSource(o.fillSource->clone()),
      screen(o.screen),
      blend(o.blend),
      strokeAlpha(o.strokeAlpha),
      fillAlpha(o.fillAlpha),
      lineWidth(o.lineWidth),
      lineCap(o.lineCap),
      lineJoin(o.lineJoin),
      miterLimit(o.miterLimit),
      flatness(o.flatness),
      dash(o.dash),
      dashPhase(o.dashPhase),
      strokeAdjust(o.strokeAdjust),
      clip(o.clip),
      softMask(o.softMask),
      inNonIsolatedGroup(o.inNonIsolatedGroup) {}
