// FaxCodeTables: single-look-up decoding tables for the code words of
// ITU-T T.4 (Group 3) and T.6 (Group 4) fax coding: the two-dimensional
// mode codes and the white and black run-length codes (terminating codes
// 0-63, make-up codes 64-1728 and the shared extended make-up codes
// 1792-2560).
//
// The tables are indexed by the next kModeBits, kWhiteBits or kBlackBits of
// input, most significant bit first (the longest code of each kind). An
// entry packs the code length and the value; length 0 marks a bit pattern
// that starts no code (the end-of-line code 000000000001 is not a run code
// and reads as invalid here). The tables are built once and shared.
#pragma once

#include <cstdint>

// The two-dimensional coding modes (T.4, 4.2.1.3).
enum class FaxMode : uint8_t {
  Pass,
  Horizontal,
  Vertical0,
  VerticalRight1,
  VerticalRight2,
  VerticalRight3,
  VerticalLeft1,
  VerticalLeft2,
  VerticalLeft3,
};

class FaxCodeTables {
public:
  static constexpr int kModeBits = 7;
  static constexpr int kWhiteBits = 12;
  static constexpr int kBlackBits = 13;

  static const FaxCodeTables& get();

  // Run entries: length << 12 | run (run up to 2560).
  static int runLength(uint16_t e) { return e >> 12; }
  static int32_t runValue(uint16_t e) { return e & 0xFFF; }
  // Mode entries: length << 4 | FaxMode.
  static int modeLength(uint8_t e) { return e >> 4; }
  static FaxMode modeValue(uint8_t e) { return static_cast<FaxMode>(e & 0xF); }

  uint8_t mode[1 << kModeBits];
  uint16_t white[1 << kWhiteBits];
  uint16_t black[1 << kBlackBits];

private:
  FaxCodeTables();
};
