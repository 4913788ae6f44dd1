/*
 * Turns screen ids into page objects and shows them. RunScreen runs a page modally, then holds the
 * display's painting so that page stays visible, and the next page's shown callback releases the
 * hold. ShowProgress shows a progress page without blocking and returns a CShownProgress, through
 * which the engine advances and closes it. holding_ keeps the paint lock from being taken or
 * released twice for one hold.
 */
#include "pages/wizard_page_set.h"

#include "page_factories.h"
#include "ui/display_manager.h"

namespace fw {
namespace {

// What the install engine sees of a shown progress page.
class CShownProgress final : public CProgressScreen {
 public:
  explicit CShownProgress(CRef<CProgressPage> page) : page_(std::move(page)) {}
  // Closing on destruction means that dropping the returned pointer also closes the page.
  ~CShownProgress() override { Close(); }
  void Advance(int32_t steps) override {
    if (page_) page_->Advance(steps);
  }
  void Close() override {
    // After the first close page_ is null, so a repeated call and the destructor's call do
    // nothing.
    if (!page_) return;
    page_->CloseScreen();
    page_.reset();
  }

 private:
  CRef<CProgressPage> page_;
};

}  // namespace

CRef<CWizardScreen> MakePage(ScreenId screen, CWizardSettings& settings) {
  switch (screen) {
    case ScreenId::kSplash:
      return MakeSplashPage(settings);
    case ScreenId::kLanguage:
      return MakeLanguagePage(settings);
    case ScreenId::kKeyboard:
      return MakeKeyboardPage(settings);
    case ScreenId::kVoiceLanguage:
      return MakeVoiceLanguagePage(settings);
    case ScreenId::kSpeechConfirmation:
      return MakeSpeechConfirmationPage(settings);
    case ScreenId::kVoice:
      return MakeVoicePage(settings);
    case ScreenId::kDistance:
      return MakeDistancePage(settings);
    case ScreenId::kMode:
      return MakeModePage(settings);
    case ScreenId::kTimeFormat:
      return MakeTimeFormatPage(settings);
    case ScreenId::kTime:
      return MakeTimePage(settings);
    case ScreenId::kCardUsage:
      return MakeCardUsagePage(settings);
    case ScreenId::kRebootNotice:
      return MakeRebootNoticePage(settings);
    case ScreenId::kLaunch:
      return MakeLaunchPage(settings);
  }
  // A ScreenId the switch does not name yields null, and RunScreen then shows nothing.
  return nullptr;
}

CWizardScreenHost::CWizardScreenHost() = default;

CWizardScreenHost::~CWizardScreenHost() { ReleasePainting(); }

void CWizardScreenHost::HoldPainting() {
  if (holding_) return;
  // With no current display manager nothing is locked and holding_ stays false, so the matching
  // release skips its unlock too.
  if (CDisplayManager* manager = CDisplayManager::Current()) {
    manager->LockPaint();
    holding_ = true;
  }
}

void CWizardScreenHost::ReleasePainting() {
  if (!holding_) return;
  holding_ = false;
  if (CDisplayManager* manager = CDisplayManager::Current()) manager->UnlockPaint();
}

void CWizardScreenHost::RunScreen(ScreenId screen, CWizardSettings& settings) {
  CRef<CWizardScreen> page = MakePage(screen, settings);
  if (!page) return;
  page->SetOnShown([this] { ReleasePainting(); });
  page->RunModally();
  // The page stays on the display until the next one covers it.
  HoldPainting();
  page.reset();
}

std::unique_ptr<CProgressScreen> CWizardScreenHost::ShowProgress(ProgressId screen, int32_t total,
                                                                 CWizardSettings& settings) {
  CRef<CProgressPage> page = MakeProgressPage(screen, total, settings);
  page->SetOnShown([this] { ReleasePainting(); });
  page->ShowScreen();
  return std::make_unique<CShownProgress>(std::move(page));
}

}  // namespace fw
