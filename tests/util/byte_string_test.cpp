/*
 * Tests the basic ByteString operations: storage sizing, construction, appending, insertion and
 * erasure, case conversion, and comparison. A zero byte always follows the last character after
 * each change, even when the text holds inner zeros. The bytes helper compares by length so those
 * inner zeros count.
 */
#include "util/byte_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string bytes(const ByteString& s) { return std::string(s.chars(), s.length()); }

// Below 1 MiB, storage is the smallest power of two, starting at 8, that is greater than the
// length, which leaves room for the terminator: 8 needs 16 and 100 needs 128. From there on,
// length + 1 is rounded up to whole MiB: 0x100000 + 1 rounds to 0x200000, and 0x2fffff + 1 is
// exactly 0x300000.
TEST(ByteStringTest, StorageSizeRoundsToGrowingSteps) {
  struct Case {
    int32_t length;
    int32_t storage;
  };
  const Case cases[] = {
      {0, 8},     {7, 8},     {8, 16},    {15, 16},   {16, 32},
      {31, 32},   {100, 128}, {127, 128}, {128, 256}, {0x100000 - 1, 0x100000},
      // Past 1 MiB storage grows in whole 1 MiB steps.
      {0x100000, 0x200000},   {0x100001, 0x200000},   {0x2fffff, 0x300000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(ByteString::storageSize(c.length), c.storage);
  }
}

// Both a negative length and the largest int32 length throw instead of returning a size.
TEST(ByteStringTest, StorageSizeRejectsImpossibleLengths) {
  EXPECT_THROW(ByteString::storageSize(-1), GMemException);
  EXPECT_THROW(ByteString::storageSize(0x7fffffff), GMemException);
}

// The (pointer, length) constructor keeps inner zeros. The (string, index, count) constructor
// takes count bytes from index, so "hello", 1, 3 gives "ell". A copy gets its own buffer, which is
// why the chars() pointers differ.
TEST(ByteStringTest, ConstructorsCopyExactlyTheGivenBytes) {
  ByteString empty;
  EXPECT_EQ(empty.length(), 0);
  EXPECT_STREQ(empty.chars(), "");

  ByteString withZero("a\0b", 3);
  EXPECT_EQ(withZero.length(), 3);
  EXPECT_EQ(bytes(withZero), std::string("a\0b", 3));
  EXPECT_EQ(withZero.chars()[3], 0);

  ByteString text("hello");
  ByteString sub(text, 1, 3);
  EXPECT_EQ(bytes(sub), "ell");
  ByteString copy(withZero);
  EXPECT_EQ(bytes(copy), bytes(withZero));
  EXPECT_NE(copy.chars(), withZero.chars());
}

TEST(ByteStringTest, AppendKeepsTerminatorAndChains) {
  ByteString s;
  // The overloads append a character, a zero-terminated text, a whole ByteString including its
  // inner zero, and the first n bytes of a text, so "xyz", 2 adds only "xy".
  s.append('a').append("bc").append(ByteString("d\0e", 3)).append("xyz", 2);
  EXPECT_EQ(bytes(s), std::string("abcd\0exy", 8));
  EXPECT_EQ(s.chars()[s.length()], 0);
  // The string passed is the one being grown, and the result must still be exactly two copies, 8
  // bytes becoming 16.
  s.append(s);  // appending itself doubles the text
  EXPECT_EQ(s.length(), 16);
  EXPECT_EQ(bytes(s), std::string("abcd\0exyabcd\0exy", 16));
}

// 0x120000 single-byte appends pass every power-of-two storage step and then the first whole-MiB
// step. The large erase afterwards is compared against std::string::erase on the same data.
TEST(ByteStringTest, LongAppendSequenceKeepsEveryByte) {
  // Crosses several storage steps including the 1 MiB one.
  ByteString s;
  std::string expected;
  for (int i = 0; i < 0x120000; ++i) {
    char c = static_cast<char>('a' + i % 26);
    s.append(c);
    expected.push_back(c);
  }
  EXPECT_EQ(bytes(s), expected);
  s.erase(10, 0x110000);
  expected.erase(10, 0x110000);
  EXPECT_EQ(bytes(s), expected);
}

TEST(ByteStringTest, InsertAndErase) {
  struct Case {
    const char* start;
    int32_t index;
    int32_t n;  // erase count; -1 means insert 'X' instead
    const char* expected;
  };
  // An erase count past the end is clipped, so 99 from index 4 of "abcdef" leaves "abcd".
  // Inserting at index 3 of "abc" appends.
  const Case cases[] = {
      {"abc", 0, -1, "Xabc"}, {"abc", 3, -1, "abcX"}, {"abc", 1, -1, "aXbc"},
      {"abcdef", 1, 2, "adef"}, {"abcdef", 4, 99, "abcd"},  // clipped to the end
      {"abc", 1, 0, "abc"},     {"abc", 1, -5, "abc"},      // n <= 0 does nothing
      {"abcdefgh", 0, 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.index) + " " + std::to_string(c.n));
    ByteString s(c.start);
    if (c.n == -1)
      s.insertChar(c.index, 'X');
    else
      s.erase(c.index, c.n);
    EXPECT_EQ(bytes(s), c.expected);
    // The terminator check runs after every insert and erase, including the one that empties the
    // string.
    EXPECT_EQ(s.chars()[s.length()], 0);
  }
}

// Only ASCII letters change case. Bytes 0xe4 and 0xc4, the digits and the punctuation come back
// unchanged.
TEST(ByteStringTest, ClearAndCaseConversion) {
  ByteString s("Hello, World! \xe4\xc4 09");
  s.toUpperCase();
  EXPECT_EQ(bytes(s), "HELLO, WORLD! \xe4\xc4 09");
  s.toLowerCase();
  EXPECT_EQ(bytes(s), "hello, world! \xe4\xc4 09");
  s.clear();
  EXPECT_EQ(s.length(), 0);
  EXPECT_STREQ(s.chars(), "");
}

// Collapses compare results to -1, 0 or 1, since compare may return any magnitude, such as the
// length difference 3 below.
int sign(int v) { return (v > 0) - (v < 0); }

// Bytes compare as signed chars, so 0x80 (-128) sorts before 'a' (97) and 0xff (-1) before 0x01.
// When one string is a prefix of the other, the longer one is greater.
TEST(ByteStringTest, CompareUsesSignedBytesAndLength) {
  struct Case {
    ByteString a;
    ByteString b;
    int expected;  // sign
  };
  const Case cases[] = {
      {"abc", "abc", 0},
      {"abc", "abd", -1},
      {"b", "abc", 1},
      {ByteString("a\0b", 3), "a", 1},   // prefix: longer is greater
      {"a", ByteString("a\0b", 3), -1},
      {"\x80", "a", -1},                 // 0x80 is negative as a signed byte
      {"\xff", "\x01", -1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a.chars(), c.a.length()) + " vs " + std::string(c.b.chars(), c.b.length()));
    EXPECT_EQ(sign(c.a.compare(c.b)), c.expected);
    // Comparison with a 0-terminated text agrees when b has no inner 0.
    if (static_cast<int32_t>(std::strlen(c.b.chars())) == c.b.length()) {
      EXPECT_EQ(sign(c.a.compare(c.b.chars())), c.expected);
    }
  }
  // compare(ByteString) returns the length difference for a prefix.
  EXPECT_EQ(ByteString("abcde").compare(ByteString("ab")), 3);
  // compare(text) with an inner 0 in this string: this string is longer.
  EXPECT_GT(ByteString("a\0b", 3).compare("a"), 0);
}

}  // namespace
