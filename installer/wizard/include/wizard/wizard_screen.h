// CWizardScreen: a page of the installer's wizard, built from its row of the
// page table (pages/wizard_pages.h): the common frame, the navigation
// buttons of its mask (never the cancel button), its elements, the text
// lines its language has, and the timer of a timed page.
//
// The base behaviour every page shares: a navigation button stores its
// result in key 1 and ends the page; a timed page ends with result 2 when
// its timer expires; a page with a radio pair keeps the choice in a flag and
// stores 0 or 1 in its key as it closes; list pages move their lists with
// their up and down buttons and store the selected value as they close.
// The settings store belongs to the install engine.
#pragma once

#include <cstdint>
#include <vector>

#include "pages/wizard_pages.h"
#include "ui/button.h"
#include "ui/drawable.h"
#include "ui/slider.h"
#include "wizard/cyclic_list.h"
#include "wizard/screen.h"
#include "wizard/wizard_settings.h"

namespace fw {

class CSkin;

// A list of a list page: its buttons and label, and the key it stores.
struct CListControl {
  CCyclicList list;
  const char* up_button = nullptr;
  const char* down_button = nullptr;
  const char* label = nullptr;
  int32_t key = 0;
  bool up_moves_forward = false;  // the time-format page's up goes forward
};

class CWizardScreen : public CScreen {
 public:
  CWizardScreen(const WizardPage& page, CWizardSettings& settings);

  CWizardSettings& Settings() const { return settings_; }
  const WizardPage& PageRow() const { return page_; }

  // The named children, or null.
  CButton* ButtonNamed(const char* name);
  CSlider* SliderNamed(const char* name);
  CTextDrawable* LabelNamed(const char* name);
  CGauge* GaugeNamed(const char* name);

 protected:
  ~CWizardScreen() override = default;

  // Builds the page's row of the table, then starts the timer of a timed
  // page. Pages call it first in their own Build.
  void Build() override;
  // Navigation buttons, radio pair and lists, in that order.
  bool Notify(const CNarrowString& name, int32_t code, intptr_t parameter) override;
  // Radio pair and lists store their values.
  void Closing() override;
  // A timed page ends with result 2 when its timer expires.
  bool OtherEvent(int32_t code, intptr_t parameter) override;

  // The current language's text of `key` (the missing-text marker when
  // absent), and whether it has a non-empty one.
  static CNarrowString Text(const char* key);
  static bool HasText(const char* key);

  // Makes RADIO_BUTTON1 and RADIO_BUTTON2 a pair on `key`: the first is
  // selected when the key holds 0.
  void UseRadioPair(int32_t key);
  // Selects the first radio button (or the second) and repaints.
  void SetRadioPair(bool first);
  bool RadioFirst() const { return radio_first_; }

  // Adds a list (kept by the page) and shows its selection.
  void UseList(CListControl* control);
  // The text the label of `control` shows for its selection; empty for an
  // empty list.
  virtual CNarrowString ListLabelText(const CListControl& control);
  void ShowListLabel(const CListControl& control);

 private:
  void AddElements(CSkin& skin, std::span<const PageElement> elements);
  void AddNavigationButtons(CSkin& skin, uint32_t mask);
  void AddLines(CSkin& skin, std::span<const TextLine> lines);

  const WizardPage& page_;
  CWizardSettings& settings_;
  int32_t radio_key_ = -1;
  bool radio_first_ = true;
  std::vector<CListControl*> lists_;
};

}  // namespace fw
