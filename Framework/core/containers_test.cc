/*
 * Tests the core containers, each against an expected result or a standard-library model. CArray
 * is checked for capacity doubling, element shifting and balanced reference counts, and CList for
 * positional inserts and removals, checked against a vector with periodic tree checks. CSortedList
 * is tested with and without duplicates, CKeyValueList for byte-ordered unique keys,
 * SplitWideString for empty pieces, and CLruOrder against a std::list through random operations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <vector>

#include "core/array.h"
#include "core/key_value_list.h"
#include "core/list.h"
#include "core/lru_order.h"
#include "core/split.h"

namespace fw {
namespace {

using N = CNarrowString;

TEST(Array, GrowthDoublesTheCapacityAndKeepsTheElements) {
  auto a = MakeRef<CArray<int>>();
  // The default capacity is 10; the eleventh append fills the block, so Grow doubles it to 20 and
  // copies the ten elements across.
  EXPECT_EQ(a->Capacity(), 10u);
  for (int i = 0; i < 10; ++i) a->Append(i);
  EXPECT_EQ(a->Capacity(), 10u);
  a->Append(10);
  EXPECT_EQ(a->Capacity(), 20u);
  ASSERT_EQ(a->Count(), 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ((*a)[i], i);
}

TEST(Array, InsertAndRemoveShiftElements) {
  auto a = MakeRef<CArray<N>>();
  for (const char* s : {"a", "c", "d"}) a->Append(N(s));
  // Inserting "b" at 1 and then "0" at 0 turns "acd" into "0abcd"; removing index 0 and then index
  // 3 (the "d") leaves "abc".
  a->Insert(1, N("b"));
  a->Insert(0, N("0"));
  std::string all;
  for (const N& s : *a) all += s.Text();
  EXPECT_EQ(all, "0abcd");
  a->Remove(0);
  a->Remove(3);
  all.clear();
  for (const N& s : *a) all += s.Text();
  EXPECT_EQ(all, "abc");
  // With full set, the count starts at the capacity of 4 and each element is value-initialised, so
  // index 3 reads 0.
  auto full = MakeRef<CArray<int>>(4, true);
  EXPECT_EQ(full->Count(), 4);
  EXPECT_EQ((*full)[3], 0);
}

// Counts live instances through an external counter: construction increments it and destruction
// decrements it. The destructor is protected, so instances are held through CRef rather than
// deleted directly.
class Counted : public CRefObject {
 public:
  explicit Counted(int* alive) : alive_(alive) { ++*alive_; }

 protected:
  ~Counted() override { --*alive_; }

 private:
  int* alive_;
};

TEST(Array, ReferencesStayBalancedThroughGrowthRemovalAndRelease) {
  int alive = 0;
  {
    auto a = MakeRef<CArray<CRef<Counted>>>();
    CRef<Counted> kept = MakeRef<Counted>(&alive);
    for (int i = 0; i < 25; ++i) a->Append(MakeRef<Counted>(&alive));
    a->Insert(3, kept);  // inserting an element while the array grows
    // That is 25 appended objects plus the one held in kept.
    EXPECT_EQ(alive, 26);
    // One reference is held by kept and the other by the array slot it was copied into.
    EXPECT_EQ(kept->RefCount(), 2);
    a->Remove(3);
    a->Clear();
    EXPECT_EQ(kept->RefCount(), 1);  // the slot was overwritten by the shift
  }
  // Releasing the storage block destroys every element up to the capacity, including those left
  // beyond the count by Remove and Clear, so every counted object is gone.
  EXPECT_EQ(alive, 0);
  {
    // An element inserted from the array itself while it grows.
    auto a = MakeRef<CArray<N>>();
    for (int i = 0; i < 10; ++i) a->Append(N::FromInteger(i));
    // With count 10 at capacity 10 this insert grows the array; Insert copies (*a)[9] before Grow
    // releases the old block that holds it.
    a->Insert(0, (*a)[9]);
    EXPECT_STREQ((*a)[0].Text(), "9");
  }
}

TEST(List, InsertingIntoAnEmptyListAtAnyIndexGivesIndex0) {
  auto list = MakeRef<CList<int>>();
  list->Insert(5, 42);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Element(0), 42);
  list->Remove(0);
  EXPECT_EQ(list->Count(), 0);
  list->Append(1);
  EXPECT_EQ(list->Element(0), 1);
}

TEST(List, ThousandFrontInsertsAreReversedAndBalanced) {
  auto list = MakeRef<CList<int>>();
  // Each front insert pushes the earlier values back, so value v ends at index 999 - v; index 500
  // holds 499.
  for (int i = 0; i < 1000; ++i) list->Insert(0, i);
  EXPECT_TRUE(list->CheckTree());
  EXPECT_EQ(list->Element(0), 999);
  EXPECT_EQ(list->Element(500), 499);
  EXPECT_EQ(list->Element(999), 0);
}

TEST(List, RandomEditsMatchAVector) {
  auto list = MakeRef<CList<N>>();
  std::vector<std::string> model;
  // A fixed seed makes the edit sequence the same on every run.
  std::mt19937 rng(3);
  for (int step = 0; step < 3000; ++step) {
    const int n = static_cast<int>(model.size());
    // Inserts happen when the list is empty or when rng() % 3 is nonzero (two cases in three);
    // otherwise one element is removed.
    if (n == 0 || rng() % 3) {
      // Insert positions range over 0..n, so appends at the end are included, while removals use
      // 0..n-1.
      const int at = static_cast<int>(rng() % (n + 1));
      const std::string text = std::to_string(step);
      list->Insert(at, N(text.c_str()));
      model.insert(model.begin() + at, text);
    } else {
      const int at = static_cast<int>(rng() % n);
      list->Remove(at);
      model.erase(model.begin() + at);
    }
    if (step % 100 == 0) {
      ASSERT_TRUE(list->CheckTree()) << step;
    }
  }
  ASSERT_EQ(list->Count(), static_cast<int>(model.size()));
  for (int i = 0; i < list->Count(); ++i) ASSERT_EQ(list->Element(i).Text(), model[i]);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
}

struct IntCompare {
  // Returns -1, 0 or 1, the three-way result the sorted list orders by.
  int operator()(int a, int b) const { return a < b ? -1 : a > b ? 1 : 0; }
};

TEST(SortedList, KeepsOrderAndHandlesDuplicatesByFlag) {
  auto unique = MakeRef<CSortedList<int, IntCompare>>(false);
  auto dupes = MakeRef<CSortedList<int, IntCompare>>(true);
  for (int v : {5, 1, 3, 3, 9}) {
    unique->Insert(v);
    dupes->Insert(v);
  }
  // Without duplicates, the second 3 is rejected and Insert reports that with -1.
  EXPECT_EQ(unique->Count(), 4);
  EXPECT_EQ(unique->Insert(3), -1);
  EXPECT_EQ(dupes->Count(), 5);
  EXPECT_EQ(dupes->Insert(3), 2);  // after the first equal element
  EXPECT_EQ(dupes->Insert(0), 0);
  // The list then holds 0,1,3,3,3,5,9, so 10 lands at index 7, the count.
  EXPECT_EQ(dupes->Insert(10), 7);
  std::vector<int> seen;
  for (int i = 0; i < dupes->Count(); ++i) seen.push_back(dupes->ElementAt(i));
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 3, 3, 3, 5, 9, 10}));
  EXPECT_EQ(dupes->IndexOf(5), 5);
  EXPECT_EQ(dupes->IndexOf(4), -1);
  // Remove returns the index the removed element had (2, the first of the 3s), or -1 when the
  // value is absent.
  EXPECT_EQ(dupes->Remove(3), 2);
  EXPECT_EQ(dupes->Remove(4), -1);
  int found = 0;
  // After that removal the order is 0,1,3,3,5,9,10, so 9 sits at index 5; its stored copy is
  // written to found.
  EXPECT_EQ(dupes->Find(9, &found), 5);
  EXPECT_EQ(found, 9);
  EXPECT_EQ(dupes->RemoveAt(0), 0);
  EXPECT_TRUE(dupes->CheckTree());
}

TEST(KeyValueList, OneValuePerKeyInByteOrder) {
  auto kv = MakeRef<CKeyValueList>();
  kv->SetText(N("2"), N("b"));
  kv->SetText(N("10"), N("x"));
  kv->SetText(N("1"), N("a"));
  // Keys are ordered by bytes, so "10" sorts between "1" and "2".
  EXPECT_STREQ(kv->At(0).key.Text(), "1");
  EXPECT_STREQ(kv->At(1).key.Text(), "10");
  EXPECT_STREQ(kv->At(2).key.Text(), "2");

  // Insert rejects an existing key with -1, whereas SetText on an existing key replaces its value
  // and keeps the count at 3.
  EXPECT_EQ(kv->Insert(CKeyValue{N("1"), N("a")}), -1);
  EXPECT_EQ(kv->Count(), 3);
  kv->SetText(N("10"), N("y"));
  EXPECT_EQ(kv->Count(), 3);
  EXPECT_STREQ(kv->GetText(N("10")).Text(), "y");
  EXPECT_STREQ(kv->GetText(N("missing")).Text(), "");
  EXPECT_FALSE(kv->HasKey(N("missing")));
  // Keys must match exactly: a trailing space makes a different key.
  EXPECT_FALSE(kv->HasKey(N("1 ")));
  EXPECT_TRUE(kv->HasKey(N("2")));

  kv->SetNumber(N("volume"), -12);
  EXPECT_EQ(kv->GetNumber(N("volume")), -12);
  // A value that is not a number and a key that is missing both read as 0.
  EXPECT_EQ(kv->GetNumber(N("2")), 0);  // not a number
  EXPECT_EQ(kv->GetNumber(N("nothing")), 0);
}

TEST(Split, PiecesWithAndWithoutSkippingRepeats) {
  struct Case {
    const char16_t* text;
    bool skip;
    std::vector<std::u16string> pieces;
  } cases[] = {
      {u"a,,b", false, {u"a", u"", u"b"}},
      {u"a,,b", true, {u"a", u"b"}},
      {u"a,", false, {u"a", u""}},
      {u",a", true, {u"", u"a"}},
      {u",a", false, {u"", u"a"}},
      {u"", false, {u""}},
      {u"abc", true, {u"abc"}},
  };
  for (const auto& c : cases) {
    auto pieces = SplitWideString(CWideString(c.text), u',', c.skip);
    std::vector<std::u16string> got;
    for (const CWideString& p : *pieces) got.emplace_back(p.View());
    EXPECT_EQ(got, c.pieces);
  }
}

// Random pushes at both ends, removals and touches against a plain list: the
// links read the same order from either end after every step.
TEST(LruOrder, KeepsTheOrderOfAPlainListThroughEveryOperation) {
  struct Slot {
    // CLruOrder reaches each slot's links through the vector passed to every call, addressing
    // slots by index.
    CLruLinks lru;
  };
  constexpr int32_t kSlots = 9;
  std::vector<Slot> slots(kSlots);
  CLruOrder order;
  std::list<int32_t> model;  // newest first
  std::mt19937 random(7);
  for (int step = 0; step < 4000; ++step) {
    const int32_t slot = static_cast<int32_t>(random() % kSlots);
    const bool linked = std::find(model.begin(), model.end(), slot) != model.end();
    const unsigned action = random() % 3;
    // An unlinked slot is pushed at the newest end for action 0 and at the oldest end otherwise; a
    // linked slot is removed for action 0 and otherwise touched, moving it to the newest end.
    if (!linked && action == 0) {
      order.PushNewest(slots, slot);
      model.push_front(slot);
    } else if (!linked) {
      order.PushOldest(slots, slot);
      model.push_back(slot);
    } else if (action == 0) {
      order.Remove(slots, slot);
      model.remove(slot);
    } else {
      order.Touch(slots, slot);
      model.remove(slot);
      model.push_front(slot);
    }
    std::vector<int32_t> forward, backward;
    // A negative link ends the chain; the size bound also stops a looping chain after kSlots + 1
    // entries, which then fails the comparison.
    for (int32_t i = order.Newest(); i >= 0 && forward.size() <= kSlots; i = slots[i].lru.older)
      forward.push_back(i);
    for (int32_t i = order.Oldest(); i >= 0 && backward.size() <= kSlots; i = slots[i].lru.newer) {
      // The backward walk is stored front-first, so it must equal the forward walk when the newer
      // and older links agree.
      backward.insert(backward.begin(), i);
    }
    ASSERT_EQ(forward, std::vector<int32_t>(model.begin(), model.end())) << "step " << step;
    ASSERT_EQ(backward, forward) << "step " << step;
  }
  order.Clear();
  // -1 marks an empty order at both ends.
  EXPECT_EQ(order.Newest(), -1);
  EXPECT_EQ(order.Oldest(), -1);
}

}  // namespace
}  // namespace fw
