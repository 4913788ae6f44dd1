#include "poi/container/sparse_table.h"

#include <gtest/gtest.h>

namespace poi {
namespace {

// Entries written before the table grows or shrinks keep their values,
// whether their group was made short (a small table) or whole.
TEST(SparseTable, KeepsEntriesAcrossGrowingAndShrinking) {
  struct Case {
    uint32_t first, then, written;
  } cases[] = {{3, 4, 2},        {3, 2000, 2},       {600, 601, 599},
               {600, 5000, 513}, {1024, 1025, 1023}, {700, 100, 50}};
  for (const Case& c : cases) {
    CSparseTable<uint32_t> table;
    table.Resize(c.first);
    EXPECT_EQ(table.Find(c.written), nullptr);
    EXPECT_EQ(table.Get(c.written), 0u);
    table[c.written] = 7;
    table[0] = 5;
    table.Resize(c.then);
    EXPECT_EQ(table.size(), c.then);
    EXPECT_EQ(table.Get(0), 5u) << c.first << " -> " << c.then;
    if (c.written < c.then) {
      EXPECT_EQ(table.Get(c.written), 7u) << c.first << " -> " << c.then;
    }
    table[c.then - 1] = 9;
    EXPECT_EQ(table.Get(c.then - 1), 9u);
  }
}

}  // namespace
}  // namespace poi
