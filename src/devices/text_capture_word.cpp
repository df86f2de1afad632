#include "devices/text_capture_word.h"

TextCaptureWord::TextCaptureWord(int32_t rot, double x, double y, double ascent, double descent,
                                 const TextCaptureFontInfo* fontInfo, double size, int64_t pos)
    : rotation(rot), charPos(pos), font(fontInfo), fontSize(size) {
  const double up = ascent * size, down = descent * size;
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
  if (!edges.empty()) edges.pop_back();
  switch (rotation) {
    case 0:
      if (first) xMin = x;
      edges.push_back(x);
      edges.push_back(x + dx);
      xMax = x + dx;
      break;
    case 1:
      if (first) yMin = y;
      edges.push_back(y);
      edges.push_back(y + dy);
      yMax = y + dy;
      break;
    case 2:
      if (first) xMax = x;
      edges.push_back(x);
      edges.push_back(x + dx);
      xMin = x + dx;
      break;
    default:
      if (first) yMax = y;
      edges.push_back(y);
      edges.push_back(y + dy);
      yMin = y + dy;
      break;
  }
}
