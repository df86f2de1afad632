// Jpeg2000Decoder ("JPXDecode"): our own JPEG 2000 decoder (ITU-T T.800
// core coding system) for JP2-wrapped images and bare codestreams: every progression
// order, tiles, precincts, layers, sub-sampled components, the 5/3 and 9/7
// wavelets and the reversible and irreversible component transforms. The
// whole image is decoded at restart(); rows are then delivered
// pixel-interleaved, each sample at its component's depth (most
// significant bit first, 8-bit samples one byte, 16-bit two), rows padded
// to whole bytes. reportImageFormat() tells the interpreter the depth and
// color family from the JP2 header or the codestream, for images without
// "ColorSpace".
//
// Which channels a pixel holds: normally one per codestream component.
// Opacity channels named by a JP2 channel definition box are left out (the
// image's color space describes color only). When the image dictionary has
// no "ColorSpace", a JP2 palette is applied through its component mapping,
// so the pixels carry the palette's colors; with a "ColorSpace" (an
// Indexed space, say) the indices are delivered.
//
// Bad input: a malformed box, a refused enumerated color space or an
// unusable main header gives no data, and so does a codestream in which no
// tile can be decoded; a damaged or truncated tile keeps what its
// code-blocks received, and tiles never reached decode as mid-gray.
// The unsupported markers RGN, POC, PPM and PPT are reported on stderr
// (one line each) and skipped. Sizes are bounded by limits::kMaxJpx*.
#pragma once

#include <cstdint>
#include <memory>

#include "filters/decode_stage.h"
#include "filters/jpx_boxes.h"
#include "pdf/object/checked_allocator.h"

class JpxCodestream;
class JpxTile;

class Jpeg2000Decoder final : public DecodeStage {
public:
  explicit Jpeg2000Decoder(std::unique_ptr<PdfStream> inner);
  ~Jpeg2000Decoder() override;

  DecoderKind kind() const override { return DecoderKind::Jpx; }
  void restart() override;
  // Frees the decoded image and goes on to the inner stream.
  void finish() override;
  int nextByte() override;
  int peekByte() override;
  int32_t readSome(uint8_t* buf, int32_t n) override;
  void reportImageFormat(int* bits, int* colorMode) override;

  // The image of the last restart() (0 when nothing was decoded), and the
  // channels each pixel holds.
  int32_t imageWidth() const { return width_; }
  int32_t imageHeight() const { return height_; }
  int32_t channelCount() const { return static_cast<int32_t>(channels_.size()); }

private:
  struct Plane {
    int32_t width = 0, height = 0;
    int32_t firstX = 0, firstY = 0;  // grid index of the first sample
    int dx = 1, dy = 1;
    int depth = 8;
    bool isSigned = false;
    CheckedVector<uint16_t> samples;  // depth bits each (two's complement when signed)
  };
  // The sample of a component where no tile data reached it.
  static uint16_t emptySample(const Plane& p);
  struct Channel {
    int plane = 0;
    int paletteColumn = -1;
    int depth = 8;
  };

  CheckedVector<uint8_t> readInput();
  bool hasColorSpaceEntry();
  void planChannels(const JpxHeader& header, int numComps, bool applyPalette);
  void decodeImage();
  void storeTile(const JpxCodestream& cs, JpxTile& tile);
  bool produceLine();

  int32_t width_ = 0, height_ = 0;
  int32_t imageX0_ = 0, imageY0_ = 0;
  CheckedVector<Plane> planes_;
  CheckedVector<Channel> channels_;
  JpxPalette palette_;
  bool allBytes_ = false;  // every channel 8 bits, no palette, no sub-sampling
  // Output.
  int32_t outY_ = 0;
  CheckedVector<uint8_t> line_;
  int32_t linePos_ = 0, lineLen_ = 0;
  CheckedVector<int32_t> rowIndex_;  // scratch: per channel plane row
};
