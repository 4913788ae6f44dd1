// Every form and message box in every language, shown as real windows and
// driven by a script: no text is cut off, and each picture equals its
// reference in reference/LANGUAGE/. A mismatch writes NAME.actual.png and
// NAME.diff.png (differing pixels in red over a dimmed reference) beside
// the reference; KLB_UPDATE_REFERENCES=1 writes the references instead.
// Needs a display: CTest runs it under xvfb-run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "interface_texts.h"
#include "localisation/language_ids.h"
#include "pelquin/form_texts.h"
#include "pelquin/languages.h"
#include "pelquin/progress_form.h"
#include "pelquin/voice_form.h"
#include "pelquin/welcome_form.h"
#include "platform/forms_setup.h"
#include "platform/rgb_png.h"

namespace pelquin {
namespace {

namespace fs = std::filesystem;

const fs::path kReferences = fs::path(KLB_FORMS_DIR) / "reference";

// The script: the welcome form's Next; German ticked and French unticked on
// the voice form, pictured, then Next; the progress runs to half; the
// message boxes are answered.
constexpr char kScript[] =
    "press NEXT\n"
    "toggle VOICE_deu\n"
    "toggle VOICE_fra\n"
    "shot voice-german\n"
    "press NEXT\n"
    "answer ok\n"
    "answer retry\n"
    "answer ok\n"
    "answer ok\n"
    "answer cancel\n";

// Drops the first 8 characters and the last 4, so pelquin_english.xml gives english.
std::string LanguageName(const fw::LanguageFile& file) {
  std::string name = file.file_name;  // pelquin_english.xml
  return name.substr(8, name.size() - 8 - 4);
}

void ComparePicture(const fs::path& shot, const fs::path& reference) {
  // When the variable is set, the shot becomes the reference and nothing is compared; any value
  // counts, even 0.
  if (std::getenv("KLB_UPDATE_REFERENCES")) {
    fs::create_directories(reference.parent_path());
    fs::copy_file(shot, reference, fs::copy_options::overwrite_existing);
    return;
  }
  auto read_actual = platform::ReadRgbPng(shot.string());
  ASSERT_TRUE(read_actual.ok()) << read_actual.status().ToString();
  auto read_expected = platform::ReadRgbPng(reference.string());
  ASSERT_TRUE(read_expected.ok()) << read_expected.status().ToString();
  const platform::RgbPicture& actual = *read_actual;
  const platform::RgbPicture& expected = *read_expected;
  // The sizes must match before the pixels are compared, because the loop walks both buffers over
  // the reference's length.
  ASSERT_EQ(actual.width, expected.width) << reference;
  ASSERT_EQ(actual.height, expected.height) << reference;
  platform::RgbPicture diff = expected;
  int64_t differing = 0;
  // Three bytes per pixel, so i steps from one pixel to the next.
  for (size_t i = 0; i < diff.rgb.size(); i += 3) {
    const bool same = actual.rgb[i] == expected.rgb[i] &&
                      actual.rgb[i + 1] == expected.rgb[i + 1] &&
                      actual.rgb[i + 2] == expected.rgb[i + 2];
    differing += same ? 0 : 1;
    for (int k = 0; k < 3; ++k)
      diff.rgb[i + k] = same ? expected.rgb[i + k] / 2 : (k == 0 ? 255 : 0);
  }
  fs::path stem = reference;
  stem.replace_extension();
  if (differing > 0) {
    fs::copy_file(shot, stem.string() + ".actual.png", fs::copy_options::overwrite_existing);
    const platform::Status written = platform::WriteRgbPng(stem.string() + ".diff.png", diff);
    ASSERT_TRUE(written.ok()) << written.ToString();
  } else {
    // A passing comparison removes files left over from an earlier failing run.
    fs::remove(stem.string() + ".actual.png");
    fs::remove(stem.string() + ".diff.png");
  }
  EXPECT_EQ(differing, 0) << "see " << stem.string() << ".diff.png";
}

class FormsScreensTest : public ::testing::TestWithParam<fw::LanguageFile> {};

TEST_P(FormsScreensTest, EveryFormShowsWholeAndAsItsReference) {
  const fw::LanguageFile file = GetParam();
  const std::string language = LanguageName(file);
  // The process id keeps parallel runs apart, and the folder is emptied first so old shots cannot
  // pass for new ones.
  const fs::path dir =
      fs::temp_directory_path() / ("pelquin-screens-" + std::to_string(getpid())) / language;
  fs::remove_all(dir);
  fs::create_directories(dir / "shots");
  std::ofstream(dir / "script") << kScript;

  testing::AssetLanguage languages(file.file_name, file.id);
  platform::FormsEnvironment environment;
  environment.ui = "fltk:" + (dir / "script").string();
  environment.log = (dir / "log").string();
  environment.screenshots = (dir / "shots").string();
  // With no DISPLAY the string is empty, and the next line then fails the test.
  environment.display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  ASSERT_FALSE(environment.display.empty()) << "run under a display (xvfb-run)";
  auto backend = platform::OpenFormsBackend(environment);
  ASSERT_TRUE(backend.ok()) << backend.status().ToString();
  platform::FormsBackend& forms = **backend;

  // Each form takes the next script lines in order, so these calls must follow kScript: NEXT here,
  // then the two toggles, the shot and NEXT on the voice form.
  EXPECT_EQ(CPPCInstallForm(*languages).Run(forms), CPPCInstallForm::kNext);
  std::vector<int32_t> chosen;
  EXPECT_EQ(CVocalLanguageForm(*languages, chosen).Run(forms), CVocalLanguageForm::kNext);
  // Only voice 3, German, is left, because toggling French took away a box that was ticked when
  // the form opened.
  EXPECT_EQ(chosen, (std::vector<int32_t>{3}));
  {
    fw::CRef<CProgressRange> range(new CProgressRange(0, 999));
    CRAPIProgressForm progress(*languages, forms, range);
    progress.Show();
    // Moves the bar to about half of the range from 0 to 999.
    range->SetPosition(499);
    progress.Close();
  }
  // The five message boxes take the five answer lines in order: ok, retry, ok, ok, cancel.
  EXPECT_EQ(ShowMessage(forms, *languages, kNoSynchronizationToolMessage),
            platform::MessageAnswer::kOk);
  EXPECT_EQ(ShowMessage(forms, *languages, kNoDeviceFoundMessage), platform::MessageAnswer::kRetry);
  EXPECT_EQ(ShowMessage(forms, *languages, kNoCardMessage), platform::MessageAnswer::kOk);
  EXPECT_EQ(ShowMessage(forms, *languages, kUnknownErrorMessage), platform::MessageAnswer::kOk);
  EXPECT_EQ(ShowMessage(forms, *languages, kUnableToCopyFileMessage,
                        "/home/pat/Nuvexa/SendTo/cartography.rgt"),
            platform::MessageAnswer::kCancel);

  std::ifstream in(dir / "log");
  const std::string log(std::istreambuf_iterator<char>(in), {});
  // The log must hold no cut or script entry; a cut entry would mean some text was cut off.
  EXPECT_EQ(log.find("cut\t"), std::string::npos) << log;
  EXPECT_EQ(log.find("script\t"), std::string::npos) << log;

  // Nine pictures: the welcome form, the voice form before and after the script's shot, the
  // progress form, and the five messages.
  const char* expected[] = {"01-welcome",  "02-voice",   "03-voice-german",
                            "04-progress", "05-message", "06-message",
                            "07-message",  "08-message", "09-message"};
  for (const char* name : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(dir / "shots" / (std::string(name) + ".png")));
    ComparePicture(dir / "shots" / (std::string(name) + ".png"),
                   kReferences / language / (std::string(name) + ".png"));
  }
  // Reached only when every ASSERT passed, so a failed run leaves its folder behind for
  // inspection.
  fs::remove_all(dir);
}

// Creates one test per language file, each named by LanguageName, for example english.
INSTANTIATE_TEST_SUITE_P(Languages, FormsScreensTest,
                         ::testing::ValuesIn(PelquinLanguageFiles().begin(),
                                             PelquinLanguageFiles().end()),
                         [](const ::testing::TestParamInfo<fw::LanguageFile>& info) {
                           return LanguageName(info.param);
                         });

}  // namespace
}  // namespace pelquin
