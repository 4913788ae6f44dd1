/*
 * Tests CProgressRange clamping, update brackets and observer removal during notification.
 * Recorder observers log the position at each notification and may remove themselves while they
 * are told.
 */
#include "pelquin/progress_range.h"

#include <gtest/gtest.h>

#include <limits>

namespace pelquin {
namespace {

// Logs the position seen at each notification. When remove_on_call is set, it leaves the range on
// its first notification.
struct Recorder : CProgressRange::Observer {
  void RangeChanged(CProgressRange& range) override {
    positions.push_back(range.Position());
    if (remove_on_call) range.RemoveObserver(this);
  }
  std::vector<int64_t> positions;
  bool remove_on_call = false;
};

TEST(ProgressRange, PositionsStayInsideTheRange) {
  // The range is 10 to 20 with step 3. The cases run in order on this one range, so each starts
  // where the previous one left the position.
  fw::CRef<CProgressRange> range(new CProgressRange(10, 20, 3));
  const struct {
    const char* what;
    void (*act)(CProgressRange&);
    int64_t position;
  } cases[] = {
      {"below", [](CProgressRange& r) { r.SetPosition(3); }, 10},
      {"inside", [](CProgressRange& r) { r.SetPosition(15); }, 15},
      {"above", [](CProgressRange& r) { r.SetPosition(99); }, 20},
      {"advance by the step", [](CProgressRange& r) { r.SetPosition(10), r.Advance(2); }, 16},
      {"advance past the end",
       [](CProgressRange& r) { r.Advance(std::numeric_limits<int64_t>::max()); }, 20},
      {"backwards past the start", [](CProgressRange& r) { r.Advance(-1000); }, 10},
      {"new bounds clamp", [](CProgressRange& r) { r.SetPosition(20), r.SetRange(0, 5); }, 5},
      {"an empty range", [](CProgressRange& r) { r.SetRange(7, 2), r.SetPosition(100); }, 7},
  };
  // Traced: 10+3*2 gives 16; 16+3*INT64_MAX clamps to 20; 20-3000 clamps to 10; 20 in [0,5]
  // becomes 5; SetRange(7,2) gives [7,7], so 100 clamps to 7.
  for (const auto& c : cases) {
    c.act(*range);
    EXPECT_EQ(range->Position(), c.position) << c.what;
  }
}

// SetPosition(5) notifies. The repeat and SetCancel(false) change nothing. Inside the double
// bracket, SetRange(0,50) and SetPosition(0) are held back, and only the outer End sends one
// notification, with position 0. The empty bracket sends none. After b is removed, SetCancel(true)
// reaches only a.
TEST(ProgressRange, ObserversHearEveryChangeOrOnceAfterABracket) {
  fw::CRef<CProgressRange> range(new CProgressRange(0, 100));
  Recorder a, b;
  range->AddObserver(&a);
  range->AddObserver(&b);
  range->SetPosition(5);
  range->SetPosition(5);  // no change, no news
  range->SetCancel(false);
  range->BeginUpdate();
  range->BeginUpdate();
  range->SetRange(0, 50);
  range->SetPosition(0);
  range->EndUpdate();
  EXPECT_EQ(a.positions, (std::vector<int64_t>{5})) << "held inside the bracket";
  range->EndUpdate();
  range->BeginUpdate();
  range->EndUpdate();  // nothing changed
  range->EndUpdate();  // unbalanced: harmless
  EXPECT_EQ(a.positions, (std::vector<int64_t>{5, 0}));
  range->RemoveObserver(&b);
  range->SetCancel(true);
  EXPECT_TRUE(range->CancelRequested());
  EXPECT_EQ(a.positions, (std::vector<int64_t>{5, 0, 0}));
  EXPECT_EQ(b.positions, (std::vector<int64_t>{5, 0}));
}

// The first Advance reaches both observers, because Changed iterates a copy of the list, and
// `leaving` removes itself. The second Advance reaches only `staying`.
TEST(ProgressRange, AnObserverMayLeaveWhileItIsTold) {
  fw::CRef<CProgressRange> range(new CProgressRange(0, 10));
  Recorder leaving, staying;
  leaving.remove_on_call = true;
  range->AddObserver(&leaving);
  range->AddObserver(&staying);
  range->Advance(1);
  range->Advance(1);
  EXPECT_EQ(leaving.positions, (std::vector<int64_t>{1}));
  EXPECT_EQ(staying.positions, (std::vector<int64_t>{1, 2}));
}

}  // namespace
}  // namespace pelquin
