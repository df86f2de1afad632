// Golden-image tests: small scenes drawn in every color mode and compared
// pixel for pixel with tests/data/raster/. Rgb8 and Bgr8 share one golden
// (they must agree once Bgr8 is read back as R, G, B), drawn into bitmaps of
// different row padding and orientation.
#include <gtest/gtest.h>

#include "raster/raster_engine.h"
#include "raster_scenes.h"
#include "raster_test_image.h"

namespace raster_test {
namespace {

struct ModeVariant {
  const char* suffix;
  RasterColorMode mode;
  bool antialias;
  int rowPadding;
  bool topDown;
};

// The output device draws Mono1 pages without vector anti-aliasing.
const ModeVariant kVariants[] = {
    {"mono1", RasterColorMode::Mono1, false, 1, true},
    {"mono8", RasterColorMode::Mono8, true, 1, true},
    {"rgb", RasterColorMode::Rgb8, true, 4, false},
    {"rgb", RasterColorMode::Bgr8, true, 1, true},
};

TEST(RasterGoldenTest, ScenesInEveryMode) {
  for (const Scene& scene : allScenes()) {
    for (const ModeVariant& v : kVariants) {
      SCOPED_TRACE(scene.name + " " + std::to_string(static_cast<int>(v.mode)));
      RasterBitmap page(kSceneSize, kSceneSize, v.rowPadding, v.mode,
                        v.mode != RasterColorMode::Mono1, v.topDown);
      RasterEngine engine(&page, v.antialias);
      startScene(engine);
      scene.draw(engine);
      finishScene(engine);
      EXPECT_EQ(compareWithGolden(page, scene.name + "_" + v.suffix), "");
    }
  }
}

TEST(RasterGoldenTest, FillRulesWithoutAntialiasing) {
  RasterBitmap page(kSceneSize, kSceneSize, 1, RasterColorMode::Mono8, true);
  RasterEngine engine(&page, false);
  startScene(engine);
  allScenes()[0].draw(engine);
  finishScene(engine);
  EXPECT_EQ(compareWithGolden(page, "fill_rules_mono8_aliased"), "");
}

TEST(RasterGoldenTest, GrayRampThroughEachScreen) {
  struct Case {
    const char* name;
    HalftoneParams params;
  };
  HalftoneParams dispersed;
  dispersed.size = 4;
  HalftoneParams clustered;
  clustered.kind = HalftoneKind::Clustered;
  clustered.size = 10;
  HalftoneParams stochastic;
  stochastic.kind = HalftoneKind::StochasticClustered;
  stochastic.size = 100;
  stochastic.dotRadius = 2;
  const Case cases[] = {
      {"halftone_dispersed", dispersed},
      {"halftone_clustered", clustered},
      {"halftone_stochastic", stochastic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterBitmap page(128, 40, 1, RasterColorMode::Mono1, false);
    RasterEngine engine(&page, false, c.params);
    engine.clearTo(RasterColor::gray(255), 255);
    drawGrayRamp(engine);
    EXPECT_EQ(compareWithGolden(page, c.name), "");
  }
}

}  // namespace
}  // namespace raster_test
