/*
 * Sets up one headless screen environment per test. It installs a display sized from the skin
 * folder's name, loads that folder's skin with any extra lines, registers the shipped language
 * files and selects one, then creates the main window. Taps and keys go straight to the display
 * manager, and shots write its back buffer as a PNG. The destructor releases all of this in
 * reverse order.
 */
#include "wizard/screen_testing.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "graphics/png_file.h"
#include "localisation/language_ids.h"
#include "localisation/xml_language.h"
#include "skin/skin_file.h"
#include "storage/byte_source.h"
#include "ui/events.h"
#include "ui/layout_view.h"

namespace fw {
namespace {

// Prints the reason and aborts, so a missing asset, a bad script or an unknown language stops the
// whole test process.
[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "ScreenTestBed: %s\n", why.c_str());
  std::abort();
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) Die(path + ": cannot be read");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

ScreenTestBed::ScreenTestBed(const std::string& size, int32_t language, const std::string& script,
                             const std::string& shots, const std::string& extra_skin) {
  const std::string assets = KLB_ASSETS_DIR;
  // "480x272" splits at the 'x' into width 480 and height 272, and the same string names the skin
  // folder below.
  const size_t x = size.find('x');
  const int32_t width = std::atoi(size.substr(0, x).c_str());
  const int32_t height = std::atoi(size.substr(x + 1).c_str());
  auto commands = platform::ParseInputScript(script);
  if (!commands.ok()) Die("script: " + commands.status().message());
  auto display = std::make_unique<platform::HeadlessDisplay>(width, height, std::move(*commands),
                                                             shots, !script.empty());
  display_ = display.get();
  // display_ keeps a plain pointer while ownership passes to the installed display, which exists
  // before the skin, languages and window are made.
  platform::InstallDisplay(std::move(display));

  // The extra lines follow the file after a newline, so a test can add entries such as a timer
  // delay.
  const std::string skin_text =
      ReadFile(assets + "/skins/" + size + "/klb_PND.skn") + "\n" + extra_skin;
  skin_ = MakeRef<CSkin>();
  skin_->UseEntries(ParseSkinFile(
      MakeRef<CMemorySource>(skin_text.data(), static_cast<int32_t>(skin_text.size()))));
  auto languages = MakeRef<CXmlLanguage>(CNarrowString(std::string_view(assets + "/languages")));
  for (const LanguageFile& f : ShippedLanguageFiles())
    languages->AddLanguageFile(f.file_name, f.id);
  if (!languages->SelectLanguage(language)) Die("language " + std::to_string(language));
  languages_ = languages;

  window_ = MakeRef<CMainWindow>();
  window_->Create(platform::kNoWindow);
  platform::ShowWindow(window_->Handle(), true);
}

// The window goes first, then queued messages are removed until none is left. The display is
// uninstalled only after the languages and skin are released.
ScreenTestBed::~ScreenTestBed() {
  window_.reset();
  platform::Message m;
  while (platform::PeekMessage(&m, platform::kNoWindow, 0, 0, true)) {
  }
  languages_.reset();
  skin_.reset();
  platform::InstallDisplay(nullptr);
}

bool ScreenTestBed::Tap(const char* name) {
  int32_t x = 0, y = 0;
  if (!FindWidgetCentre(name, &x, &y)) return false;
  // A press with the left button and a release with no button, both at the widget's centre, make
  // one tap.
  CPointerRecord down{x, y, kButtonLeft};
  Manager().Deliver(kEventLeftDown, reinterpret_cast<intptr_t>(&down));
  CPointerRecord up{x, y, 0};
  Manager().Deliver(kEventLeftUp, reinterpret_cast<intptr_t>(&up));
  return true;
}

void ScreenTestBed::Key(int32_t code) {
  Manager().Deliver(kEventKeyDown, code);
  Manager().Deliver(kEventKeyUp, code);
}

platform::Status ScreenTestBed::Shot(const std::string& path) {
  return WritePng(*Manager().BackBuffer().Surface(), path);
}

}  // namespace fw
