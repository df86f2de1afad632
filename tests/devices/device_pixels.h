// Reading pixels of the raster output device's page bitmap in the device
// tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "devices/raster_output_device.h"

// The color at (x, y); a failure (and 1,2,3) when the pixel is off the page.
inline RasterColor pixel(const RasterOutputDevice& device, int x, int y) {
  RasterColor c{{1, 2, 3}};
  EXPECT_TRUE(device.bitmap()->readPixel(x, y, &c)) << x << "," << y;
  return c;
}

// "r,g,b" for failure messages.
inline std::string show(const RasterColor& c) {
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}
