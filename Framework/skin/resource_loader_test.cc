/*
 * Checks CResourceLoader against files written into a test device folder: the loose-file path, the
 * database path taking over, and failures at each stage. Each Load call builds a fresh loader with
 * the shipped language table and the skin name "klb_PND.skn", so a test controls the outcome only
 * through the files it writes and the language it asks for.
 */
#include "skin/resource_loader.h"

#include <gtest/gtest.h>

#include "localisation/database_language.h"
#include "localisation/xml_language.h"
#include "test_language_files.h"

namespace fw {
namespace {

using testing::DatabaseBytes;
using testing::LanguageXml;

// Ends with a backslash, which CSkin::Load needs because it joins folder and skin name directly.
const CNarrowString kFolder = "\\Kelbrin\\";

class ResourceLoaderTest : public testing::DeviceTest {
 protected:
  bool Load(int32_t language = kLanguageEnglish) {
    // A new loader on every call, so status_ and loader_ always describe the latest attempt.
    loader_ = MakeRef<CResourceLoader>();
    status_ = loader_->Load(kFolder, "Kelbrin.rdb", CResourceDatabase::kDefaultCacheBudget,
                            ShippedLanguageFiles(), "klb_PND.skn", language);
    return status_.ok();
  }
  CRef<CResourceLoader> loader_;
  platform::Status status_;
};

TEST_F(ResourceLoaderTest, WithoutAnyLanguageFileNothingIsLoaded) {
  WriteFile("klb_PND.skn", "A=1\n");
  // A language file that the shipped table does not name is never added, so this folder counts as
  // having none.
  WriteFile("klb_klingon.xml", LanguageXml({{"K", "v"}}));
  EXPECT_FALSE(Load());
  EXPECT_EQ(status_.code(), platform::StatusCode::kNotFound);
  EXPECT_EQ(status_.message(), "Can not find any language file. Please reinstall application.");
  EXPECT_EQ(loader_->Languages(), nullptr);
  EXPECT_EQ(CLanguageManager::Current(), nullptr);
  EXPECT_EQ(loader_->Skin(), nullptr);
}

TEST_F(ResourceLoaderTest, LooseFilesAreAddedInTableOrderAndTheLanguageSelected) {
  // Written in German, Polish, English order; the expected ids below follow the file table
  // instead, showing that writing order does not matter.
  WriteFile("klb_german.xml", LanguageXml({{"K", "Deutsch"}}, "UTF-8", "german"));
  WriteFile("klb_polish.xml", LanguageXml({{"K", "Polski"}}, "UTF-8", "polish"));
  WriteFile("klb_english.xml", LanguageXml({{"K", "English"}}));
  WriteFile("klb_PND.skn", "A=1\n");
  ASSERT_TRUE(Load(kLanguagePolish)) << status_.ToString();
  EXPECT_EQ(loader_->Database(), nullptr);
  ASSERT_NE(dynamic_cast<CXmlLanguage*>(loader_->Languages()), nullptr);
  EXPECT_EQ(loader_->Languages()->AvailableIds(),
            (std::vector<int32_t>{kLanguageEnglish, kLanguageGerman, kLanguagePolish}));
  EXPECT_EQ(loader_->Languages()->Text("K"), CNarrowString("Polski"));
  EXPECT_EQ(CSkin::Current(), loader_->Skin());
  EXPECT_EQ(loader_->Skin()->Integer("A", 0), 1);
}

TEST_F(ResourceLoaderTest, TheDatabaseWinsOverLooseFiles) {
  WriteFile("klb_english.xml", LanguageXml({{"K", "loose"}}));
  WriteFile("klb_PND.skn", "A=1\n");
  // The database holds French and English but no German, and its skin value 2 differs from the
  // loose 1, so each check below tells which source was used.
  WriteFile("Kelbrin.rdb",
            DatabaseBytes({{"klb_french.xml", {{"encoding", "UTF-8"}, {"K", "packed"}}},
                           {"klb_english.xml", {{"encoding", "UTF-8"}, {"K", "packed"}}},
                           {"klb_PND.skn", {{"A", "2"}}}}));
  ASSERT_TRUE(Load()) << status_.ToString();
  // Loading again on the same loader replaces its manager and skin; this works only because Load
  // releases the old skin before constructing the next one.
  ASSERT_TRUE(loader_
                  ->Load(kFolder, "Kelbrin.rdb", CResourceDatabase::kDefaultCacheBudget,
                         ShippedLanguageFiles(), "klb_PND.skn", kLanguageFrench)
                  .ok());
  EXPECT_EQ(loader_->Languages()->CurrentLanguage(), kLanguageFrench);
  ASSERT_TRUE(loader_
                  ->Load(kFolder, "Kelbrin.rdb", CResourceDatabase::kDefaultCacheBudget,
                         ShippedLanguageFiles(), "klb_PND.skn", kLanguageEnglish)
                  .ok());
  ASSERT_NE(loader_->Database(), nullptr);
  ASSERT_NE(dynamic_cast<CDatabaseLanguage*>(loader_->Languages()), nullptr);
  EXPECT_EQ(loader_->Languages()->AvailableIds(),
            (std::vector<int32_t>{kLanguageEnglish, kLanguageFrench}));
  EXPECT_EQ(loader_->Languages()->Text("K"), CNarrowString("packed"));
  // 2 and not 1: with a database open, the loose skin file is not read.
  EXPECT_EQ(loader_->Skin()->Integer("A", 0), 2);
}

TEST_F(ResourceLoaderTest, FailuresAfterTheLanguageFiles) {
  WriteFile("klb_english.xml", LanguageXml({{"K", "v"}}));
  // The preferred language has no file.
  EXPECT_FALSE(Load(kLanguageCzech));
  EXPECT_EQ(status_.code(), platform::StatusCode::kNotFound) << status_.ToString();
  // Dropping the loader before the next Load releases its manager and any skin it made, so the
  // next CSkin is the only one alive.
  loader_.reset();
  // The skin is missing.
  EXPECT_FALSE(Load());
  // Language loading succeeded here, so this message comes from CSkin::Load.
  EXPECT_EQ(status_.message(), "can not find file : klb_PND.skn; please reinstall application.");
  loader_.reset();
  // A file that is not a database counts as absent.
  WriteFile("Kelbrin.rdb", "not a database");
  // An empty skin file parses to no entries and still counts as found.
  WriteFile("klb_PND.skn", "");
  EXPECT_TRUE(Load());
  EXPECT_EQ(loader_->Database(), nullptr);
}

}  // namespace
}  // namespace fw
