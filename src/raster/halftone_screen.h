// Threshold matrices that turn gray values into 1-bit pixels (every Mono1
// page passes through one). Three constructions: dispersed (recursive Bayer
// order), clustered (round dots growing from two centres per cell) and
// stochastic clustered (dots scattered by a seeded pseudo-random shuffle,
// reproducible from run to run).
#pragma once

#include <cstdint>
#include <vector>

enum class HalftoneKind : int { Dispersed = 0, Clustered = 1, StochasticClustered = 2 };

struct HalftoneParams {
  HalftoneKind kind = HalftoneKind::Dispersed;
  int size = 2;
  int dotRadius = 2;
  double gamma = 1.0;
  double blackThreshold = 0.0;
  double whiteThreshold = 1.0;
};

// Sizes are clamped to limits::kMaxHalftoneScreenSize (and the dot radius to
// half of it) so hostile settings cannot make the build take forever; NaN
// gamma or thresholds fall back to the defaults above.
class HalftoneScreen {
 public:
  explicit HalftoneScreen(const HalftoneParams& params);

  int size() const { return size_; }
  uint8_t threshold(int x, int y) const { return matrix_[y * size_ + x]; }
  const uint8_t* row(int y) const { return matrix_.data() + y * size_; }
  uint8_t minValue() const { return minValue_; }
  uint8_t maxValue() const { return maxValue_; }

  // True (white, bit set) when gray value `value` prints white at (x, y).
  // Values within 5 below the largest threshold print white.
  bool test(int x, int y, int value) const {
    if (value + 5 >= maxValue_) return true;
    if (value < minValue_) return false;
    int sx = x % size_, sy = y % size_;
    if (sx < 0) sx = -sx;
    if (sy < 0) sy = -sy;
    return value >= matrix_[sy * size_ + sx];
  }

 private:
  void buildDispersed(int requested);
  void buildClustered(int requested);
  void buildStochasticClustered(int requested, int dotRadius);

  int size_ = 1;
  std::vector<uint8_t> matrix_;
  uint8_t minValue_ = 255;
  uint8_t maxValue_ = 0;
};
