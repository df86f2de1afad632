#include "devices/text_capture_page.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "config/global_settings.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/pdf_font.h"
#include "util/limits.h"

namespace {

// Characters smaller than this (device units) in both directions count as
// tiny; past kMaxTinyChars of them, further tiny characters are dropped, so
// a page of dust-sized glyphs cannot grow words without end.
constexpr double kTinyCharSize = 3;
constexpr int32_t kMaxTinyChars = 50000;

// Word-break thresholds, as fractions of the word's font size.
constexpr double kOverlapMaxGap = 0.1;      // a character this close to the last one overlaps it
constexpr double kOverlapMaxShift = 0.2;    // ... if its base line is this close too
constexpr double kMinCharGap = -0.2;        // a character this far back starts a new word
constexpr double kMaxCharGap = 0.1;         // so does a gap wider than this
constexpr double kMaxBaseShift = 0.5;       // device units the base line may move within a word

// Grouping: words whose base lines lie within this fraction of the font
// size share a line; lines further apart than this many font sizes start a
// new block.
constexpr double kLineBaseSlack = 0.5;
constexpr double kBlockLineGap = 2.0;

// The position of a word along its reading direction, and its base line in
// reading order (both growing as reading proceeds).
double readingStart(const TextCaptureWord& w) {
  switch (w.rotation) {
    case 0: return w.xMin;
    case 1: return w.yMin;
    case 2: return -w.xMax;
    default: return -w.yMax;
  }
}

double readingBase(const TextCaptureWord& w) {
  return w.rotation == 0 || w.rotation == 3 ? w.base : -w.base;
}

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

void TextCapturePage::start(double pageWidth, double pageHeight) {
  pageWidth_ = pageWidth;
  pageHeight_ = pageHeight;
  currentWord_.reset();
  charPos_ = 0;
  charCount_ = 0;
  currentFont_ = nullptr;
  currentFontSize_ = 0;
  nest_ = 0;
  tinyCount_ = 0;
  lastCharOverlap_ = false;
  for (auto& pool : pools_) pool.clear();
  flows_.clear();
  fonts_.clear();
}

void TextCapturePage::updateFont(const GraphicsState& state) {
  const PdfFont* font = state.font();
  currentFont_ = nullptr;
  for (const auto& info : fonts_) {
    if (info->hasFont == (font != nullptr) && (!font || info->identity == font->identity())) {
      currentFont_ = info.get();
      break;
    }
  }
  if (!currentFont_) {
    auto info = std::make_unique<TextCaptureFontInfo>();
    if (font) {
      info->hasFont = true;
      info->identity = font->identity();
      info->ascent = font->ascent();
      info->descent = font->descent();
    }
    currentFont_ = info.get();
    fonts_.push_back(std::move(info));
  }

  currentFontSize_ = state.transformedFontSize();
  // Type 3 glyph space can be scaled unevenly; the size follows its height.
  if (font && font->kind() == FontKind::Type3) {
    const double* fm = font->fontMatrix();
    if (fm[0] != 0) currentFontSize_ *= std::fabs(fm[3] / fm[0]);
  }
}

void TextCapturePage::addChar(const GraphicsState& state, double x, double y, double dx, double dy,
                              uint32_t code, int32_t byteCount, const uint32_t* unicode,
                              int32_t unicodeCount) {
  // The advance without character and word spacing: the gap they make is
  // what separates words.
  const double* tm = state.textMatrix();
  const double sp = state.charSpacing() + (code == 0x20 ? state.wordSpacing() : 0);
  dx -= sp * state.horizontalScaling() * tm[0];
  dy -= sp * state.horizontalScaling() * tm[1];

  double x1, y1, w1, h1;
  state.transform(x, y, &x1, &y1);
  state.transformDelta(dx, dy, &w1, &h1);

  // Off the page (or not a position at all).
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(w1) || !std::isfinite(h1) ||
      x1 + w1 < 0 || x1 > pageWidth_ || y1 + h1 < 0 || y1 > pageHeight_ || w1 > pageWidth_ ||
      h1 > pageHeight_) {
    charPos_ += byteCount;
    return;
  }

  if (std::fabs(w1) < kTinyCharSize && std::fabs(h1) < kTinyCharSize) {
    GlobalSettings* settings = globalSettings();
    if (!settings || !settings->textKeepTinyChars()) {
      if (++tinyCount_ > kMaxTinyChars) {
        charPos_ += byteCount;
        return;
      }
    }
  }

  // A space ends the word and adds nothing.
  if (unicodeCount == 1 && unicode[0] == 0x20) {
    if (currentWord_) ++currentWord_->charLen;
    charPos_ += byteCount;
    endWord();
    return;
  }

  if (currentWord_ && currentWord_->length() > 0) {
    const TextCaptureWord& w = *currentWord_;
    double gap, delta, cross;
    switch (w.rotation) {
      case 0:
        gap = x1 - w.lastEdge();
        delta = x1 - w.xMax;
        cross = y1;
        break;
      case 1:
        gap = y1 - w.lastEdge();
        delta = y1 - w.yMax;
        cross = x1;
        break;
      case 2:
        gap = w.lastEdge() - x1;
        delta = w.xMin - x1;
        cross = y1;
        break;
      default:
        gap = w.lastEdge() - y1;
        delta = w.yMin - y1;
        cross = x1;
        break;
    }
    const double f = w.fontSize;
    const double shift = std::fabs(cross - w.base);
    if (std::fabs(gap) < kOverlapMaxGap * f && shift < kOverlapMaxShift * f) {
      endWord();
      lastCharOverlap_ = true;
    } else {
      if (lastCharOverlap_ || delta < kMinCharGap * f || delta > kMaxCharGap * f ||
          shift > kMaxBaseShift || f != currentFontSize_) {
        endWord();
      }
      lastCharOverlap_ = false;
    }
  } else {
    lastCharOverlap_ = false;
  }

