#include "util/gmem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GMemTest, ZeroAndNegativeSizesGiveNull) {
  EXPECT_EQ(checkedAlloc(0), nullptr);
  EXPECT_EQ(checkedAlloc(-5), nullptr);
  EXPECT_EQ(checkedAllocArray(0, 4), nullptr);
  EXPECT_EQ(checkedRealloc(nullptr, 0), nullptr);
  // Realloc to size 0 frees the block (the sanitizer build sees a leak if not).
  void* p = checkedAlloc(16);
  EXPECT_EQ(checkedRealloc(p, 0), nullptr);
  p = checkedAllocArray(4, 4);
  EXPECT_EQ(checkedReallocArray(p, 0, 4), nullptr);
  checkedFree(nullptr);
}

TEST(GMemTest, ImpossibleArraySizesThrow) {
  struct Case {
    int32_t count;
    int32_t size;
  };
  const Case cases[] = {
      {0x40000000, 4},  // count * size overflows
      {-1, 4},          // negative count
      {4, 0},           // zero item size
      {4, -8},          // negative item size
      {0x7fffffff / 4, 4},  // count must stay below 0x7fffffff / size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.size));
    EXPECT_THROW(checkedAllocArray(c.count, c.size), GMemException);
    EXPECT_THROW(checkedReallocArray(nullptr, c.count, c.size), GMemException);
  }
}

TEST(GMemTest, ReallocKeepsTheContents) {
  void* p = checkedAlloc(8);
  std::memcpy(p, "abcdefg", 8);
  p = checkedRealloc(p, 64);
  EXPECT_STREQ(static_cast<char*>(p), "abcdefg");
  p = checkedReallocArray(p, 32, 4);
  EXPECT_STREQ(static_cast<char*>(p), "abcdefg");
  checkedFree(p);
}

TEST(GMemTest, CopyCStringMakesAnIndependentCopy) {
  const char text[] = "font name";
  char* copy = copyCString(text);
  EXPECT_STREQ(copy, text);
  EXPECT_NE(copy, text);
  checkedFree(copy);
}

}  // namespace
