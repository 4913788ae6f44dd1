/*
 * Tests the eviction order of CTextCache, and that cached keys are copies that do not change when
 * the caller's string does.
 */
#include "localisation/text_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace fw {
namespace {

CNarrowString Key(int i) { return CNarrowString::FromInteger(i); }

TEST(TextCache, EvictsTheLeastRecentlyUsedText) {
  CTextCache cache;
  ASSERT_EQ(cache.Capacity(), 100);
  for (int i = 0; i < 100; ++i) cache.Insert(Key(i), Key(i * 2));
  ASSERT_NE(cache.Find(Key(0)), nullptr);  // 0 becomes the most recent; 1 the oldest
  cache.Insert(Key(100), Key(200));
  EXPECT_EQ(cache.Size(), 100);
  EXPECT_EQ(cache.Find(Key(1)), nullptr);
  ASSERT_NE(cache.Find(Key(0)), nullptr);
  EXPECT_EQ(*cache.Find(Key(0)), Key(0));
  EXPECT_EQ(*cache.Find(Key(100)), Key(200));
  // After 1 was evicted, 2 is the oldest, since 0 and 100 were just found.
  cache.Insert(Key(101), Key(0));  // now 2 goes
  EXPECT_EQ(cache.Find(Key(2)), nullptr);
  EXPECT_NE(cache.Find(Key(3)), nullptr);
  cache.Clear();
  EXPECT_EQ(cache.Size(), 0);
  EXPECT_EQ(cache.Find(Key(3)), nullptr);
}

TEST(TextCache, KeysStayValidWhenTheCallerChangesItsString) {
  CTextCache cache(2);
  CNarrowString key("KLB_TEXT_1");
  cache.Insert(key, "one");
  // This changes only the caller's copy; the cached key still reads KLB_TEXT_1.
  key.MutableText()[0] = 'X';
  ASSERT_NE(cache.Find("KLB_TEXT_1"), nullptr);
  EXPECT_EQ(cache.Find("XLB_TEXT_1"), nullptr);
  cache.Insert("KLB_TEXT_1", "uno");  // replaces in place
  // Replacing a key reuses its slot, so the size stays 1.
  EXPECT_EQ(cache.Size(), 1);
  EXPECT_EQ(*cache.Find("KLB_TEXT_1"), CNarrowString("uno"));
}

}  // namespace
}  // namespace fw