  if (unicodeCount > 0 && charCount_ + unicodeCount > limits::kMaxTextPageChars) {
    charPos_ += byteCount;
    return;
  }
  if (unicodeCount > 0) {
    charCount_ += unicodeCount;
    if (!currentWord_) beginWord(state, x, y);
    const int32_t rot = currentWord_->rotation;
    if ((rot == 0 && w1 < 0) || (rot == 1 && h1 < 0) || (rot == 2 && w1 > 0) ||
        (rot == 3 && h1 > 0)) {
      endWord();
      beginWord(state, x + dx, y + dy);
      x1 += w1;
      y1 += h1;
      w1 = -w1;
      h1 = -h1;
    }
    const double cw = w1 / unicodeCount, ch = h1 / unicodeCount;
    for (int32_t i = 0; i < unicodeCount; ++i) {
      currentWord_->addChar(x1 + i * cw, y1 + i * ch, cw, ch, unicode[i]);
    }
  }

  if (currentWord_) currentWord_->charLen += byteCount;
  charPos_ += byteCount;
}

void TextCapturePage::beginWord(const GraphicsState& state, double x, double y) {
  // A word started while one is open (text inside a Type 3 glyph) nests.
  if (currentWord_) {
    ++nest_;
    return;
  }
  // The reading rotation from the text-to-device matrix.
  double m[4];
  state.fontTransform(m);
  m[0] *= state.horizontalScaling();
  m[1] *= state.horizontalScaling();
  const PdfFont* font = state.font();
  if (font && font->kind() == FontKind::Type3) {
    const double* fm = font->fontMatrix();
    const double t[4] = {fm[0] * m[0] + fm[1] * m[2], fm[0] * m[1] + fm[1] * m[3],
                         fm[2] * m[0] + fm[3] * m[2], fm[2] * m[1] + fm[3] * m[3]};
    std::copy(t, t + 4, m);
  }
  int32_t rot;
  if (std::fabs(m[1] * m[2]) >= std::fabs(m[0] * m[3])) {
    rot = m[2] > 0 ? 1 : 3;
  } else {
    rot = m[3] >= 0 ? 2 : 0;
  }
  double x0, y0;
  state.transform(x, y, &x0, &y0);
  const double ascent = currentFont_ ? currentFont_->ascent : 0.95;
  const double descent = currentFont_ ? currentFont_->descent : -0.35;
  currentWord_.emplace(rot, x0, y0, ascent, descent, currentFont_, currentFontSize_, charPos_);
}

void TextCapturePage::endWord() {
  if (nest_ > 0) {
    --nest_;
    return;
  }
  if (currentWord_) {
    if (currentWord_->length() > 0) pools_[currentWord_->rotation].push_back(std::move(*currentWord_));
    currentWord_.reset();
  }
}

void TextCapturePage::finish() {
  endWord();
  flows_.clear();
  for (auto& pool : pools_) {
    if (pool.empty()) continue;
    std::vector<size_t> order(pool.size());
    std::iota(order.begin(), order.end(), size_t{0});
    if (!rawOrder_) {
      // Top to bottom in reading order, then along the line. Keys are made
      // finite first: the sort needs a strict weak order.
      std::stable_sort(order.begin(), order.end(), [&pool](size_t a, size_t b) {
        const double ba = finiteOrZero(readingBase(pool[a])), bb = finiteOrZero(readingBase(pool[b]));
        if (ba != bb) return ba < bb;
        return finiteOrZero(readingStart(pool[a])) < finiteOrZero(readingStart(pool[b]));
      });
    }
    TextCaptureFlow flow;
    double lineBase = 0;
    for (size_t i : order) {
      TextCaptureWord& w = pool[i];
      const double base = readingBase(w);
      const double size = std::fabs(w.fontSize);
      const bool newBlock = flow.empty() || !(std::fabs(base - lineBase) <= kBlockLineGap * size);
      const bool newLine = newBlock || !(std::fabs(base - lineBase) <= kLineBaseSlack * size);
      if (newBlock) flow.emplace_back();
      if (newLine) {
        flow.back().emplace_back();
        lineBase = base;
      }
      flow.back().back().push_back(std::move(w));
    }
    pool.clear();
    // Each line reads along its direction, whatever its words' base lines.
    if (!rawOrder_) {
      for (TextCaptureBlock& block : flow) {
        for (TextCaptureLine& line : block) {
          std::stable_sort(line.begin(), line.end(), [](const TextCaptureWord& a, const TextCaptureWord& b) {
            return finiteOrZero(readingStart(a)) < finiteOrZero(readingStart(b));
          });
        }
      }
    }
    flows_.push_back(std::move(flow));
  }
}

bool TextCapturePage::containsText() const {
  for (const TextCaptureFlow& flow : flows_) {
    for (const TextCaptureBlock& block : flow) {
      for (const TextCaptureLine& line : block) {
        if (!line.empty()) return true;
      }
    }
  }
  return false;
}
