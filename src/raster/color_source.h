// Where the drawing engine takes the color of each painted pixel from.
#pragma once

#include <memory>

#include "raster/raster_bitmap.h"

class ColorSource {
 public:
  virtual ~ColorSource() = default;
  virtual std::unique_ptr<ColorSource> clone() const = 0;
  virtual RasterColor colorAt(int x, int y) const = 0;
  // A static source has the same color everywhere; the engine asks it once
  // per drawing call instead of once per pixel.
  virtual bool isStatic() const = 0;
};

// One color everywhere (only c[0] matters on gray bitmaps).
class SolidColorSource final : public ColorSource {
 public:
  explicit SolidColorSource(const RasterColor& color) : color_(color) {}
  std::unique_ptr<ColorSource> clone() const override {
    return std::make_unique<SolidColorSource>(color_);
  }
  RasterColor colorAt(int, int) const override { return color_; }
  bool isStatic() const override { return true; }
  const RasterColor& color() const { return color_; }

 private:
  RasterColor color_;
};
