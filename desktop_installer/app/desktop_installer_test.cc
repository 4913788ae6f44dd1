/*
 * Drives CDesktopInstaller end to end with fake install flows and forms from a script backend.
 * Each Run builds a fresh installer and forms host, so only the program folder, its config.dtp and
 * the fake's records persist between calls in one test. A second group checks that the
 * /IHMLanguage switch or the system locale picks captions from the installed language files.
 */
#include "pelquin/desktop_installer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "interface_texts.h"
#include "pelquin/form_texts.h"
#include "pelquin/languages.h"
#include "platform/script_backend.h"
#include "program_folder_test_support.h"

namespace pelquin {
namespace {

// Ends at once with its result; remembers what it was made with.
class EndingTask final : public CInstallTask {
 public:
  // Ends as soon as it starts, so the run returns the status the task was made with and never
  // touches a device.
  EndingTask(const TaskSettings& settings, TaskContext& context, int32_t result)
      : CInstallTask(settings, context, result) {}
  void Start() override { End(); }
};

// Records each task it makes in `made` and the settings in `last`; library_present answers the
// link library check.
class FakeFlows final : public InstallFlows {
 public:
  bool LinkLibraryPresent() override { return library_present; }
  fw::CRef<CInstallTask> CreatePocketPcTask(const TaskSettings& settings,
                                            TaskContext& context) override {
    made += "ppc;";
    last = settings;
    return fw::CRef<CInstallTask>(new EndingTask(settings, context, kExitPocketPcDone));
  }
  fw::CRef<CInstallTask> CreateNavigationDeviceTask(const TaskSettings& settings,
                                                    TaskContext& context) override {
    made += "pnd;";
    last = settings;
    return fw::CRef<CInstallTask>(new EndingTask(settings, context, kExitNavigationDeviceDone));
  }
  bool library_present = true;
  std::string made;
  TaskSettings last;
};

class DesktopInstallerTest : public ::testing::Test {
 protected:
  DesktopInstallerTest() : log_(folder_.path() / "forms.log") {}

