/*
 * Checks the fault-list parser on a full valid list, on rejected items, and on the counter text
 * round trip.
 */
#include "rapi_faults.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(RapiFaults, ParsesTheCommaList) {
  RapiFaults f;
  std::string error;
  ASSERT_TRUE(
      ParseRapiFaults(" refuse , nosignal,init-delay=250,reset-write=3,reset-write = 4,"
                      "cut-after=0,full-after=65536,",
                      &f, &error))
      << error;
  EXPECT_TRUE(f.refuse);
  EXPECT_TRUE(f.no_signal);
  EXPECT_EQ(f.init_delay_ms, 250);
  EXPECT_EQ(f.reset_writes, (std::vector<int64_t>{3, 4}));
  EXPECT_EQ(f.cut_after, 0);
  EXPECT_EQ(f.full_after, 65536);
  // Reparsing an empty text clears fields set by the previous parse.
  ASSERT_TRUE(ParseRapiFaults("", &f, &error));
  EXPECT_FALSE(f.refuse);
  EXPECT_EQ(f.cut_after, -1);
}

TEST(RapiFaults, RefusesWhatItDoesNotKnow) {
  for (const char* bad :
       {"reset", "refuse=1", "reset-write=0", "reset-write=-1", "cut-after=", "cut-after=x",
        "init-delay=99999999999999999999", "full-after=1e3", "nosignal,oops"}) {
    RapiFaults f;
    std::string error;
    EXPECT_FALSE(ParseRapiFaults(bad, &f, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(RapiFaults, CountersTravelOnlyUnderTheirSpec) {
  const RapiFaultCounters counters{12, 3, 70000, true};
  const std::string state = FormatFaultState("cut-after=12", counters);
  const RapiFaultCounters back = ParseFaultState(state, "cut-after=12");
  EXPECT_EQ(back.calls, 12);
  EXPECT_EQ(back.writes, 3);
  EXPECT_EQ(back.bytes, 70000);
  EXPECT_TRUE(back.cut);
  // A different spec, including the empty one, discards the counters.
  for (const char* other : {"cut-after=13", ""}) {
    EXPECT_EQ(ParseFaultState(state, other).calls, 0) << other;
  }
  // Damaged texts: empty, too few numbers, a cut flag other than 0 or 1, a sign, and a missing
  // blank after the flag.
  for (const char* damaged : {"", "1 2", "1 2 3 x spec", "-1 2 3 0 spec", "1 2 3 0"}) {
    EXPECT_EQ(ParseFaultState(damaged, "spec").calls, 0) << damaged;
  }
}

}  // namespace
}  // namespace platform
