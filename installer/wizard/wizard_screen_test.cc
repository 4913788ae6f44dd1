/*
 * Checks CWizardScreen on real skins inside a ScreenTestBed. It covers which navigation buttons a
 * mask builds, when radio and list values reach the settings, what a system close and a timer
 * leave in key 1, and how lists wrap. CRadioPage and CListPage are minimal pages that add a radio
 * pair or one list after the base Build, and taps go through the bed by widget name.
 */
#include "wizard/wizard_screen.h"

#include <gtest/gtest.h>

#include <chrono>

#include "wizard/screen_testing.h"

namespace fw {
namespace {

// A page row of the table with the mask, elements and timer a test needs.
WizardPage TestPage(uint32_t mask, std::span<const PageElement> elements = {},
                    const char* timer_key = nullptr) {
  // Every test page has a frame and no text lines; only the mask, the elements and the timer key
  // vary.
  return {PageId::kDistance, "test", mask, true, elements, {}, timer_key};
}

// Two two-state buttons named as CWizardScreen expects, so UseRadioPair can pair them.
constexpr PageElement kRadios[] = {
    {ElementKind::kTwoStateButton, "KLB_DISTANCE_RADIO_BUTTON1", "KLB_RADIO_BUTTON",
     "RADIO_BUTTON1", nullptr, 4},
    {ElementKind::kTwoStateButton, "KLB_DISTANCE_RADIO_BUTTON2", "KLB_RADIO_BUTTON",
     "RADIO_BUTTON2", nullptr, 5},
};

constexpr PageElement kList[] = {
    {ElementKind::kButton, "KLB_LANG_UP_BUTTON", "KLB_LANG_BUTTON", "LANG_UP", nullptr, 12, 13},
    {ElementKind::kButton, "KLB_LANG_DOWN_BUTTON", "KLB_LANG_BUTTON", "LANG_DOWN", nullptr, 10, 11},
    {ElementKind::kText, "KLB_LANG", nullptr, "LANG_LIST", nullptr},
};

class CRadioPage final : public CWizardScreen {
 public:
  using CWizardScreen::CWizardScreen;
  void Build() override {
    CWizardScreen::Build();
    // The pair is set up after the base Build, when the radio buttons exist.
    UseRadioPair(kKeyDistanceUnit);
  }
};

class CListPage final : public CWizardScreen {
 public:
  CListPage(const WizardPage& page, CWizardSettings& settings, std::vector<int32_t> values)
      : CWizardScreen(page, settings), values_(std::move(values)) {}
  void Build() override {
    CWizardScreen::Build();
    control_.up_button = "LANG_UP";
    control_.down_button = "LANG_DOWN";
    control_.label = "LANG_LIST";
    control_.key = kKeyKeyboard;
    for (int32_t v : values_) control_.list.Add(v, CNarrowString::FromInteger(v));
    // Selecting the stored value before UseList makes the label show it at once; an empty list has
    // nothing to select.
    control_.list.SelectValue(Settings().Get(kKeyKeyboard));
    UseList(&control_);
  }
  std::vector<int32_t> values_;
  CListControl control_;
};

class WizardScreenTest : public ::testing::Test {
 protected:
  CRef<CWizardSettings> settings_ = MakeRef<CWizardSettings>();
};

TEST_F(WizardScreenTest, TheMaskChoosesTheNavigationButtonsButNeverCancel) {
  ScreenTestBed bed("480x272", 2);
  const struct {
    uint32_t mask;
    std::vector<std::string> buttons;
  } cases[] = {
      {7, {"PREVIOUS_BUTTON", "NEXT_BUTTON"}},
      {6, {"NEXT_BUTTON"}},
      {13, {"PREVIOUS_BUTTON", "VALIDATE_BUTTON"}},
      {12, {"VALIDATE_BUTTON"}},
      {4, {}},
  };
  for (const auto& c : cases) {
    const WizardPage page = TestPage(c.mask);
    auto screen = MakeRef<CWizardScreen>(page, *settings_);
    screen->ShowScreen();
    std::vector<std::string> names;
    // The directory lists only widgets, so the frame's elements do not appear, and the order
    // follows NavigationButtons.
    for (const auto& entry : screen->Directory().Entries()) names.emplace_back(entry.name.View());
    EXPECT_EQ(names, c.buttons) << c.mask;
  }
}

TEST_F(WizardScreenTest, NextStoresTwoAndThePageValuesOnlyAsItEnds) {
  ScreenTestBed bed("480x272", 2);
  const WizardPage page = TestPage(7, kRadios);
  const struct {
    const char* radio;
    const char* button;
    int32_t result;
    int32_t stored;
  } cases[] = {
      {"RADIO_BUTTON2", "NEXT_BUTTON", kResultNext, 1},
      {"RADIO_BUTTON1", "PREVIOUS_BUTTON", kResultPrevious, 0},
  };
  for (const auto& c : cases) {
    settings_->Set(kKeyResult, kResultCancel);
    // The stored value starts opposite to the one the tap picks, so the checks show the tap had an
    // effect.
    settings_->Set(kKeyDistanceUnit, c.stored == 1 ? 0 : 1);
    auto screen = MakeRef<CRadioPage>(page, *settings_);
    screen->ShowScreen();
    ASSERT_TRUE(bed.Tap(c.radio));
    EXPECT_EQ(screen->ButtonNamed("RADIO_BUTTON2")->Selected(), c.stored == 1);
    EXPECT_EQ(screen->ButtonNamed("RADIO_BUTTON1")->Selected(), c.stored == 0);
    EXPECT_EQ(settings_->Get(kKeyDistanceUnit), c.stored == 1 ? 0 : 1);  // not yet
    // The navigation tap ends the page, and only then does Closing write the radio choice.
    ASSERT_TRUE(bed.Tap(c.button));
    EXPECT_EQ(settings_->Get(kKeyResult), c.result);
    EXPECT_EQ(settings_->Get(kKeyDistanceUnit), c.stored);
  }
}

TEST_F(WizardScreenTest, TheSystemCloseEndsAPageWithoutAResultOrItsValues) {
  // The script taps the second radio button and then quits while the page runs modally.
  ScreenTestBed bed("480x272", 2, "press RADIO_BUTTON2\nquit\n");
  const WizardPage page = TestPage(7, kRadios);
  settings_->Set(kKeyResult, kResultCancel);
  settings_->Set(kKeyDistanceUnit, 0);
  auto screen = MakeRef<CRadioPage>(page, *settings_);
  screen->RunModally();
  EXPECT_TRUE(screen->ButtonNamed("RADIO_BUTTON2")->Selected());
  // The choice shows on screen, but the test expects key 1 and key 6 to keep their earlier values.
  EXPECT_EQ(settings_->Get(kKeyResult), kResultCancel);
  EXPECT_EQ(settings_->Get(kKeyDistanceUnit), 0);
  EXPECT_TRUE(bed.Display().problems().empty());
}

TEST_F(WizardScreenTest, ATimedPageEndsWithResultTwoAfterItsSkinDelay) {
  // The appended skin line gives the timer key a 300 ms delay. Mask 0 builds no navigation button,
  // so only the timer can end the page.
  ScreenTestBed bed("480x272", 2, "", "", "KLB_TEST_DELAY_MS = 300\n");
  const WizardPage page = TestPage(0, {}, "KLB_TEST_DELAY_MS");
  settings_->Set(kKeyResult, kResultCancel);
  auto screen = MakeRef<CWizardScreen>(page, *settings_);
  const auto start = std::chrono::steady_clock::now();
  screen->RunModally();
  // The timer counts whole milliseconds of the tick count, so it may fire up to
  // one millisecond early on a finer clock.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(299));
  EXPECT_EQ(settings_->Get(kKeyResult), kResultNext);
}

TEST_F(WizardScreenTest, ListButtonsMoveCyclicallyAndTheLabelFollows) {
  ScreenTestBed bed("480x272", 2);
  const WizardPage page = TestPage(7, kList);
  settings_->Set(kKeyKeyboard, 7);
  // Values 5, 6, 7 with 7 stored: down wraps forward to 5, then up twice steps back through 7 to
  // 6.
  auto screen = MakeRef<CListPage>(page, *settings_, std::vector<int32_t>{5, 6, 7});
  screen->ShowScreen();
  EXPECT_EQ(screen->LabelNamed("LANG_LIST")->Text(), "7");
  ASSERT_TRUE(bed.Tap("LANG_DOWN"));
  EXPECT_EQ(screen->LabelNamed("LANG_LIST")->Text(), "5");
  ASSERT_TRUE(bed.Tap("LANG_UP"));
  ASSERT_TRUE(bed.Tap("LANG_UP"));
  EXPECT_EQ(screen->LabelNamed("LANG_LIST")->Text(), "6");
  ASSERT_TRUE(bed.Tap("NEXT_BUTTON"));
  EXPECT_EQ(settings_->Get(kKeyKeyboard), 6);
}

TEST_F(WizardScreenTest, AnEmptyListShowsNothingMovesNothingAndLeavesItsKey) {
  ScreenTestBed bed("320x240", 2);
  const WizardPage page = TestPage(7, kList);
  settings_->Set(kKeyKeyboard, 42);
  // On the smaller skin with an empty list, the label shows empty text and moves change nothing.
  // Closing leaves key 32 at 42, while Next still sets the result.
  auto screen = MakeRef<CListPage>(page, *settings_, std::vector<int32_t>{});
  screen->ShowScreen();
  EXPECT_EQ(screen->LabelNamed("LANG_LIST")->Text(), "");
  ASSERT_TRUE(bed.Tap("LANG_DOWN"));
  ASSERT_TRUE(bed.Tap("LANG_UP"));
  ASSERT_TRUE(bed.Tap("NEXT_BUTTON"));
  EXPECT_EQ(settings_->Get(kKeyKeyboard), 42);
  EXPECT_EQ(settings_->Get(kKeyResult), kResultNext);
}

}  // namespace
}  // namespace fw
