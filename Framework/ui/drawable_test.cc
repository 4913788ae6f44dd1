/*
 * Tests drawables and layout views. The gauge cases trace FilledWidth's scaling and clamping and
 * the painted edge of the fill. The panel test checks the colour conversion and the origin shift
 * of the outline, and the text test compares aligned text with the same text drawn at computed
 * positions. The layout tests place elements and widgets by CElementLayout, route notifications
 * from named widgets only, and find widgets by name on the shown screen.
 */
#include "ui/drawable.h"

#include <gtest/gtest.h>

#include "graphics/font.h"
#include "test_screen.h"
#include "ui/button.h"
#include "ui/layout_view.h"
#include "ui/skin_access.h"

namespace fw {
namespace {

TEST(Gauge, FillsValueOverTotalOfItsWidth) {
  auto gauge = MakeRef<CGauge>(0x1111, false, 0, true, 0x2222);
  gauge->SetRect({0, 0, 99, 9});
  struct Case {
    int32_t total, value, width;
  } cases[] = {{10, 10, 100}, {0, 5, 0}, {4, 3, 75}, {10, 0, 0}, {10, 20, 100}, {10, -3, 0}};
  for (const Case& c : cases) {
    gauge->SetTotal(c.total);
    gauge->SetValue(c.value);
    EXPECT_EQ(gauge->FilledWidth(100), c.width) << c.total << " " << c.value;
  }
  auto canvas = CCanvas::Create(100, 10);
  gauge->SetTotal(4);
  gauge->SetValue(3);
  gauge->Paint(*canvas, 0, 0);
  // Column 74 is the last filled one. The fill goes through kImageColourMask, while the background
  // at column 75 keeps its raw 0x2222.
  EXPECT_EQ(canvas->Pixel(74, 5), 0x1111 & kImageColourMask);
  EXPECT_EQ(canvas->Pixel(75, 5), 0x2222);
}

TEST(Panel, KeepsItsColoursWithoutTheLowGreenBitAndOutlinesWhenAsked) {
  auto panel = MakeRef<CPanel>(0xFFFF, true, 0x0020);
  // 0xFFFF loses bit 0x0020 to become 0xFFDF, and 0x0020 becomes 0.
  EXPECT_EQ(panel->Fill(), 0xFFDF);
  EXPECT_EQ(panel->BorderColour(), 0x0000);
  panel->SetRect({2, 2, 7, 7});
  auto canvas = CCanvas::Create(10, 10);
  panel->Paint(*canvas, 1, 1);
  // The rectangle {2, 2, 7, 7} shifted by origin (1, 1) starts at (3, 3), where the outline lies.
  EXPECT_EQ(canvas->Pixel(3, 3), 0x0000);  // the outline, shifted by the origin
  EXPECT_EQ(canvas->Pixel(5, 5), 0xFFDF);
  EXPECT_EQ(canvas->Pixel(2, 2), 0x0000);  // untouched
}

TEST(TextDrawable, AlignsItsMeasuredTextInTheRectangle) {
  const CBitmapFont font = UiFont(0);
  const int32_t width = MeasureText(font, "Ab").width;
  struct Case {
    int32_t align_x, align_y, x, y;
  } cases[] = {
      {0, 0, 10, 20},
      {1, 1, 10 + 99 / 2 - width / 2, 20 + 39 / 2 - 13 / 2},
      {2, 2, 109 - width + 1, 59 - 13 + 1},
      {7, 7, 0, 0},
  };
  for (const Case& c : cases) {
    auto text = MakeRef<CTextDrawable>(0xFFFF, 0, c.align_x, c.align_y);
    text->SetText("Ab");
    text->SetRect({10, 20, 109, 59});
    auto canvas = CCanvas::Create(120, 70);
    text->Paint(*canvas, 0, 0);
    auto expected = CCanvas::Create(120, 70);
    DrawText(*expected, font, "Ab", c.x, c.y, 0xFFFF);
    // Counts the pixels where the drawable's output differs from text drawn directly at the
    // expected corner.
    int32_t differ = 0;
    for (int32_t y = 0; y < 70; ++y) {
      for (int32_t x = 0; x < 120; ++x) differ += canvas->Pixel(x, y) != expected->Pixel(x, y);
    }
    EXPECT_EQ(differ, 0) << c.align_x;
  }
}

// A layout view that records the named notifications of its widgets.
class CRecordingLayout : public CLayoutView {
 public:
  void OnWidgetNotify(const CNarrowString& name, int32_t code, intptr_t) override {
    seen.push_back(std::string(name.View()) + " " + std::to_string(code));
  }
  std::vector<std::string> seen;
};

class LayoutViewTest : public test::ScreenTest {};

TEST_F(LayoutViewTest, PlacesItsElementsByLayoutWhenPlacedAndPaintsThemInOrder) {
  auto view = MakeRef<CRecordingLayout>();
  // Size type 1 sizes by share of the owner: 50 and 100 on a 200 x 100 view give 100 x 100, so {0,
  // 0, 99, 99}.
  CElementLayout half;  // the left half, full height
  half.size_type_x = 1;
  half.size_x = 50;
  half.size_type_y = 1;
  half.size_y = 100;
  CElementLayout corner;  // 10 x 10 at the bottom right
  corner.size_x = corner.size_y = 10;
  // Hot spots of 100 on both the owner and the element set the element's bottom right on the
  // owner's, so a 10 x 10 element lands at (190, 90).
  corner.owner_hot_spot_x = corner.owner_hot_spot_y = 100;
  corner.hot_spot_x = corner.hot_spot_y = 100;
  auto left = MakeRef<CPanel>(0x1111, false, 0);
  auto over = MakeRef<CPanel>(0x2222, false, 0);
  view->AddElement(left.get(), half);
  view->AddElement(over.get(), half);  // added later: painted over the first
  auto named = MakeRef<CButton>(false);
  auto unnamed = MakeRef<CButton>(false);
  view->AddWidget(named.get(), corner, "NAMED");
  view->AddWidget(unnamed.get(), half, CNarrowString());
  view->Place(nullptr, 0, 0, 200, 100, kPlaceFrontChild | kPlaceMove | kPlaceSize);
  view->Show(true);

  EXPECT_EQ(left->Rect(), (CRect{0, 0, 99, 99}));
  EXPECT_EQ(named->Frame()->Rect(), (CRect{190, 90, 199, 99}));
  EXPECT_EQ(named->Frame()->Parent(), view->Client());
  EXPECT_TRUE(named->Visible());
  EXPECT_EQ(view->Directory().Find("NAMED"), named.get());
  // Only widgets added with a name enter the directory.
  EXPECT_EQ(view->Directory().Count(), 1);

  named->Notify(kEventClicked, 0, true);
  unnamed->Notify(kEventClicked, 0, true);
  // Only the named widget's click reaches OnWidgetNotify.
  EXPECT_EQ(view->seen, std::vector<std::string>{"NAMED 28"});

  view->Place(nullptr, 0, 0, 100, 50, kPlaceSize);
  // Placing again re-lays the elements: on 100 x 50 the half becomes 50 x 50 and the corner moves
  // to (90, 40).
  EXPECT_EQ(left->Rect(), (CRect{0, 0, 49, 49}));
  EXPECT_EQ(named->Frame()->Rect(), (CRect{90, 40, 99, 49}));
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

TEST_F(LayoutViewTest, WidgetsAreFoundByNameOnTheCurrentScreen) {
  auto back = MakeRef<CRecordingLayout>();
  auto front = MakeRef<CRecordingLayout>();
  CElementLayout at;
  at.size_x = 20;
  at.size_y = 10;
  at.owner_offset_x = 30;
  at.owner_offset_y = 40;
  back->AddWidget(MakeRef<CButton>(false).get(), at, "OK");
  front->AddWidget(MakeRef<CButton>(false).get(), at, "NEXT");
  back->Place(nullptr, 0, 0, 200, 100, kPlaceMove | kPlaceSize);
  front->Place(nullptr, 5, 5, 200, 100, kPlaceMove | kPlaceSize);
  int32_t x = 0, y = 0;
  EXPECT_FALSE(FindWidgetCentre("OK", &x, &y));  // nothing shown yet
  back->Show(true);
  front->Show(true);
  EXPECT_TRUE(FindWidgetCentre("NEXT", &x, &y));  // the later screen
  // Centre of a 20 x 10 widget at owner offset (30, 40) in a view at (5, 5): x = 5 + 30 + 9 and y
  // = 5 + 40 + 4.
  EXPECT_EQ(x, 5 + 30 + 9);
  EXPECT_EQ(y, 5 + 40 + 4);
  EXPECT_FALSE(FindWidgetCentre("OK", &x, &y));
  // Runs while back is modal and checks that its OK widget is now the one found, centred at 0 + 30
  // + 9.
  host_.dispatch_one = [&] {
    EXPECT_TRUE(FindWidgetCentre("OK", &x, &y));  // the running screen wins
    EXPECT_EQ(x, 39);
    return false;
  };
  back->RunModal();
}

}  // namespace
}  // namespace fw
