/*
 * Builds a word's bounding box and base line from its starting point and the font's metrics, then
 * widens the box one character at a time along the reading axis. The constructor fixes the extent
 * across the reading axis; addChar moves the ends along it and keeps the edge list.
 */
#include "devices/text_capture_word.h"

TextCaptureWord::TextCaptureWord(int32_t rot, double x, double y, double ascent, double descent,
                                 const TextCaptureFontInfo* fontInfo, double size, int64_t pos)
    : rotation(rot), charPos(pos), font(fontInfo), fontSize(size) {
  const double up = ascent * size, down = descent * size;
  // Example for rotation 0 with y = 100, ascent 0.95, descent -0.35 and size 10: up is 9.5 and
  // down is -3.5, so yMin = 90.5 and yMax = 103.5.
  switch (rotation) {
    case 0:
      xMin = xMax = x;
      yMin = y - up;
      yMax = y - down;
      base = y;
      break;
    case 1:
      xMin = x + down;
      xMax = x + up;
      yMin = yMax = y;
      base = x;
      break;
    case 2:
      xMin = xMax = x;
      yMin = y + down;
      yMax = y + up;
      base = y;
      break;
    default:
      xMin = x - up;
      xMax = x - down;
      yMin = yMax = y;
      base = x;
      break;
  }
}

void TextCaptureWord::addChar(double x, double y, double dx, double dy, uint32_t unicode) {
  const bool first = text.empty();
  text.push_back(unicode);
  // The old closing edge is removed, and the new character's start and end take its place, so
  // edges keeps exactly one end entry.
  if (!edges.empty()) edges.pop_back();
  // Along the reading axis: x for rotations 0 and 2, y for 1 and 3. The
  // word grows towards larger values for 0 and 1, smaller ones for 2 and 3.
  const bool vertical = (rotation & 1) != 0;
  const double start = vertical ? y : x;
  const double end = start + (vertical ? dy : dx);
  edges.push_back(start);
  edges.push_back(end);
  double& low = vertical ? yMin : xMin;
  double& high = vertical ? yMax : xMax;
  // The first character sets the word's starting side; every later character moves only the far
  // side.
  if (rotation < 2) {
    if (first) low = start;
    high = end;
  } else {
    if (first) high = start;
    low = end;
  }
}
