/*
 * Reads the JP2 box tree into a JpxHeader. readJp2Boxes treats data that starts with 0xFF as a
 * bare codestream; otherwise readBoxes loops over the length and type headers. It recurses into
 * "jp2h" up to two levels deep and hands "colr" and "pclr" bodies to their own readers. A later
 * "ihdr", "pclr", "cmap" or "cdef" replaces what an earlier one set. For "colr" the higher
 * precedence wins, and for "jp2c" the first box wins.
 */
#include "filters/jpx_boxes.h"

#include "util/limits.h"

namespace {

uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

bool readColor(const uint8_t* p, size_t n, JpxHeader* h) {
  if (n < 3) return false;
  int method = p[0];
  int precedence = static_cast<int8_t>(p[1]);
  if (method != 1) return true;  // ICC profiles (methods 2 to 4) are skipped
  if (n < 7) return false;
  uint32_t space = be32(p + 3);
  switch (space) {
    // These enumerated spaces are refused, which makes the whole read fail.
    case 2: case 5: case 6: case 7: case 8: case 10: case 15: case 19:
      return false;
    default:
      break;
  }
  uint32_t lab[7] = {100, 0, 255, 128, 255, 96, 0x00443530};
  // Space 14 may carry seven explicit parameters. A bare body keeps the defaults, and any other
  // length fails.
  if (space == 14) {
    if (n == 7 + 28) {
      for (int i = 0; i < 7; ++i) lab[i] = be32(p + 7 + 4 * i);
    } else if (n != 7) {
      return false;
    }
  }
  // Precedence is signed. On a tie, the earlier box is kept.
  if (!h->haveColor || precedence > h->colorPrecedence) {
    h->haveColor = true;
    h->colorPrecedence = precedence;
    h->colorSpace = space;
    for (int i = 0; i < 7; ++i) h->labParams[i] = lab[i];
  }
  return true;
}

bool readPalette(const uint8_t* p, size_t n, JpxPalette* pal) {
  if (n < 3) return false;
  int32_t entries = static_cast<int32_t>(be16(p));
  int32_t columns = p[2];
  // Columns come from one byte, so they are never above 255.
  if (entries < 1 || entries > 1024 || columns < 1 || n < 3 + static_cast<size_t>(columns)) return false;
  pal->entries = entries;
  pal->columns = columns;
  pal->depth.assign(columns, 0);
  pal->isSigned.assign(columns, 0);
  size_t rowBytes = 0;
  for (int32_t c = 0; c < columns; ++c) {
    // The low seven bits hold the depth minus one, and the top bit marks the column as signed.
    pal->depth[c] = static_cast<uint8_t>((p[3 + c] & 0x7F) + 1);
    pal->isSigned[c] = p[3 + c] >> 7;
    if (pal->depth[c] > 32) return false;
    rowBytes += (pal->depth[c] + 7) / 8;
  }
  const uint8_t* q = p + 3 + columns;
  // n is already known to be at least 3 + columns, so this subtraction cannot wrap.
  if (static_cast<size_t>(n - 3 - columns) < rowBytes * entries) return false;
  pal->values.assign(static_cast<size_t>(entries) * columns, 0);
  for (int32_t e = 0; e < entries; ++e) {
    for (int32_t c = 0; c < columns; ++c) {
      int bytes = (pal->depth[c] + 7) / 8;
      uint32_t v = 0;
      // Each value is big-endian and takes whole bytes.
      for (int b = 0; b < bytes; ++b) v = v << 8 | *q++;
      int32_t value = static_cast<int32_t>(v);
      // Sign extension. Example: depth 4 with v = 0xE gives -2.
      if (pal->isSigned[c] && pal->depth[c] < 32 && (v >> (pal->depth[c] - 1) & 1))
        value = static_cast<int32_t>(v | (~0u << pal->depth[c]));
      pal->values[static_cast<size_t>(e) * columns + c] = value;
    }
  }
  return true;
}

// Reads the boxes of [p, end); false on a malformed box. *stop is set
// once the codestream was found in headersOnly mode.
bool readBoxes(const uint8_t* p, const uint8_t* end, bool headersOnly, JpxHeader* h, int depth, bool* stop) {
  while (p < end && !*stop) {
    if (end - p < 8) return false;
    uint64_t length = be32(p);
    uint32_t type = be32(p + 4);
    size_t headerSize = 8;
    // A length of 1 means a 64-bit length follows. Its upper 32 bits must be zero.
    if (length == 1) {
      if (end - p < 16) return false;
      if (be32(p + 8) != 0) return false;
      length = be32(p + 12);
      headerSize = 16;
    } else if (length == 0) {
      // A length of 0 makes the box run to the end of the data.
      length = static_cast<uint64_t>(end - p);
    }
    if (length < headerSize) return false;
    // A box running past the data is cut at its end (truncated files).
    if (length > static_cast<uint64_t>(end - p)) length = static_cast<uint64_t>(end - p);
    const uint8_t* body = p + headerSize;
    size_t n = static_cast<size_t>(length - headerSize);
    switch (type) {
      case 0x6A703268:  // "jp2h"
        if (depth >= 2 || !readBoxes(body, body + n, headersOnly, h, depth + 1, stop)) return false;
        break;
      case 0x69686472:  // "ihdr"
        if (n < 14 || body[11] != 7) return false;
        h->height = be32(body);
        h->width = be32(body + 4);
        h->components = static_cast<uint16_t>(be16(body + 8));
        h->depthByte = body[10];
        h->haveImageHeader = true;
        break;
      case 0x62706363:  // "bpcc": per-component depths, kept when consistent
        if (!h->haveImageHeader || n != h->components) return false;
        // Only the first component's depth replaces depthByte.
        if (n > 0) h->depthByte = body[0];
        break;
      case 0x636F6C72:  // "colr"
        if (!readColor(body, n, h)) return false;
        break;
      case 0x70636C72:  // "pclr"
        if (!readPalette(body, n, &h->palette)) return false;
        break;
      case 0x636D6170:  // "cmap"
        h->mapping.clear();
        // A trailing remainder of fewer than four bytes is ignored.
        for (size_t i = 0; i + 4 <= n; i += 4)
          h->mapping.push_back({static_cast<uint16_t>(be16(body + i)), body[i + 2], body[i + 3]});
        break;
      case 0x63646566: {  // "cdef"
        if (n < 2) return false;
        size_t count = be16(body);
        // The count is checked before clearing, so a short box fails and leaves the earlier
        // channels in place.
        if (n < 2 + 6 * count) return false;
        h->channels.clear();
        for (size_t i = 0; i < count; ++i) {
          const uint8_t* q = body + 2 + 6 * i;
          h->channels.push_back({static_cast<uint16_t>(be16(q)), static_cast<uint16_t>(be16(q + 2)),
                                 static_cast<uint16_t>(be16(q + 4))});
        }
        break;
      }
      case 0x6A703263:  // "jp2c"
        if (!h->codestream) {
          h->codestream = body;
          h->codestreamSize = n;
          // In headersOnly mode, no box after the first codestream is read.
          if (headersOnly) *stop = true;
        }
        break;
      default:
        break;
    }
    // Because the length was cut to the data, p never moves past end.
    p += length;
  }
  return true;
}

}  // namespace

bool readJp2Boxes(const uint8_t* data, size_t size, bool headersOnly, JpxHeader* header) {
  if (size > 0 && data[0] == 0xFF) {
    header->bareCodestream = true;
    header->codestream = data;
    header->codestreamSize = size;
    return true;
  }
  bool stop = false;
  return readBoxes(data, data + size, headersOnly, header, 0, &stop);
}
