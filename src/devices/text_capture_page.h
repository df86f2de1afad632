// TextCapturePage: the text of one page as the text capture device collects
// it. Characters arrive one by one in device space; the page joins them into
// words (breaking at spaces, gaps, overlaps, base-line and size changes),
// keeps finished words in one pool per reading rotation, and on finish
// groups them into lines, blocks and flows.
//
// Ownership: the page owns its words, lines and font records; font records
// point to the interpreter's PdfFont only to compare identities and are
// never dereferenced after the font changes. Bad input cannot fail here:
// characters off the page, runaway counts of tiny characters, characters
// past the page's bound and glyphs without Unicode values are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "devices/text_capture_word.h"
#include "pdf/object/object_ref.h"

class GraphicsState;

// One font met on the page, by the font's identity.
struct TextCaptureFontInfo {
  bool hasFont = false;
  ObjectRef identity;
  double ascent = 0.95;
  double descent = -0.35;
};

using TextCaptureLine = std::vector<TextCaptureWord>;
using TextCaptureBlock = std::vector<TextCaptureLine>;
using TextCaptureFlow = std::vector<TextCaptureBlock>;

class TextCapturePage {
public:
  explicit TextCapturePage(bool rawOrder) : rawOrder_(rawOrder) {}

  // Clears the page; the size is in device units.
  void start(double pageWidth, double pageHeight);
  // Takes the state's font (null allowed) and its size in device space.
  void updateFont(const GraphicsState& state);
  // One glyph: origin (x, y) and advance (dx, dy) in user space, as the
  // interpreter hands them to OutputDevice::drawGlyph.
  void addChar(const GraphicsState& state, double x, double y, double dx, double dy, uint32_t code,
               int32_t byteCount, const uint32_t* unicode, int32_t unicodeCount);
  // Ends the open word and groups every word into lines, blocks and flows.
  void finish();

  bool containsText() const;
  const std::vector<TextCaptureFlow>& flows() const { return flows_; }
  double pageWidth() const { return pageWidth_; }
  double pageHeight() const { return pageHeight_; }
  double currentFontSize() const { return currentFontSize_; }
  int32_t tinyCount() const { return tinyCount_; }
  // Characters kept in words so far (bounded by limits::kMaxTextPageChars).
  int64_t charCount() const { return charCount_; }

private:
  void beginWord(const GraphicsState& state, double x, double y);
  void endWord();

  bool rawOrder_;
  double pageWidth_ = 0, pageHeight_ = 0;
  std::optional<TextCaptureWord> currentWord_;
  int64_t charPos_ = 0;
  int64_t charCount_ = 0;
  const TextCaptureFontInfo* currentFont_ = nullptr;
  double currentFontSize_ = 0;
  int32_t nest_ = 0;
  int32_t tinyCount_ = 0;
  bool lastCharOverlap_ = false;
  std::vector<TextCaptureWord> pools_[4];
  std::vector<TextCaptureFlow> flows_;
  std::vector<std::unique_ptr<TextCaptureFontInfo>> fonts_;
};
