/*
 * Tests the locale-name mapping with a table of names and their expected identifiers. It also
 * tests the variable precedence, with ScopedVariable setting LC_ALL, LC_MESSAGES and LANG for each
 * case and putting the process environment back afterwards.
 */
#include "pelquin/locale_language.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace pelquin {
namespace {

// Cases include case-insensitive names, an unknown territory, codesets and modifiers, and names
// that match no language.
TEST(LocaleLanguage, LocaleNamesMapToWindowsLanguageIdentifiers) {
  struct Case {
    const char* locale;
    uint32_t identifier;
  } cases[] = {
      {"fr_FR.UTF-8", 0x040C}, {"fr_BE.UTF-8", 0x080C},
      {"fr", 0x040C},          {"de_DE.UTF-8", 0x0407},
      {"de_AT@euro", 0x0C07},  {"en_US.UTF-8", 0x0409},
      {"en_GB.UTF-8", 0x0809}, {"en", 0x0409},
      {"nl_NL", 0x0413},       {"nl_BE.UTF-8", 0x0813},
      {"cs_CZ.UTF-8", 0x0405}, {"pl_PL", 0x0415},
      {"pt_PT.UTF-8", 0x0816}, {"pt_BR.UTF-8", 0x0416},
      {"es_ES.UTF-8", 0x0C0A}, {"it_IT", 0x0410},
      {"nb_NO.UTF-8", 0x0414}, {"nn_NO", 0x0814},
      {"sv_FI", 0x081D},       {"da_DK", 0x0406},
      {"fi_FI", 0x040B},       {"ru_RU.UTF-8", 0x0419},
      {"FR_fr.utf8", 0x040C},  {"fr_XX", 0x040C},
      {"C", 0x0409},           {"POSIX", 0x0409},
      {"C.UTF-8", 0x0409},     {"", 0x0409},
      {"xx_YY", 0x0409},       {"_FR", 0x0409},
      {"fra", 0x0409},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LanguageIdentifierOfLocale(c.locale), c.identifier) << c.locale;
}

// Sets or clears an environment variable for a scope.
class ScopedVariable {
 public:
  // The old value is saved before it is changed. A null value unsets the variable instead of
  // setting it.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Restores the saved value, or unsets the variable when it was unset at construction.
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Borrowed: the name must outlive the object. The tests pass string literals.
  const char* name_;
  // Empty when the variable was unset at construction.
  std::optional<std::string> old_;
};

TEST(LocaleLanguage, LcAllWinsOverLcMessagesOverLangAndEmptyMeansUnset) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    uint32_t identifier;
  } cases[] = {
      {"de_DE", "fr_FR", "nl_NL", 0x0407},
      {nullptr, "fr_FR", "nl_NL", 0x040C},
      {"", "fr_FR", "nl_NL", 0x040C},
      {nullptr, nullptr, "nl_BE", 0x0813},
      {"", "", "", 0x0409},
      {nullptr, nullptr, nullptr, 0x0409},
      {"C", "fr_FR", nullptr, 0x0409},
  };
  // The three variables are set anew in each iteration and restored when it ends, so no case sees
  // the previous case's values.
  for (const Case& c : cases) {
    ScopedVariable all("LC_ALL", c.lc_all), messages("LC_MESSAGES", c.lc_messages),
        lang("LANG", c.lang);
    EXPECT_EQ(DesktopSystemLanguage(), c.identifier)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace pelquin
