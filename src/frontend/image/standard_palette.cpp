#include "frontend/image/standard_palette.h"

#include <array>
#include <cstdlib>

namespace {

constexpr int kCubeStep = 51;
constexpr int kGrayBase = 216;
constexpr int kGrayCount = 40;

struct PaletteTables {
  std::vector<KitColor> palette;
  std::array<uint8_t, 256> cubeLevel{};    // component -> nearest cube level number
  std::array<uint8_t, 766> nearestGray{};  // r + g + b -> nearest ramp entry (0..39)
  std::array<uint8_t, kGrayCount> grayValue{};

  PaletteTables() {
    palette.resize(256);
    for (int r = 0; r < 6; ++r) {
      for (int g = 0; g < 6; ++g) {
        for (int b = 0; b < 6; ++b) {
          palette[36 * r + 6 * g + b] =
              KitColor{static_cast<uint8_t>(r * kCubeStep), static_cast<uint8_t>(g * kCubeStep),
                       static_cast<uint8_t>(b * kCubeStep)};
        }
      }
    }
    // Eight grays between each pair of neighbouring cube grays, at ninths of
    // the step, rounded to the nearest level.
    for (int gap = 0; gap < 5; ++gap) {
      for (int j = 1; j <= 8; ++j) {
        int i = gap * 8 + (j - 1);
        grayValue[i] = static_cast<uint8_t>(gap * kCubeStep + (kCubeStep * j * 2 + 9) / 18);
        uint8_t v = grayValue[i];
        palette[kGrayBase + i] = KitColor{v, v, v};
      }
    }
    for (int v = 0; v < 256; ++v) cubeLevel[v] = static_cast<uint8_t>((v + kCubeStep / 2) / kCubeStep);
    // The squared distance of (r, g, b) to gray L is 3 (L - s / 3)^2 plus a
    // term independent of L, so the nearest ramp gray minimises |3 L - s|.
    for (int s = 0; s < 766; ++s) {
      int best = 0;
      for (int i = 1; i < kGrayCount; ++i) {
        if (std::abs(3 * grayValue[i] - s) < std::abs(3 * grayValue[best] - s)) best = i;
      }
      nearestGray[s] = static_cast<uint8_t>(best);
    }
  }
};

const PaletteTables& tables() {
  static const PaletteTables t;
  return t;
}

}  // namespace

const std::vector<KitColor>& standardPalette() { return tables().palette; }

uint8_t nearestStandardIndex(int r, int g, int b) {
  const PaletteTables& t = tables();
  int lr = t.cubeLevel[r], lg = t.cubeLevel[g], lb = t.cubeLevel[b];
  int dr = r - lr * kCubeStep, dg = g - lg * kCubeStep, db = b - lb * kCubeStep;
  int cubeDistance = dr * dr + dg * dg + db * db;
  int gi = t.nearestGray[r + g + b];
  int L = t.grayValue[gi];
  int gr = r - L, gg = g - L, gb = b - L;
  int grayDistance = gr * gr + gg * gg + gb * gb;
  // The cube precedes the ramp, so it wins a tie.
  if (cubeDistance <= grayDistance) return static_cast<uint8_t>(36 * lr + 6 * lg + lb);
  return static_cast<uint8_t>(kGrayBase + gi);
}
