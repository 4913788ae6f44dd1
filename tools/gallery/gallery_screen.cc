/*
 * Builds the gallery screen, a layout view filled from the current skin. It holds panels, a cyclic
 * language list, a radio pair, a framed view, a slider with its value text, test button and gauge,
 * and the wizard navigation buttons. Widgets are added under names, and OnWidgetNotify dispatches
 * on those names. ShowValue keeps the value text and the gauge in step with the slider. RunGallery
 * loads the skin first, because the screen reads CSkin::Current(). It then creates the main
 * window, places the screen over its client area and runs it modally.
 */
#include "gallery_screen.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "installer/main_window.h"
#include "localisation/text_conversion.h"
#include "skin/element_style.h"
#include "skin/skin_file.h"
#include "storage/byte_source.h"
#include "ui/skin_access.h"
#include "ui/skin_widgets.h"

namespace fw::gallery {
namespace {

// Icon-set slots the gallery shows.
constexpr int kSlotPrevious = 2;
constexpr int kSlotNext = 1;
constexpr int kSlotDown = 10;
constexpr int kSlotDownPushed = 11;
constexpr int kSlotUp = 12;
constexpr int kSlotUpPushed = 13;
constexpr int kSlotVoiceOn = 14;
constexpr int kSlotVoiceOff = 15;
constexpr int kSlotBanner = 17;
constexpr int kSlotTest = 18;
constexpr int kSlotTestPushed = 19;
constexpr int kSlotThumb = 21;

// The slider positions run from 0 to kPositions - 1, so the text reads "of 7".
constexpr int kPositions = 8;

// These are UTF-8 strings, converted with Utf8ToInstallerText before they are shown.
const char* const kLanguages[] = {"English", "Français", "Deutsch", "Español", "Italiano"};

// A layout of w x h pixels at (x, y) of the screen.
CElementLayout At(int16_t x, int16_t y, int16_t w, int16_t h) {
  // Only the size and the owner offset are set, and the other layout fields keep their defaults.
  CElementLayout l;
  l.size_x = w;
  l.size_y = h;
  l.owner_offset_x = x;
  l.owner_offset_y = y;
  return l;
}

// A framed view with a bevel border, a title bar and a close button, whose
// client shows the window background and a line of text.
class CFrameDemo : public CFramedView {
 public:
  CFrameDemo() : CFramedView(kBorderBevel | kViewTitleBar | kViewCloseButton, 0, 0) {
    SetTitle("Frame");
  }
  void PaintClient(CCanvas& canvas) override {
    // The text is centred in the client area: a client 76 wide and text 50 wide give x 13.
    const CRect r = ClientRect();
    canvas.FillRect(r, SystemColour(kWindowBackground));
    const CBitmapFont font = UiFont(0);
    const std::string_view text = "Framed view";
    const CTextSize size = MeasureText(font, text);
    DrawText(canvas, font, text, (r.Width() - size.width) / 2, (r.Height() - size.height) / 2,
             SystemColour(kBlack));
  }
};

class CGalleryScreen : public CLayoutView {
 public:
  CGalleryScreen() {
    CSkin& skin = *CSkin::Current();
    // This runs before any of the IconSlot calls below.
    skin.FillIconSet();
    auto layout = [&](const char* element) { return ReadElementLayout(skin, element); };
    // add places unnamed drawables. AddWidget gives a widget the name that OnWidgetNotify and
    // input scripts use.
    auto add = [&](CDrawable* d, const CElementLayout& l) { AddElement(d, l); };

    // The common frame of the wizard pages.
    add(LoadPanel(skin, "KLB_DOWN_BACKG").get(), layout("KLB_DOWN_BACKG"));
    add(LoadPanel(skin, "KLB_UP_PANEL").get(), layout("KLB_UP_PANEL"));
    add(LoadPanel(skin, "KLB_BIB_LINE").get(), layout("KLB_BIB_LINE"));
    add(MakePicture(skin.IconSlot(kSlotBanner)).get(), layout("KLB_BIB_BITMAP"));
    add(LoadText(skin, "KLB_UP_PANEL_TEXT", "Widget gallery").get(), layout("KLB_UP_PANEL_TEXT"));

    // A cyclic list: a bordered panel, its text and the up and down buttons.
    add(LoadPanel(skin, "KLB_LANG_BACKG").get(), At(8, 52, 140, 64));
    // language_ is kept so that clicks can change its text.
    language_ = LoadText(skin, "KLB_LANG", Utf8ToInstallerText(kLanguages[0]));
    add(language_.get(), At(8, 52, 140, 64));
    AddWidget(LoadButton(skin, "KLB_LANG_BUTTON", skin.IconSlot(kSlotUp),
                         skin.IconSlot(kSlotUpPushed), {})
                  .get(),
              At(8, 122, 68, 44), "UP_BUTTON");
    AddWidget(LoadButton(skin, "KLB_LANG_BUTTON", skin.IconSlot(kSlotDown),
                         skin.IconSlot(kSlotDownPushed), {})
                  .get(),
              At(80, 122, 68, 44), "DOWN_BUTTON");

    // A radio pair: two-state buttons whose captions may take two lines.
    CButtonStyle radio = ReadTwoStateButtonStyle(skin, "KLB_RADIO_BUTTON", "KLB_RADIO_BUTTON1");
    radio.line_count = 2;
    radio1_ = MakeTwoStateButton(radio, skin.IconSlot(kSlotVoiceOn), skin.IconSlot(kSlotVoiceOn),
                                 "Voice on");
    radio2_ = MakeTwoStateButton(radio, skin.IconSlot(kSlotVoiceOff), skin.IconSlot(kSlotVoiceOff),
                                 "Voice guidance switched off");
    // The first radio button starts selected. A click on either one selects it and clears the
    // other.
    radio1_->SetSelected(true);
    AddWidget(radio1_.get(), At(160, 52, 112, 84), "RADIO_BUTTON1");
    AddWidget(radio2_.get(), At(280, 52, 112, 84), "RADIO_BUTTON2");

    // A framed view of the window framework.
    AddWidget(MakeRef<CFrameDemo>().get(), At(398, 52, 76, 84), "FRAME");

    // The slider, its value, the test button and the gauge it drives.
    volume_ = LoadSlider(skin, "KLB_VOLUME", skin.IconSlot(kSlotThumb), kPositions);
    AddWidget(volume_.get(), At(160, 146, 260, 36), "VOLUME");
    value_ = LoadText(skin, "KLB_TEXT_1", "");
    add(value_.get(), At(160, 182, 260, 20));
    AddWidget(LoadButton(skin, "KLB_VOLUME_BUTTON", skin.IconSlot(kSlotTest),
                         skin.IconSlot(kSlotTestPushed), {})
                  .get(),
              At(426, 142, 44, 44), "VOLUME_BUTTON");
    progress_ = LoadGauge(skin, "KLB_PROGRESS");
    add(progress_.get(), At(100, 226, 280, 16));

    // The navigation buttons of the wizard.
    AddWidget(LoadButton(skin, "KLB_DOWN_BUTTON", skin.IconSlot(kSlotPrevious),
                         skin.IconSlot(kSlotPrevious), {})
                  .get(),
              layout("KLB_PREVIOUS_BUTTON"), "PREVIOUS_BUTTON");
    AddWidget(
        LoadButton(skin, "KLB_DOWN_BUTTON", skin.IconSlot(kSlotNext), skin.IconSlot(kSlotNext), {})
            .get(),
        layout("KLB_NEXT_BUTTON"), "NEXT_BUTTON");
    // The value text and the gauge are set before the first paint.
    ShowValue();
  }

