/*
 * Tests StartLanguages against a temporary program folder with a replaceable system language
 * source. Each case writes minimal XML language files, cuts a switch string and reads the "hello"
 * text of the selected language, or "none" when no manager comes back. The fixture installs
 * TestSystemLanguage when it is built and restores the previous source when it is destroyed, so
 * other tests see the real source again.
 */
#include "pelquin/languages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_value_list.h"
#include "program_folder_test_support.h"
#include "storage/switches.h"

namespace pelquin {
namespace {

// TestSystemLanguage reads this value, and Start sets it before each call to StartLanguages.
uint32_t g_system_language = 0x0409;
uint32_t TestSystemLanguage() { return g_system_language; }

// Builds a language file with a single text "hello". The encoding parameter lets a test write a
// declaration that the loader refuses.
std::string LanguageFile(const std::string& greeting, const std::string& encoding = "UTF-8") {
  return "<?xml version=\"1.0\" encoding=\"" + encoding +
         "\"?>\n<texts>\n  <version number=\"1\"/>\n  <language name=\"x\">\n    <text "
         "key=\"hello\">" +
         greeting + "</text>\n  </language>\n</texts>\n";
}

class StartLanguagesTest : public ::testing::Test {
 protected:
  StartLanguagesTest() { previous_ = fw::SetSystemLanguageSource(&TestSystemLanguage); }
  ~StartLanguagesTest() override { fw::SetSystemLanguageSource(previous_); }

  void Add(const std::string& file, const std::string& greeting,
           const std::string& encoding = "UTF-8") {
    folder_.Write("resources/" + file, LanguageFile(greeting, encoding));
  }
  // The greeting of the chosen language, or "none".
  std::string Start(const char* switches, uint32_t system) {
    g_system_language = system;
    fw::CRef<fw::CKeyValueList> cut = fw::CutSwitches(fw::CNarrowString(switches));
    // `cut` must outlive the call only for its duration; the returned manager does not depend on
    // it here.
    fw::CRef<fw::CXmlLanguage> languages = StartLanguages(folder_.Narrow(), *cut);
    if (!languages) return "none";
    // A returned manager must also be the current one, as languages.h promises.
    EXPECT_EQ(fw::CLanguageManager::Current(), languages.get());
    return std::string(languages->Text("hello").View());
  }

  testing::HostProgramFolder folder_;
  fw::SystemLanguageSource previous_;
};

TEST_F(StartLanguagesTest, TheSwitchWinsThenTheSystemThenEnglish) {
  Add("pelquin_english.xml", "hello");
  Add("pelquin_french.xml", "bonjour");
  Add("pelquin_german.xml", "hallo");
  Add("pelquin_dutch.xml", "hallo nl");
  // Only the English, French, German and Dutch files exist. A requested language without a file
  // falls through to the system language, and then to English.
  struct Case {
    const char* switches;
    uint32_t system;
    const char* greeting;
  } cases[] = {
      {"", 0x0409, "hello"},    // US English has no file: English
      {"", 0x040C, "bonjour"},  // the system's language
      {"", 0x0407, "hallo"},
      {"/IHMLanguage 1036", 0x0409, "bonjour"},  // French (France)
      {"/IHMLanguage 2057", 0x040C, "hello"},    // English (United Kingdom)
      {"/IHMLanguage 1033", 0x040C, "bonjour"},  // US English has no file: the system's
      {"/IHMLanguage 1031", 0x040C, "hallo"},
      {"/IHMLanguage 2067", 0x040C, "bonjour"},  // Belgian Dutch is Flemish: no file
      {"/IHMLanguage 2067", 0x0813, "hello"},    // nor for the system: English
      {"/IHMLanguage 1043", 0x0409, "hallo nl"},
      {"/IHMLanguage 1034", 0x040C, "bonjour"},      // Spanish has no file here
      {"/IHMLanguage french", 0x0407, "hallo"},      // not a number
      {"/IHMLanguage", 0x0407, "hallo"},             // no value
      {"/IHMLanguage 4294968332", 0x0407, "hallo"},  // 1036 after a 32-bit wrap: refused
      {"/IHMLanguage -1", 0x040C, "hello"},          // a number, of no known language: English
      {"/ihmlanguage 1036", 0x0407, "hallo"},        // names are case-sensitive
      {"/IHMLanguage 1031 /IHMLanguage 1036", 0x0409, "hallo"},  // the smallest value wins
  };
  // The cases share one folder, so only the switch and the system language change between them.
  for (const Case& c : cases)
    EXPECT_EQ(Start(c.switches, c.system), c.greeting) << c.switches << " " << c.system;
}

// An empty resources folder gives null before any language is selected.
TEST_F(StartLanguagesTest, NoFilesGiveNoManager) { EXPECT_EQ(Start("", 0x0409), "none"); }

// With only Czech present, a US English system finds no English file, so the result is null. A
// Czech system, or the switch 1029, selects Czech.
TEST_F(StartLanguagesTest, OnlyAFileTheSystemDoesNotAskForGivesNoManager) {
  Add("pelquin_czech.xml", "ahoj");
  EXPECT_EQ(Start("", 0x0409), "none");
  EXPECT_EQ(Start("", 0x0405), "ahoj");
  EXPECT_EQ(Start("/IHMLanguage 1029", 0x0409), "ahoj");
}

// The lower-case encoding name makes the English file fail to load. The English fallback then
// selects nothing, while a French system still reaches French.
TEST_F(StartLanguagesTest, AnEnglishFileThatDoesNotLoadGivesNoManagerUnlessAnotherIsChosen) {
  Add("pelquin_english.xml", "hello", "utf-8");  // the encoding name is case-sensitive
  Add("pelquin_french.xml", "bonjour");
  EXPECT_EQ(Start("", 0x0409), "none");
  EXPECT_EQ(Start("", 0x040C), "bonjour");
}

TEST_F(StartLanguagesTest, AFolderNamedLikeALanguageFileIsNoLanguageFile) {
  // A folder under the file's name is not counted as a language file, so nothing is added.
  std::filesystem::create_directories(folder_.path() / "resources" / "pelquin_english.xml");
  EXPECT_EQ(Start("", 0x0409), "none");
}

TEST(PelquinLanguageFiles, AreTheNineInterfaceLanguagesEnglishFirst) {
  std::vector<int32_t> ids;
  for (const fw::LanguageFile& f : PelquinLanguageFiles()) ids.push_back(f.id);
  // English 2, French 1, German 3 and so on, in the order of kLanguageFiles.
  EXPECT_EQ(ids, (std::vector<int32_t>{2, 1, 3, 5, 4, 6, 7, 13, 14}));
}

}  // namespace
}  // namespace pelquin