  // Runs `arguments` with forms from a script (or none when `forms` is
  // false); the exit status.
  int32_t Run(std::vector<std::string> arguments, bool forms = true, bool flows = true) {
    fw::CRef<CDesktopInstaller> installer(new CDesktopInstaller());
    installer->ReadSwitches(CCommandLine(arguments));
    platform::FormsEnvironment environment;
    // Without forms, the ui points at a script that does not exist, so opening the backend fails
    // and the installer sees no forms.
    environment.ui =
        forms ? "script:" + (folder_.path() / "script").string() : "script:/nonexistent/script";
    environment.log = log_.string();
    // The empty script is written before the host is made; the host opens the backend only when it
    // is first asked.
    folder_.Write("script", "");
    FormsHost host(environment);
    // Passing false for flows gives a null link, as in a build without the device link.
    InstallerContext context{folder_.Narrow(), *english_, host, flows ? &flows_ : nullptr};
    return installer->Run(context);
  }
  // Everything the forms backend logged, where message boxes show up as tab-separated lines.
  std::string Recorded() {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing::HostProgramFolder folder_;
  testing::AssetLanguage english_;
  FakeFlows flows_;
  std::filesystem::path log_;
};

TEST_F(DesktopInstallerTest, TheProbeGivesMinusFourAndNeedsNothing) {
  // The probe touches neither forms nor flows, so it succeeds even with both missing.
  EXPECT_EQ(Run({"/PNDCONNECTED", "/DEVICE", "PND", "/PATCHBIN"}, false, false), kExitProbe);
  EXPECT_EQ(flows_.made, "");
}

TEST_F(DesktopInstallerTest, UninstallRunsTheTaskOfTheRecordedKind) {
  struct Case {
    const char* recorded;  // null: no config.dtp
    int32_t status;
    const char* made;
  } cases[] = {
      {"PPC", kExitPocketPcDone, "ppc;"},
      {"ppc", kExitPocketPcDone, "ppc;"},
      {"PND", kExitNavigationDeviceDone, "pnd;"},
      {"PALM", kExitError, ""},
      {"", kExitError, ""},
      {nullptr, kExitError, ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder_.path() / "config.dtp");
    if (c.recorded) folder_.Write("config.dtp", c.recorded);
    flows_.made.clear();
    // The line asks for PND and /PATCHBIN, but the recorded kind decides: "ppc" matches like
    // "PPC", while "PALM", an empty file or no file give an error and make no task.
    EXPECT_EQ(Run({"/uninstall", "/PATCHBIN", "/DEVICE", "PND"}), c.status)
        << (c.recorded ? c.recorded : "none");
    EXPECT_EQ(flows_.made, c.made);
    if (*c.made) {
      EXPECT_EQ(flows_.last.mode, Mode::kUninstall);
      EXPECT_FALSE(flows_.last.patch_program);  // flags are install switches
    }
  }
}

TEST_F(DesktopInstallerTest, APocketPcUninstallNeedsNeitherFormsNorTheDeviceLink) {
  folder_.Write("config.dtp", "PPC");
  // With flows, the task gets the silent forms; without them, the Pocket PC uninstall ends at once
  // with its done status.
  EXPECT_EQ(Run({"/uninstall"}, false, true), kExitPocketPcDone);
  EXPECT_EQ(Run({"/uninstall"}, false, false), kExitPocketPcDone);
  folder_.Write("config.dtp", "PND");
  // A navigation device uninstall still needs the device link.
  EXPECT_EQ(Run({"/uninstall"}, true, false), kExitError);
}

TEST_F(DesktopInstallerTest, APocketPcInstallChecksTheLibraryThenRecordsTheKind) {
  flows_.library_present = false;
  // A missing link library stops before any task is made and before config.dtp is written, and the
  // message goes through the forms.
  EXPECT_EQ(Run({"/PATCHBIN"}), kExitError);
  EXPECT_EQ(flows_.made, "");
  EXPECT_EQ(folder_.Read("config.dtp"), "<missing>");
  EXPECT_NE(
      Recorded().find(
          "message\tstop\tok\tSynchronisation software missing\tThe synchronisation software is "
          "missing."),
      std::string::npos)
      << Recorded();

  flows_.library_present = true;
  // A successful Pocket PC install overwrites the stale PND record with PPC.
  folder_.Write("config.dtp", "PND");
  EXPECT_EQ(Run({"/PATCHBIN", "/DYNAMICPATH", "\\d\\"}), kExitPocketPcDone);
  EXPECT_EQ(flows_.made, "ppc;");
  EXPECT_EQ(folder_.Read("config.dtp"), "PPC");
  EXPECT_TRUE(flows_.last.patch_program);
  EXPECT_EQ(flows_.last.data_path, fw::CNarrowString("\\d\\"));
}

TEST_F(DesktopInstallerTest, ANavigationDeviceInstallRunsItsTaskWithoutRecordingTheKind) {
  flows_.library_present = false;  // no pre-check for this kind
  EXPECT_EQ(Run({"/DEVICE", "PND", "/PATCHMAP"}), kExitNavigationDeviceDone);
  EXPECT_EQ(flows_.made, "pnd;");
  EXPECT_EQ(folder_.Read("config.dtp"), "<missing>");
}

TEST_F(DesktopInstallerTest, InstallingWithoutFormsOrWithoutTheDeviceLinkFails) {
  // Forms and the link are checked before the kind matters, so both kinds fail the same way and
  // nothing is recorded.
  EXPECT_EQ(Run({"/DEVICE", "PND"}, false, true), kExitError);
  EXPECT_EQ(Run({"/DEVICE", "PND"}, true, false), kExitError);
  EXPECT_EQ(Run({}, true, false), kExitError);
  EXPECT_EQ(flows_.made, "");
  EXPECT_EQ(folder_.Read("config.dtp"), "<missing>");
}

}  // namespace
}  // namespace pelquin

namespace pelquin {
namespace {

// The locale language that LocaleLanguage reports; each case sets it before the languages start.
uint32_t g_locale_language = 0x0409;
uint32_t LocaleLanguage() { return g_locale_language; }

// The forms' captions in the language the switch or the system chooses, from
// the language files that are installed beside the program.
TEST(InterfaceLanguage, TheSwitchAndTheLocaleChooseFrenchAndGermanCaptions) {
  testing::HostProgramFolder folder;
  // Copies every language file from the assets into resources/ of the program folder, so the
  // installed files are the ones read.
  for (const fw::LanguageFile& file : PelquinLanguageFiles()) {
    std::ifstream in(std::string(KLB_ASSETS_DIR) + "/languages/" + file.file_name,
                     std::ios::binary);
    folder.Write(std::string("resources/") + file.file_name,
                 std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // The previous source is kept so it can be put back after the cases.
  const fw::SystemLanguageSource previous = fw::SetSystemLanguageSource(&LocaleLanguage);
  struct Case {
    std::vector<std::string> arguments;
    uint32_t system;
    const char* welcome;
    const char* voice;
    const char* progress;
  } cases[] = {
      {{"/IHMLanguage", "1036"},
       0x0409,
       "Nuvexa pour Pocket PC",
       "Choisissez les voix \u00E0 installer",
       "Copie vers l'appareil"},
      {{},
       0x0407,
       "Nuvexa f\u00FCr Pocket PC",
       "W\u00E4hlen Sie die Stimmen aus",
       "Kopieren auf das Ger\u00E4t"},
      {{"/IHMLanguage", "1031"},
       0x040C,
       "Nuvexa f\u00FCr Pocket PC",
       "W\u00E4hlen Sie die Stimmen aus",
       "Kopieren auf das Ger\u00E4t"},
      {{}, 0x0409, "Nuvexa for Pocket PC", "Choose the voices to install", "Copying to the device"},
      {{},
       0x0405,
       "Nuvexa pro Pocket PC",
       "Vyberte hlasy k instalaci",
       "Kop\u00EDrov\u00E1n\u00ED do za\u0159\u00EDzen\u00ED"},
  };
  // The switch wins over the locale: 1031 with a locale of 0x040C gives German captions. Without
  // the switch, the locale alone decides.
  for (const Case& c : cases) {
    g_locale_language = c.system;
    fw::CRef<fw::CXmlLanguage> languages =
        StartLanguages(folder.Narrow(), CCommandLine(c.arguments).Switches());
    ASSERT_TRUE(languages);
    EXPECT_EQ(DescribeForm(WelcomeFormSpec(), *languages).caption, c.welcome);
    EXPECT_EQ(DescribeForm(VoiceFormSpec(), *languages).caption, c.voice);
    EXPECT_EQ(DescribeForm(ProgressFormSpec(), *languages).caption, c.progress);
  }
  fw::SetSystemLanguageSource(previous);
}

}  // namespace
}  // namespace pelquin
