/*
 * Tests StringMap, a hash map from ByteString keys to void* values. By default the map owns its
 * keys and deletes them; constructing it with false leaves them to the caller. Adding an existing
 * key keeps the older entry under the newer one, and each remove uncovers the next older entry.
 * Iteration uses a heap iterator that nextEntry frees when entries run out and endIteration frees
 * on an early stop.
 */
#include "util/string_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

void* value(intptr_t i) { return reinterpret_cast<void*>(i); }

// The table starts with 7 buckets and grows to 2n + 1 when an add would pass one entry per bucket.
// The 8th key gives 15, and 209 keys end at 255.
TEST(StringMapTest, GrowsBeforeTheLoadFactorPassesOne) {
  StringMap map;
  EXPECT_EQ(map.bucketCount(), 7);
  const int32_t expectedBuckets[] = {7, 7, 7, 7, 7, 7, 7, 15, 15};
  for (int i = 0; i < 9; ++i) {
    // Each key is heap-allocated because the map takes ownership of it.
    map.add(new ByteString(ByteString::format("key{0:d}", i)), value(i + 1));
    SCOPED_TRACE(i);
    EXPECT_EQ(map.count(), i + 1);
    EXPECT_EQ(map.bucketCount(), expectedBuckets[i]);
  }
  for (int i = 0; i < 200; ++i) map.add(new ByteString(ByteString::format("more{0:d}", i)), value(1));
  EXPECT_EQ(map.bucketCount(), 255);  // 7, 15, 31, 63, 127, 255
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(map.lookup(ByteString::format("key{0:d}", i)), value(i + 1));
  }
  EXPECT_EQ(map.lookup("absent"), nullptr);
}

// remove returns the newest value for the key. The older entry then answers lookups until it too
// is removed, and a third remove finds nothing.
TEST(StringMapTest, NewerEntryShadowsOlderUntilRemoved) {
  StringMap map;
  map.add(new ByteString("k"), value(1));
  map.add(new ByteString("k"), value(2));
  EXPECT_EQ(map.lookup("k"), value(2));
  EXPECT_EQ(map.remove("k"), value(2));
  EXPECT_EQ(map.lookup(ByteString("k")), value(1));
  EXPECT_EQ(map.count(), 1);
  EXPECT_EQ(map.remove(ByteString("k")), value(1));
  EXPECT_EQ(map.remove("k"), nullptr);
  EXPECT_EQ(map.count(), 0);
}

// Over 100 adds force several rehashes, yet the newer "font" still shadows the older one
// afterwards.
TEST(StringMapTest, ShadowingSurvivesGrowth) {
  StringMap map;
  map.add(new ByteString("font"), value(1));
  map.add(new ByteString("font"), value(2));
  for (int i = 0; i < 100; ++i) map.add(new ByteString(ByteString::format("f{0:d}", i)), value(9));
  EXPECT_EQ(map.lookup("font"), value(2));
  EXPECT_EQ(map.remove("font"), value(2));
  EXPECT_EQ(map.lookup("font"), value(1));
}

// Keys are compared by length as well as bytes, so "a" and "a\0b" are separate entries.
TEST(StringMapTest, KeysWithInnerZeroBytesAreDistinct) {
  StringMap map;
  map.add(new ByteString("a\0b", 3), value(1));
  map.add(new ByteString("a"), value(2));
  EXPECT_EQ(map.lookup(ByteString("a\0b", 3)), value(1));
  EXPECT_EQ(map.lookup("a"), value(2));
}

TEST(StringMapTest, IterationVisitsEveryEntryAndDeletesItsIterator) {
  StringMap map;
  std::map<std::string, intptr_t> expected;
  for (int i = 0; i < 20; ++i) {
    ByteString* key = new ByteString(ByteString::format("n{0:d}", i));
    expected[std::string(key->chars())] = i;
    map.add(key, value(i));
  }
  std::map<std::string, intptr_t> seen;
  StringMap::Iterator* it;
  map.beginIteration(&it);
  ByteString* key;
  void* v;
  while (map.nextEntry(&it, &key, &v)) seen[std::string(key->chars())] = reinterpret_cast<intptr_t>(v);
  // Reaching the end sets the caller's iterator pointer to null, and the map frees the iterator.
  EXPECT_EQ(it, nullptr);  // deleted by nextEntry at the end
  EXPECT_EQ(seen, expected);

  map.beginIteration(&it);
  ASSERT_TRUE(map.nextEntry(&it, &key, &v));
  map.endIteration(&it);  // early end frees it
  EXPECT_EQ(it, nullptr);

  StringMap empty;
  empty.beginIteration(&it);
  EXPECT_FALSE(empty.nextEntry(&it, &key, &v));
  EXPECT_EQ(it, nullptr);
}

// With false, neither remove nor the map's destruction deletes the stack-allocated key, which is
// checked afterwards.
TEST(StringMapTest, MapWithoutKeyOwnershipLeavesKeysAlone) {
  ByteString key("borrowed");
  {
    StringMap map(false);
    map.add(&key, value(3));
    EXPECT_EQ(map.lookup("borrowed"), value(3));
    EXPECT_EQ(map.remove("borrowed"), value(3));
    map.add(&key, value(4));
  }  // destroying the map must not delete the key (the sanitizer build checks)
  EXPECT_EQ(key.compare("borrowed"), 0);
}

}  // namespace