  void OnWidgetNotify(const CNarrowString& name, int32_t code, intptr_t) override {
    const std::string_view n = name.View();
    // Value changes are acted on only for the slider, and every other branch reacts only to
    // clicks.
    if (code == kEventValueChanged && n == "VOLUME") {
      ShowValue();
      return;
    }
    if (code != kEventClicked) return;
    if (n == "UP_BUTTON" || n == "DOWN_BUTTON") {
      const int count = static_cast<int>(std::size(kLanguages));
      // Adding count - 1 steps back one place modulo count and keeps the index non-negative. With
      // 5 languages at index 0, up gives 4 and down gives 1.
      language_index_ = (language_index_ + (n == "UP_BUTTON" ? count - 1 : 1)) % count;
      language_->SetText(Utf8ToInstallerText(kLanguages[language_index_]));
      Repaint();
    } else if (n == "RADIO_BUTTON1" || n == "RADIO_BUTTON2") {
      radio1_->SetSelected(n == "RADIO_BUTTON1");
      radio2_->SetSelected(n == "RADIO_BUTTON2");
    } else if (n == "PREVIOUS_BUTTON" || n == "NEXT_BUTTON") {
      // Steps the slider one position forward or back.
      volume_->SetPosition(volume_->Position() + (n == "NEXT_BUTTON" ? 1 : -1));
    } else if (n == "VOLUME_BUTTON") {
      // The number of test presses is shown in the value text.
      ++tests_;
      ShowValue();
    }
  }

 private:
  void ShowValue() {
    std::string text =
        "Volume " + std::to_string(volume_->Position()) + " of " + std::to_string(kPositions - 1);
    if (tests_ > 0) text += ", tested " + std::to_string(tests_) + "x";
    value_->SetText(CNarrowString(std::string_view(text)));
    // The gauge total equals the top position, so position 7 fills the gauge.
    progress_->SetTotal(kPositions - 1);
    progress_->SetValue(volume_->Position());
    Repaint();
  }

  CRef<CTextDrawable> language_;
  CRef<CTextDrawable> value_;
  CRef<CButton> radio1_;
  CRef<CButton> radio2_;
  CRef<CSlider> volume_;
  CRef<CGauge> progress_;
  int language_index_ = 0;
  int tests_ = 0;
};

}  // namespace

CRef<CSkin> LoadSkinFile(const std::string& path, std::string* why) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) {
    *why = path + ": cannot be read";
    return nullptr;
  }
  std::stringstream text;
  text << file.rdbuf();
  const std::string bytes = text.str();
  auto skin = MakeRef<CSkin>();
  // The whole file is read into memory and parsed from a memory source. Its size is cast to
  // int32_t.
  skin->UseEntries(
      ParseSkinFile(MakeRef<CMemorySource>(bytes.data(), static_cast<int32_t>(bytes.size()))));
  return skin;
}

CRef<CLayoutView> MakeGalleryScreen() { return MakeRef<CGalleryScreen>(); }

int RunGallery(const std::string& skin_path) {
  std::string why;
  CRef<CSkin> skin = LoadSkinFile(skin_path, &why);
  if (!skin) {
    std::fprintf(stderr, "gallery: %s\n", why.c_str());
    return 1;
  }
  auto window = MakeRef<CMainWindow>();
  // The window has no parent and is shown before the screen is placed.
  window->Create(platform::kNoWindow);
  platform::ShowWindow(window->Handle(), true);
  {
    CRef<CLayoutView> screen = MakeGalleryScreen();
    int32_t width = 0, height = 0;
    window->ClientSize(&width, &height);
    // The screen fills the window's client area.
    screen->Place(nullptr, 0, 0, width, height, kPlaceFrontChild | kPlaceMove | kPlaceSize);
    screen->RunModal();
  }
  window.reset();
  return 0;
}

}  // namespace fw::gallery
