// One maker per page, each in the page's own file.
#pragma once

#include "pages/wizard_page_set.h"

namespace fw {

// A page whose choice is a radio pair on one key (distance, mode).
class CRadioPairPage : public CWizardScreen {
 public:
  CRadioPairPage(PageId page, CWizardSettings& settings, int32_t key);

 protected:
  ~CRadioPairPage() override = default;
  void Build() override;

 private:
  const int32_t key_;
};

// A page with one list (language, keyboard, voice language, time format):
// Fill gives the items; the selection starts at the key's value and is
// stored there.
class CSingleListPage : public CWizardScreen {
 public:
  struct Names {
    const char* up;
    const char* down;
    const char* label;
  };
  CSingleListPage(PageId page, CWizardSettings& settings, Names names, int32_t key,
                  bool up_moves_forward = false);

 protected:
  ~CSingleListPage() override = default;
  void Build() override;
  virtual void Fill(CCyclicList& list) = 0;

 private:
  CListControl control_;
};

CRef<CWizardScreen> MakeSplashPage(CWizardSettings& settings);
CRef<CWizardScreen> MakeLanguagePage(CWizardSettings& settings);
CRef<CWizardScreen> MakeKeyboardPage(CWizardSettings& settings);
CRef<CWizardScreen> MakeVoiceLanguagePage(CWizardSettings& settings);
CRef<CWizardScreen> MakeSpeechConfirmationPage(CWizardSettings& settings);
CRef<CWizardScreen> MakeVoicePage(CWizardSettings& settings);
CRef<CWizardScreen> MakeDistancePage(CWizardSettings& settings);
CRef<CWizardScreen> MakeModePage(CWizardSettings& settings);
CRef<CWizardScreen> MakeTimeFormatPage(CWizardSettings& settings);
CRef<CWizardScreen> MakeTimePage(CWizardSettings& settings);
CRef<CWizardScreen> MakeCardUsagePage(CWizardSettings& settings);
CRef<CWizardScreen> MakeRebootNoticePage(CWizardSettings& settings);
CRef<CWizardScreen> MakeLaunchPage(CWizardSettings& settings);

}  // namespace fw
