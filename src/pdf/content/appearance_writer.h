// Small writers shared by the generated appearance streams (form widgets
// and markup annotations): color operators from an annotation color array
// and string operands with the escapes a content stream needs.
#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_object.h"
#include "util/byte_string.h"

namespace appearance {

// Color operators from a color array (up to 4 numbers, non-numbers count
// as 0): "g"/"G", "rg"/"RG" or "k"/"K" by the count. adjust +1 lightens,
// -1 darkens, inverted for CMYK.
inline void appendColor(ByteString* buf, const PdfArray& array, bool fill, int adjust) {
  double c[4] = {0, 0, 0, 0};
  const int32_t n = array.size() < 4 ? array.size() : 4;
  for (int32_t i = 0; i < n; ++i) {
    PdfObject item = array.at(i);
    if (item.isNum()) c[i] = item.getNum();
  }
  if (n == 4) adjust = -adjust;
  for (int32_t i = 0; i < n; ++i) {
    if (adjust > 0) {
      c[i] = (c[i] + 1) / 2;
    } else if (adjust < 0) {
      c[i] = c[i] / 2;
    }
  }
  if (n == 4) {
    buf->appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} {4:c}\n", c[0], c[1], c[2], c[3], fill ? 'k' : 'K');
  } else if (n == 3) {
    buf->appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:s}\n", c[0], c[1], c[2], fill ? "rg" : "RG");
  } else {
    buf->appendFormat("{0:.2f} {1:c}\n", c[0], fill ? 'g' : 'G');
  }
}

// One string operand followed by "Tj": parentheses and backslashes escaped,
// bytes outside 32..127 as octal escapes.
inline void appendShowString(ByteString* buf, std::string_view text) {
  buf->append('(');
  for (char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    if (b == '(' || b == ')' || b == '\\') {
      buf->append('\\');
      buf->append(ch);
    } else if (b < 32 || b >= 128) {
      buf->appendFormat("\\{0:03o}", static_cast<int>(b));
    } else {
      buf->append(ch);
    }
  }
  buf->append(") Tj\n");
}

}  // namespace appearance
