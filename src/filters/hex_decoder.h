// HexDecoder ("ASCIIHexDecode", "AHx"): pairs of hex digits to bytes.
//
// Whitespace (space, TAB, LF, VT, FF, CR) is skipped; ">" ends the data. A
// non-digit counts as 0; an odd final digit before ">" is the high half of a
// last byte; data that ends without ">" yields one final 0 byte.
#pragma once

#include "filters/decode_stage.h"

class HexDecoder final : public DecodeStage {
public:
  explicit HexDecoder(std::unique_ptr<PdfStream> inner) : DecodeStage(std::move(inner)) {}

  DecoderKind kind() const override { return DecoderKind::AsciiHex; }
  int nextByte() override;
  int peekByte() override;

protected:
  bool resetsByStage() const override { return true; }
  void resetStage() override;

private:
  int lookAhead_ = -1;  // the decoded byte peekByte() saw, or -1
  bool ended_ = false;
};
