// The desktop installer's own language files from assets/, for tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "localisation/xml_language.h"
#include "platform/file_system.h"

namespace pelquin::testing {

// A language manager over assets/languages with `file` (pelquin_english.xml)
// selected as language `id`.
class AssetLanguage {
 public:
  explicit AssetLanguage(const char* file = "pelquin_english.xml", int32_t id = 2)
      : scoped_(platform::HostFileSystem()),
        languages_(new fw::CXmlLanguage(
            fw::CNarrowString((std::string(KLB_ASSETS_DIR) + "/languages").c_str()))) {
    languages_->AddLanguageFile(file, id);
    EXPECT_TRUE(languages_->SelectLanguage(id)) << file;
  }
  fw::CXmlLanguage& operator*() { return *languages_; }
  fw::CXmlLanguage* operator->() { return languages_.get(); }

 private:
  platform::ScopedFileSystem scoped_;
  fw::CRef<fw::CXmlLanguage> languages_;
};

}  // namespace pelquin::testing
