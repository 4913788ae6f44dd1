/*
 * Builds a wizard page from its table row and gives every page the shared handling of navigation,
 * radio pair, lists and timer. Build lays down the frame, navigation buttons, elements and lines
 * from the current skin and language. Notify routes clicks to navigation first, then to the radio
 * pair, then to the lists. End triggers Closing, which writes the radio choice and list selections
 * into the settings. Until then these values live only in the page (radio_first_ and each list's
 * selection).
 */
#include "wizard/wizard_screen.h"

#include <cassert>

#include "localisation/language_manager.h"
#include "skin/skin.h"
#include "ui/events.h"
#include "ui/skin_widgets.h"

namespace fw {
namespace {

// The radio pair's children.
constexpr const char* kRadio1 = "RADIO_BUTTON1";
constexpr const char* kRadio2 = "RADIO_BUTTON2";
// A slider gets its real position count from its page.
constexpr int32_t kInitialPositions = 8;

}  // namespace

CWizardScreen::CWizardScreen(const WizardPage& page, CWizardSettings& settings)
    : page_(page), settings_(settings) {}

// Without a current language manager the text is empty rather than the missing-text marker;
// HasText is then false.
CNarrowString CWizardScreen::Text(const char* key) {
  CLanguageManager* languages = CLanguageManager::Current();
  return languages ? languages->Text(key) : CNarrowString();
}

bool CWizardScreen::HasText(const char* key) {
  CLanguageManager* languages = CLanguageManager::Current();
  return languages && languages->HasText(CNarrowString(key));
}

// The order matters: the frame goes under the navigation buttons, and these go under the page's
// own elements and lines. The timer starts only once every child exists. Its delay is the skin
// integer under timer_key, or 0 when the skin lacks that key.
void CWizardScreen::Build() {
  CSkin* skin = CSkin::Current();
  assert(skin && "pages are built from the skin");
  skin->FillIconSet();
  if (page_.frame) AddElements(*skin, FrameElements());
  AddNavigationButtons(*skin, page_.buttons);
  AddElements(*skin, page_.elements);
  AddLines(*skin, page_.lines);
  if (page_.timer_key) StartTimer(skin->Integer(page_.timer_key, 0));
}

// Buttons, two-state buttons and sliders go through AddWidget and are found by ButtonNamed and
// SliderNamed. Panels, gauges, texts and pictures are named elements, found by LabelNamed and
// GaugeNamed.
void CWizardScreen::AddElements(CSkin& skin, std::span<const PageElement> elements) {
  for (const PageElement& e : elements) {
    const CElementLayout layout = ReadElementLayout(skin, e.skin_key);
    const CNarrowString name = e.name ? CNarrowString(e.name) : CNarrowString();
    const CNarrowString text = e.text_key ? Text(e.text_key) : CNarrowString();
    // A negative slot means no image (-1). A button with no pushed slot shows its normal image
    // when pushed.
    const int32_t image = e.image_slot >= 0 ? skin.IconSlot(e.image_slot) : -1;
    const int32_t pushed = e.pushed_slot >= 0 ? skin.IconSlot(e.pushed_slot) : image;
    switch (e.kind) {
      case ElementKind::kPanel:
        AddNamedElement(name, LoadPanel(skin, e.Style()).get(), layout);
        break;
      case ElementKind::kGauge:
        AddNamedElement(name, LoadGauge(skin, e.Style()).get(), layout);
        break;
      case ElementKind::kText:
        AddNamedElement(name, LoadText(skin, e.Style(), text).get(), layout);
        break;
      case ElementKind::kPicture:
        AddNamedElement(name, MakePicture(image).get(), layout);
        break;
      case ElementKind::kButton:
        AddWidget(LoadButton(skin, e.Style(), image, pushed, text).get(), layout, name);
        break;
      case ElementKind::kTwoStateButton:
        // The two-state button gets the same image for both of its states.
        AddWidget(LoadTwoStateButton(skin, e.Style(), e.skin_key, image, image, text).get(), layout,
                  name);
        break;
      case ElementKind::kSlider:
        AddWidget(LoadSlider(skin, e.Style(), image, kInitialPositions).get(), layout, name);
        break;
    }
  }
}

void CWizardScreen::AddNavigationButtons(CSkin& skin, uint32_t mask) {
  // The tests show this: mask 7 builds previous and next, 13 builds previous and validate, and 4
  // builds no button.
  mask &= kNavigationMaskFilter;
  for (const NavigationButton& b : NavigationButtons()) {
    if (!(mask & b.bit)) continue;
    const int32_t image = skin.IconSlot(b.image_slot);
    AddWidget(LoadButton(skin, b.style_key, image, image, CNarrowString()).get(),
              ReadElementLayout(skin, b.skin_key), CNarrowString(b.name));
  }
}

void CWizardScreen::AddLines(CSkin& skin, std::span<const TextLine> lines) {
  for (const TextLine& line : lines) {
    // A line with a condition key appears only when the current language has non-empty text for
    // that key.
    if (line.condition_key && !HasText(line.condition_key)) continue;
    AddElement(LoadText(skin, line.skin_key, Text(line.text_key)).get(),
               ReadElementLayout(skin, line.skin_key));
  }
}

CButton* CWizardScreen::ButtonNamed(const char* name) {
  return dynamic_cast<CButton*>(Directory().Find(CNarrowString(name)));
}

CSlider* CWizardScreen::SliderNamed(const char* name) {
  return dynamic_cast<CSlider*>(Directory().Find(CNarrowString(name)));
}

CTextDrawable* CWizardScreen::LabelNamed(const char* name) {
  return dynamic_cast<CTextDrawable*>(NamedElement(CNarrowString(name)));
}

CGauge* CWizardScreen::GaugeNamed(const char* name) {
  return dynamic_cast<CGauge*>(NamedElement(CNarrowString(name)));
}

bool CWizardScreen::Notify(const CNarrowString& name, int32_t code, intptr_t) {
  // Only clicks count. A navigation button stores the result from its NavigationButtons row before
  // End runs Closing, so key 1 is written before the page's own values.
  if (code != kEventClicked) return false;
  for (const char* button :
       {"CANCEL_BUTTON", "NEXT_BUTTON", "PREVIOUS_BUTTON", "VALIDATE_BUTTON"}) {
    if (name != CNarrowString(button)) continue;
    for (const NavigationButton& b : NavigationButtons()) {
      if (name == CNarrowString(b.name)) settings_.Set(kKeyResult, b.result);
    }
    End();
    return true;
  }
  // The radio buttons react only after UseRadioPair has set a key.
  if (radio_key_ >= 0 && (name == CNarrowString(kRadio1) || name == CNarrowString(kRadio2))) {
    SetRadioPair(name == CNarrowString(kRadio1));
    return true;
  }
  for (CListControl* control : lists_) {
    const bool up = name == CNarrowString(control->up_button);
    if (!up && name != CNarrowString(control->down_button)) continue;
    // With up_moves_forward false, up moves back (-1) and down moves forward (+1); the flag swaps
    // them. For values 5, 6, 7 with 7 selected, down wraps to 5, and two presses of up go 5, 7, 6.
    const bool forward = up == control->up_moves_forward;
    control->list.Move(forward ? 1 : -1);
    ShowListLabel(*control);
    return true;
  }
  return false;
}

void CWizardScreen::Closing() {
  // 0 means the first radio button and 1 the second.
  if (radio_key_ >= 0) settings_.Set(radio_key_, radio_first_ ? 0 : 1);
  for (CListControl* control : lists_) {
    // An empty list leaves its key as it was.
    if (const CCyclicList::Item* item = control->list.Selected())
      settings_.Set(control->key, item->value);
  }
}

bool CWizardScreen::OtherEvent(int32_t code, intptr_t) {
  // A timer event on an untimed page falls through. The timer is stopped first, so it cannot fire
  // again before the loop ends.
  if (code != kEventTimer || !page_.timer_key) return false;
  StopTimer();
  settings_.Set(kKeyResult, kResultNext);
  End();
  return true;
}

void CWizardScreen::UseRadioPair(int32_t key) {
  radio_key_ = key;
  // Any non-zero stored value selects the second button.
  SetRadioPair(settings_.Get(key) == 0);
}

void CWizardScreen::SetRadioPair(bool first) {
  radio_first_ = first;
  // A missing radio button is skipped, but the choice is still kept for Closing.
  if (CButton* b = ButtonNamed(kRadio1)) b->SetSelected(first);
  if (CButton* b = ButtonNamed(kRadio2)) b->SetSelected(!first);
  Repaint();
}

void CWizardScreen::UseList(CListControl* control) {
  // The page holds only a pointer, so the control must stay alive as long as the screen uses it.
  lists_.push_back(control);
  ShowListLabel(*control);
}

CNarrowString CWizardScreen::ListLabelText(const CListControl& control) {
  const CCyclicList::Item* item = control.list.Selected();
  return item ? item->text : CNarrowString();
}

void CWizardScreen::ShowListLabel(const CListControl& control) {
  // A list whose label is not a named text element updates no text but still repaints.
  if (CTextDrawable* label = LabelNamed(control.label)) label->SetText(ListLabelText(control));
  Repaint();
}

}  // namespace fw
