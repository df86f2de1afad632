// TextCaptureWord: one word the text capture device assembled, in device
// space: its reading rotation (0 to 3, quarter turns), bounding box, base
// line, the Unicode values of its characters with the edge of each one
// along the reading direction, where its bytes lay in the page's strings,
// and its font and size. Plain data; the page owns its words.
#pragma once

#include <cstdint>
#include <vector>

struct TextCaptureFontInfo;

struct TextCaptureWord {
  // Starts an empty word whose base line passes through (x, y); ascent and
  // descent are the font's, per unit font size.
  TextCaptureWord(int32_t rotation, double x, double y, double ascent, double descent,
                  const TextCaptureFontInfo* font, double fontSize, int64_t charPos);

  // Appends one character at (x, y) with advance (dx, dy), widening the box
  // along the reading direction.
  void addChar(double x, double y, double dx, double dy, uint32_t unicode);

  int32_t length() const { return static_cast<int32_t>(text.size()); }
  // Where the last character starts along the reading direction; a word
  // must hold a character.
  double lastEdge() const { return edges[edges.size() - 2]; }

  int32_t rotation = 0;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  double base = 0;
  std::vector<uint32_t> text;
  // length() + 1 entries once a character was added: each character's
  // starting edge, then the end of the last one.
  std::vector<double> edges;
  // 64-bit: an inflated content stream can show more than 2^31 bytes.
  int64_t charPos = 0;
  int64_t charLen = 0;
  const TextCaptureFontInfo* font = nullptr;  // borrowed from the page
  double fontSize = 0;
};
