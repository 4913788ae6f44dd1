// Every page on both sample skins, drawn as a device shows it, against its
// reference picture in reference/<skin>/ (see graphics/reference_picture.h:
// a mismatch writes PAGE.actual.png and PAGE.diff.png there,
// KLB_UPDATE_REFERENCES=1 rewrites the references). With KLB_PAGE_SHOTS=DIR
// every page is also written in every language, DIR/<skin>/<language>/PAGE.png,
// for looking at them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "graphics/reference_picture.h"
#include "localisation/language_ids.h"
#include "pages/wizard_page_set.h"
#include "platform/test_device.h"
#include "wizard/screen_testing.h"

namespace fw {
namespace {

namespace fs = std::filesystem;

struct Shown {
  const char* name;
  ScreenId screen;  // unless progress
  bool progress = false;
  ProgressId progress_id = ProgressId::kInstall;
};

const Shown kPages[] = {
    {"splash", ScreenId::kSplash},
    {"language", ScreenId::kLanguage},
    {"keyboard", ScreenId::kKeyboard},
    {"voice-language", ScreenId::kVoiceLanguage},
    {"speech-confirmation", ScreenId::kSpeechConfirmation},
    {"voice", ScreenId::kVoice},
    {"distance", ScreenId::kDistance},
    {"mode", ScreenId::kMode},
    {"time-format", ScreenId::kTimeFormat},
    {"time", ScreenId::kTime},
    {"card-usage", ScreenId::kCardUsage},
    {"system-update-progress", ScreenId::kSplash, true, ProgressId::kSystemUpdate},
    {"install-progress", ScreenId::kSplash, true, ProgressId::kInstall},
    {"reboot-notice", ScreenId::kRebootNotice},
    {"launch", ScreenId::kLaunch},
};

// The settings the engine makes on a device without text-to-speech and a
// card with the English and French voices, 12-hour clock.
CRef<CWizardSettings> Settings(int32_t language) {
  auto s = MakeRef<CWizardSettings>();
  for (auto [key, value] :
       std::initializer_list<std::pair<int32_t, int32_t>>{{kKeyLanguage, language},
                                                          {kKeyVoiceLanguage, 2},
                                                          {kKeyVolume, 52428},
                                                          {10, 1},
                                                          {11, 1},
                                                          {kKeyTimeFormat, 1}}) {
    s->Set(key, value);
  }
  return s;
}

// Draws every page on `size` in `language`; calls `shot` with each page's
// name and the PNG written for it.
template <typename F>
void DrawPages(const std::string& size, int32_t language, const fs::path& folder, F&& shot) {
  platform::TestDevice device;
  ScreenTestBed bed(size, language);
  platform::ScopedFileSystem files(device.device());
  platform::InstallDevice(&device.device());
  fs::create_directories(folder);
  for (const Shown& p : kPages) {
    CRef<CWizardSettings> settings = Settings(language);
    CRef<CWizardScreen> page;
    if (p.progress) {
      CRef<CProgressPage> progress = MakeProgressPage(p.progress_id, 10, *settings);
      progress->ShowScreen();
      progress->Advance(p.progress_id == ProgressId::kInstall ? 7 : 4);
      page = progress;
    } else {
      page = MakePage(p.screen, *settings);
      page->ShowScreen();
    }
    const fs::path path = folder / (std::string(p.name) + ".png");
    const platform::Status written = bed.Shot(path.string());
    ASSERT_TRUE(written.ok()) << written.ToString();
    shot(p.name, path);
    page->CloseScreen();
  }
  platform::InstallDevice(nullptr);
}

TEST(PagePictures, EveryPageDrawsAsItsReferenceOnBothSkins) {
  const fs::path shots = fs::temp_directory_path() / ("page-shots-" + std::to_string(getpid()));
  for (const char* size : {"480x272", "320x240"}) {
    const std::string references = std::string(KLB_PAGES_DIR) + "/reference/" + size;
    DrawPages(size, kLanguageEnglish, shots / size, [&](const char* name, const fs::path& path) {
      EXPECT_EQ(CompareWithReference(path.string(), references, name), "") << size;
    });
  }
  fs::remove_all(shots);
}

TEST(PagePictures, EveryLanguageForLooking) {
  const char* folder = std::getenv("KLB_PAGE_SHOTS");
  if (!folder) GTEST_SKIP() << "set KLB_PAGE_SHOTS=DIR to write every page in every language";
  for (const char* size : {"480x272", "320x240"}) {
    for (const LanguageFile& language : ShippedLanguageFiles()) {
      std::string name = language.file_name;  // klb_<name>.xml
      name = name.substr(4, name.size() - 8);
      DrawPages(size, language.id, fs::path(folder) / size / name,
                [](const char*, const fs::path&) {});
    }
  }
}

}  // namespace
}  // namespace fw
