// JpxBoxes: the JP2 file wrapper around a JPEG 2000 codestream (ITU-T
// T.800 Annex I): the image header, per-component depths, the best
// enumerated color space of the "colr" boxes, the palette, the component mapping and
// the channel definitions, and where the codestream ("jp2c") lies.
//
// Data that starts with 0xFF is a bare codestream: no boxes are read and
// the whole data is the codestream. Bad input: a malformed box, a refused
// enumerated color space or an "ihdr" that cannot be read makes
// readJp2Boxes() return false; what was read before stays filled in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdf/object/checked_allocator.h"

struct JpxPalette {
  int32_t entries = 0;
  int32_t columns = 0;
  CheckedVector<uint8_t> depth;     // per column, 1..38 bits
  CheckedVector<uint8_t> isSigned;  // per column
  CheckedVector<int32_t> values;    // entries x columns, row by row
};

struct JpxMapping {
  uint16_t component = 0;
  uint8_t type = 0;    // 0 direct, 1 through the palette
  uint8_t column = 0;  // palette column
};

struct JpxChannel {
  uint16_t channel = 0;
  uint16_t type = 0;         // 0 color, 1 opacity, 2 premultiplied opacity
  uint16_t association = 0;  // 0 whole image, 1.. color number
};

struct JpxHeader {
  bool bareCodestream = false;
  // "ihdr" (and "bpcc").
  bool haveImageHeader = false;
  uint32_t width = 0, height = 0;
  uint16_t components = 0;
  uint8_t depthByte = 0;  // 255: per component in "bpcc"
  // The enumerated color space kept from the "colr" boxes.
  bool haveColor = false;
  int32_t colorPrecedence = 0;
  uint32_t colorSpace = 0;
  // CIELab range and offset (range L, offset L, range a, offset a, range b,
  // offset b) and illuminant.
  uint32_t labParams[7] = {100, 0, 255, 128, 255, 96, 0x00443530};
  JpxPalette palette;
  CheckedVector<JpxMapping> mapping;
  CheckedVector<JpxChannel> channels;
  // The codestream.
  const uint8_t* codestream = nullptr;
  size_t codestreamSize = 0;
};

// Reads the boxes of data[0, size) into header. With headersOnly the
// reading stops at the codestream box (its start and size are still set).
bool readJp2Boxes(const uint8_t* data, size_t size, bool headersOnly, JpxHeader* header);
