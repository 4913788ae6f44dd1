// A test bed for screens: a headless display of a sample skin's size, the
// main window, that skin and the sample languages from assets/, and taps by
// widget name delivered straight to the display manager.
#pragma once

#include <memory>
#include <string>

#include "installer/main_window.h"
#include "localisation/language_manager.h"
#include "platform/file_system.h"
#include "platform/headless_display.h"
#include "skin/skin.h"

namespace fw {

class ScreenTestBed {
 public:
  // `size` names a skin folder ("480x272", "320x240"); `script` drives the
  // display while a screen runs modally; shots go to `shots` (none: "").
  // `extra_skin` lines are added to the skin file.
  ScreenTestBed(const std::string& size, int32_t language, const std::string& script = "",
                const std::string& shots = "", const std::string& extra_skin = "");
  ~ScreenTestBed();
  ScreenTestBed(const ScreenTestBed&) = delete;
  ScreenTestBed& operator=(const ScreenTestBed&) = delete;

  CDisplayManager& Manager() { return *window_->Manager(); }
  CMainWindow& Window() { return *window_; }
  platform::HeadlessDisplay& Display() { return *display_; }
  CSkin& Skin() { return *skin_; }
  CLanguageManager& Languages() { return *languages_; }

  // Presses and releases the pointer on the centre of the named widget of
  // the current screen; false when there is none.
  bool Tap(const char* name);
  // Delivers a key press (event 12) and release to the focus item.
  void Key(int32_t code);
  // The display manager's picture as a PNG at `path`.
  platform::Status Shot(const std::string& path);

 private:
  platform::ScopedFileSystem host_{platform::HostFileSystem()};
  platform::HeadlessDisplay* display_ = nullptr;
  CRef<CSkin> skin_;
  CRef<CLanguageManager> languages_;
  CRef<CMainWindow> window_;
};

}  // namespace fw
