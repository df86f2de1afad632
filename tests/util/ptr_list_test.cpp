#include "util/ptr_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

void* item(intptr_t i) { return reinterpret_cast<void*>(i); }

TEST(PtrListTest, DoublesWhenFullAndHalvesWhenHalfEmpty) {
  PtrList list;
  EXPECT_EQ(list.capacity(), 8);
  EXPECT_EQ(list.count(), 0);
  std::vector<int32_t> capacities;
  for (intptr_t i = 1; i <= 17; ++i) {
    EXPECT_EQ(list.append(item(i)), i);
    capacities.push_back(list.capacity());
  }
  EXPECT_EQ(capacities[7], 8);   // 8 items fit
  EXPECT_EQ(capacities[8], 16);  // the 9th doubles
  EXPECT_EQ(capacities[16], 32);
  for (intptr_t i = 0; i < 17; ++i) EXPECT_EQ(list.get(static_cast<int32_t>(i)), item(i + 1));

  // Removing: capacity shrinks by capacity / 2 whenever that many slots are free.
  struct Step {
    int32_t countAfter;
    int32_t capacityAfter;
  };
  const Step steps[] = {{16, 16}, {15, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}, {0, 1}};
  for (const Step& s : steps) {
    while (list.count() > s.countAfter) list.removeAt(0);
    SCOPED_TRACE(s.countAfter);
    EXPECT_EQ(list.capacity(), s.capacityAfter);
  }
  // Still usable after shrinking to one slot.
  list.append(item(5));
  list.append(item(6));
  EXPECT_EQ(list.capacity(), 2);
  EXPECT_EQ(list.get(1), item(6));
}

TEST(PtrListTest, RemoveAtMovesTheTailDown) {
  PtrList list;
  for (intptr_t i = 0; i < 5; ++i) list.append(item(i));
  EXPECT_EQ(list.removeAt(1), item(1));
  EXPECT_EQ(list.removeAt(3), item(4));  // the last one
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.get(0), item(0));
  EXPECT_EQ(list.get(1), item(2));
  EXPECT_EQ(list.get(2), item(3));
}

TEST(PtrListTest, FixedIncrementGrowsAndShrinksBySteps) {
  PtrList list(3);
  for (intptr_t i = 0; i < 9; ++i) list.append(item(i));
  EXPECT_EQ(list.capacity(), 11);  // 8, then 11
  list.removeAt(0);                // 8 left, 3 free: shrink by 3
  EXPECT_EQ(list.capacity(), 8);
  list.removeAt(0);                // 7 left, 1 free
  EXPECT_EQ(list.capacity(), 8);
  for (int i = 0; i < 7; ++i) list.removeAt(0);
  EXPECT_EQ(list.count(), 0);
  // Shrunk down to a small array, the list grows again.
  for (intptr_t i = 0; i < 4; ++i) list.append(item(i));
  EXPECT_EQ(list.get(3), item(3));
}

}  // namespace
