/*
 * Checks the name-to-code table through its public calls. Adding an existing name replaces its
 * code, and looking up an absent name returns 0. Names are matched byte for byte, including
 * embedded zero bytes and the empty name. The slot count starts at 31 and grows to 63 when an add
 * would pass half full. reserve(n) picks the slot count that n adds would reach, so those adds
 * cause no further growth.
 */
#include "config/name_to_code_table.h"

#include <gtest/gtest.h>

#include <string>

TEST(NameToCodeTableTest, AddLookupAndReplace) {
  NameToCodeTable table;
  EXPECT_EQ(table.lookup("A"), 0);
  table.add("A", 65);
  table.add("Euro", 0x20AC);
  table.add("A", 66);  // replaces, does not add a second entry
  EXPECT_EQ(table.lookup("A"), 66);
  EXPECT_EQ(table.lookup("Euro"), 0x20AC);
  // A prefix of a stored name is a different name, so it reads as absent.
  EXPECT_EQ(table.lookup("Eur"), 0);
  EXPECT_EQ(table.count(), 2);
}

TEST(NameToCodeTableTest, NamesAreByteExact) {
  NameToCodeTable table;
  table.add(std::string_view("a\0b", 3), 1);
  table.add("a", 2);
  table.add("", 3);
  EXPECT_EQ(table.lookup(std::string_view("a\0b", 3)), 1);
  EXPECT_EQ(table.lookup("a"), 2);
  EXPECT_EQ(table.lookup(""), 3);
  // The two bytes "a\0" match neither the one-byte "a" nor the three-byte name, so the length is
  // part of the key.
  EXPECT_EQ(table.lookup(std::string_view("a\0", 2)), 0);
}

TEST(NameToCodeTableTest, GrowsAtHalfFullAndKeepsEveryPair) {
  NameToCodeTable table;
  EXPECT_EQ(table.slotCount(), 31);
  for (int i = 0; i < 15; ++i) table.add("g" + std::to_string(i), i + 1);
  EXPECT_EQ(table.slotCount(), 31);
  table.add("g15", 16);  // 15 entries reached half of 31: grow first
  EXPECT_EQ(table.slotCount(), 63);
  for (int i = 16; i < 5000; ++i) table.add("g" + std::to_string(i), i + 1);
  EXPECT_EQ(table.count(), 5000);
  // After 5000 adds the table is still at most half full.
  EXPECT_LE(table.count() * 2, table.slotCount());
  for (int i = 0; i < 5000; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(table.lookup("g" + std::to_string(i)), i + 1);
  }
}

TEST(NameToCodeTableTest, ReserveGrowsAsFarAsTheAddsWould) {
  // The sizes include 15 and 16, on either side of the growth from 31 to 63 slots.
  for (int n : {0, 1, 15, 16, 31, 32, 4241}) {
    SCOPED_TRACE(n);
    NameToCodeTable grown;
    for (int i = 0; i < n; ++i) grown.add("n" + std::to_string(i), i);
    NameToCodeTable reserved;
    reserved.reserve(n);
    int32_t slots = reserved.slotCount();
    for (int i = 0; i < n; ++i) reserved.add("n" + std::to_string(i), i);
    EXPECT_EQ(reserved.slotCount(), slots);  // no growth while adding
    EXPECT_EQ(reserved.slotCount(), grown.slotCount());
    if (n > 0) {
      EXPECT_EQ(reserved.lookup("n" + std::to_string(n - 1)), n - 1);
    }
  }
}
