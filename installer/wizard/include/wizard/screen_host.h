// The seam between the install engine and the wizard's screens.
//
// The engine decides which screen comes next and what its result means; the
// host builds the screen, runs it and leaves the result in key 1 of the
// settings. In the unattended modes the engine asks no host at all, and
// engine tests answer screens from a table through a host of their own.
#pragma once

#include <cstdint>
#include <memory>

#include "wizard/wizard_settings.h"

namespace fw {

// The modal screens, in wizard order.
enum class ScreenId : int32_t {
  kSplash,
  kLanguage,
  kKeyboard,
  kVoiceLanguage,
  kSpeechConfirmation,
  kVoice,
  kDistance,
  kMode,
  kTimeFormat,
  kTime,
  kCardUsage,
  kRebootNotice,
  kLaunch,
};

// The progress screens, shown without running modally.
enum class ProgressId : int32_t {
  kSystemUpdate,
  kInstall,
};

class CProgressScreen {
 public:
  virtual ~CProgressScreen() = default;
  // Adds `steps` to the bar (limited to the total) and repaints at once.
  virtual void Advance(int32_t steps) = 0;
  // Takes the screen off the display; nothing after it.
  virtual void Close() = 0;
};

class CScreenHost {
 public:
  virtual ~CScreenHost() = default;
  // Builds `screen` on `settings`, runs it modally until it ends and
  // destroys it. The caller presets key 1 to kResultCancel; the screen
  // writes its result and its own keys there as it closes.
  virtual void RunScreen(ScreenId screen, CWizardSettings& settings) = 0;
  // Builds and shows a progress screen with `total` steps.
  virtual std::unique_ptr<CProgressScreen> ShowProgress(ProgressId screen, int32_t total,
                                                        CWizardSettings& settings) = 0;
};

}  // namespace fw
