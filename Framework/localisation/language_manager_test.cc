/*
 * Tests the language managers against files written to a test device and against resource
 * databases built in memory, and tests the free functions for ids and encodings. The XML tests
 * drive CXmlLanguage through AddLanguageFile and SelectLanguage. They check the converted texts,
 * the cases that are refused, and which state survives a refused file. The device fixtures install
 * a system language source, so the automatic choice made on the first lookup follows the
 * identifier in their settings.
 */
#include "localisation/language_manager.h"

#include <gtest/gtest.h>

#include "localisation/database_language.h"
#include "localisation/language_ids.h"
#include "localisation/xml_language.h"
#include "storage/memory_stream.h"
#include "test_language_files.h"

namespace fw {
namespace {

using testing::DatabaseBytes;
using testing::LanguageXml;
using testing::Texts;

// The KLB_CITY text holds multi-byte UTF-8 letters so that the conversion to installer text shows
// in the result.
const Texts kEnglish = {{"KLB_TEXT_1", "Welcome"},
                        {"KLB_CITY",
                         "\xC5\x81\xC3\xB3"
                         "d\xC5\xBA"}};
const Texts kFrench = {{"KLB_TEXT_1", "Bienvenue \xC3\xA0 bord"}};

class XmlLanguageTest : public testing::DeviceTest {
 protected:
  // The fixture's manager occupies the single Current() slot for the whole test.
  CRef<CXmlLanguage> languages_ = MakeRef<CXmlLanguage>("\\Kelbrin");
};

TEST_F(XmlLanguageTest, SelectedFileGivesConvertedTextsAndTheEncodingEntry) {
  WriteFile("klb_english.xml", LanguageXml(kEnglish));
  languages_->AddLanguageFile("klb_english.xml", kLanguageEnglish);
  ASSERT_TRUE(languages_->SelectLanguage(kLanguageEnglish));
  EXPECT_EQ(CLanguageManager::Current(), languages_.get());
  EXPECT_EQ(languages_->CurrentLanguage(), kLanguageEnglish);
  EXPECT_EQ(languages_->Text("KLB_TEXT_1"), CNarrowString("Welcome"));
  // Each UTF-8 letter becomes one installer byte, so seven input bytes give four.
  EXPECT_EQ(languages_->Text("KLB_CITY"), CNarrowString("\x0C\xF3"
                                                        "d\xAF"));
  // LoadDocument stores the declaration's encoding first among the texts, under the key
  // "encoding".
  EXPECT_EQ(languages_->Text("encoding"), CNarrowString("UTF-8"));
  EXPECT_TRUE(languages_->HasText("KLB_TEXT_1"));
  EXPECT_FALSE(languages_->HasText("KLB_NOPE"));
  // Keys compare exactly, so a lower-case key misses and gives the marker.
  EXPECT_EQ(languages_->Text("klb_text_1"), CNarrowString("#error/English/klb_text_1"));
}

TEST_F(XmlLanguageTest, MissingTextShowsTheMarkerWithTheDisplayName) {
  WriteFile("klb_french.xml", LanguageXml(kFrench, "UTF-8", "french"));
  languages_->AddLanguageFile("klb_french.xml", kLanguageFrench);
  ASSERT_TRUE(languages_->SelectLanguage(kLanguageFrench));
  EXPECT_EQ(languages_->Text("KLB_TEXT_1"), CNarrowString("Bienvenue \xE0 bord"));
  EXPECT_EQ(languages_->Text("KLB_ABSENT"), CNarrowString("#error/Fran\347ais/KLB_ABSENT"));
}

TEST_F(XmlLanguageTest, FirstOfRepeatedKeysWinsAndIncompleteTextsArePassedOver) {
  WriteFile("klb_english.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><v/><language n=\"en\">"
            "<t k=\"A\">first</t><t k=\"A\">second</t><t k=\"EMPTY\"></t><t>no key</t>"
            "<t k=\"B\">after</t></language></r>");
  languages_->AddLanguageFile("klb_english.xml", kLanguageEnglish);
  ASSERT_TRUE(languages_->SelectLanguage(kLanguageEnglish));
  // first_ keeps the index of the first entry with a key, so the second "A" is never reached.
  EXPECT_EQ(languages_->Text("A"), CNarrowString("first"));
  EXPECT_EQ(languages_->Text("B"), CNarrowString("after"));
  // EMPTY has no child node and the keyless <t> has no attribute, so both are skipped rather than
  // stored.
  EXPECT_FALSE(languages_->HasText("EMPTY"));
}

TEST_F(XmlLanguageTest, OtherEncodingsAreRefusedAndKeepTheCurrentTexts) {
  // The English entry holds the French texts so the test can tell them apart from the other files.
  WriteFile("klb_english.xml", LanguageXml(kFrench));
  languages_->AddLanguageFile("klb_english.xml", kLanguageEnglish);
  ASSERT_TRUE(languages_->SelectLanguage(kLanguageEnglish));
  // Each refused file gets its own id, counting up from kLanguageGerman, so that none of them
  // matches the current language.
  int32_t id = kLanguageGerman;
  // EncodingCode compares names exactly, so each of these differs from "UTF-8". The file is
  // refused before the current texts are cleared.
  for (const char* encoding : {"utf-8", "UTF8", "ISO-8859-1", "CP1252"}) {
    const std::string name = std::string("klb_") + encoding + ".xml";
    WriteFile(name, LanguageXml({{"KLB_TEXT_1", "x"}}, encoding));
    languages_->AddLanguageFile(name.c_str(), id);
    EXPECT_FALSE(languages_->SelectLanguage(id)) << encoding;
    ++id;
  }
  // With no declaration the first node is the root element, so encoding_accepted stays false.
  WriteFile("klb_none.xml",
            "<root><v/><language n=\"x\"><t k=\"KLB_TEXT_1\">x</t></language></root>");
  languages_->AddLanguageFile("klb_none.xml", id);
  EXPECT_FALSE(languages_->SelectLanguage(id));
  // The English texts still convert from UTF-8.
  EXPECT_EQ(languages_->CurrentLanguage(), kLanguageEnglish);
  EXPECT_EQ(languages_->Text("KLB_TEXT_1"), CNarrowString("Bienvenue \xE0 bord"));
}

TEST_F(XmlLanguageTest, BrokenStructureLeavesOnlyTheEncodingEntry) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Each body passes the declaration check but fails the structure check. The failures are a
  // comment or text first under the root, a wrong element name, no attribute, an empty attribute,
  // or no second element.
  const char* bodies[] = {
      "<r><!-- c --><v/><language n=\"x\"><t k=\"KLB_TEXT_1\">x</t></language></r>",
      "<r>text<v/><language n=\"x\"><t k=\"KLB_TEXT_1\">x</t></language></r>",
      "<r><v/><langue n=\"x\"><t k=\"KLB_TEXT_1\">x</t></langue></r>",
      "<r><v/><language><t k=\"KLB_TEXT_1\">x</t></language></r>",
      "<r><v/><language n=\"\"><t k=\"KLB_TEXT_1\">x</t></language></r>",
      "<r><language n=\"x\"><t k=\"KLB_TEXT_1\">x</t></language></r>",
  };
  for (const char* body : bodies) {
    CRef<CXmlLanguage> languages;
    // Frees the Current() slot before a new manager is made, because the constructor asserts that
    // none exists. The previous iteration's manager is destroyed at the end of its scope.
    languages_.reset();
    languages = MakeRef<CXmlLanguage>("\\Kelbrin");
    WriteFile("klb_english.xml", LanguageXml(kEnglish));
    WriteFile("klb_french.xml", head + body);
    languages->AddLanguageFile("klb_english.xml", kLanguageEnglish);
    languages->AddLanguageFile("klb_french.xml", kLanguageFrench);
    ASSERT_TRUE(languages->SelectLanguage(kLanguageEnglish));
    EXPECT_FALSE(languages->SelectLanguage(kLanguageFrench)) << body;
    EXPECT_EQ(languages->CurrentLanguage(), kLanguageEnglish);
    // The encoding was accepted, so the English texts were cleared and only the encoding entry was
    // added back, yet current_ still reads English.
    EXPECT_EQ(languages->TextCount(), 1u) << body;
    EXPECT_EQ(languages->Text("encoding"), CNarrowString("UTF-8"));
    EXPECT_EQ(languages->Text("KLB_TEXT_1"), CNarrowString("#error/English/KLB_TEXT_1"));
  }
}

TEST_F(XmlLanguageTest, UnreadableOrMalformedFilesAreRefused) {
  // No file with this name exists, so the read fails.
  languages_->AddLanguageFile("klb_missing.xml", kLanguageEnglish);
  EXPECT_FALSE(languages_->SelectLanguage(kLanguageEnglish));
  // The document stops inside a tag, so TinyXML reports an error.
  WriteFile("klb_french.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><v/><language");
  languages_->AddLanguageFile("klb_french.xml", kLanguageFrench);
  EXPECT_FALSE(languages_->SelectLanguage(kLanguageFrench));
  // Neither failure sets current_.
  EXPECT_EQ(languages_->CurrentLanguage(), kLanguageNone);
}

TEST_F(XmlLanguageTest, DeeplyNestedFilesAreRefusedBeforeParsing) {
  // Nested deep enough to overflow the stack of a recursive parser.
  std::string deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><v/><language n=\"x\">";
  // This nests far past the depth limit reported below.
  for (int i = 0; i < 200000; ++i) deep += "<t>";
  // The fixture's manager is reused for direct LoadDocument calls.
  CRef<CXmlLanguage> xml = std::move(languages_);
  EXPECT_FALSE(xml->LoadDocument(deep));
  LanguageDocument document;
  const platform::Status status = ReadLanguageDocument(deep, &document);
  EXPECT_EQ(status.code(), platform::StatusCode::kCorrupt);
  EXPECT_EQ(status.message(), "elements nest more than 256 levels deep (line 2)");
  // The nesting check runs before the declaration is read, so the encoding is never accepted and
  // LoadDocument leaves the texts alone.
  EXPECT_FALSE(document.encoding_accepted);
}

TEST_F(XmlLanguageTest, IllFormedUtf8ReadsAsReplacementCharacters) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><v/><language n=\"x\">";
  CRef<CXmlLanguage> xml = std::move(languages_);
  EXPECT_TRUE(xml->LoadDocument(
      head + "<t k=\"A\">caf\xC3</t><t k=\"B\">\xED\xA0\x80!</t></language></r>"));
  bool missing = true;
  EXPECT_EQ(xml->RawLookup("A", &missing), CNarrowString("caf?"));
  EXPECT_EQ(xml->RawLookup("B", &missing), CNarrowString("???"
                                                         "!"));
  // A lead byte right before the end of the text (here a NUL) must not
  // carry the parser past it.
  EXPECT_FALSE(xml->LoadDocument(head + std::string("<t k=\"C\">x\xC5\0</t></language></r>", 21)));
  // The text ends after a lead byte, without closing its elements.
  EXPECT_FALSE(xml->LoadDocument(head + "<t k=\"C\">x\xF0"));
}

TEST_F(XmlLanguageTest, CarriageReturnsReadAsLineFeeds) {
  // NormalisedXmlDocument turns both the CR LF pair and the lone CR into one LF each before
  // parsing.
  std::string xml = LanguageXml({{"KLB_TEXT_1", "one\r\ntwo\rthree"}});
  WriteFile("klb_english.xml", xml);
  languages_->AddLanguageFile("klb_english.xml", kLanguageEnglish);
  ASSERT_TRUE(languages_->SelectLanguage(kLanguageEnglish));
  // Line breaks inside a text fold into blanks like any white space.
  EXPECT_EQ(languages_->Text("KLB_TEXT_1"), CNarrowString("one two three"));
}

TEST_F(XmlLanguageTest, SelectionFollowsTheListOfAvailableFiles) {
  WriteFile("a.xml", LanguageXml({{"K", "a"}}));
  WriteFile("b.xml", LanguageXml({{"K", "b"}}));
  languages_->AddLanguageFile("a.xml", kLanguageGerman);
  languages_->AddLanguageFile("a.xml", kLanguageItalian);  // the name is entered once
  languages_->AddLanguageFile("b.xml", kLanguageItalian);
  // Ids come back in the order their names were added.
  EXPECT_EQ(languages_->AvailableIds(), (std::vector<int32_t>{kLanguageGerman, kLanguageItalian}));
  EXPECT_FALSE(languages_->SelectLanguage(kLanguageNone));
  // Spanish has no file in the list.
  EXPECT_FALSE(languages_->SelectLanguage(kLanguageSpanish));
  ASSERT_TRUE(languages_->SelectLanguage(kLanguageItalian));
  EXPECT_EQ(languages_->Text("K"), CNarrowString("b"));
  // Rewriting the file like this would make a fresh read fail.
  WriteFile("b.xml", "garbage");
  EXPECT_TRUE(languages_->SelectLanguage(kLanguageItalian));  // already current: not read again
  EXPECT_EQ(languages_->Text("K"), CNarrowString("b"));
}

TEST(LanguageManagerGlobal, TheManagerIsReachableWhileItLives) {
  // The managers of earlier tests must have cleared the slot in their destructors.
  EXPECT_EQ(CLanguageManager::Current(), nullptr);
  {
    CRef<CXmlLanguage> languages = MakeRef<CXmlLanguage>("\\");
    EXPECT_EQ(CLanguageManager::Current(), languages.get());
  }
  // Leaving the block destroys the manager, and its destructor clears the slot.
  EXPECT_EQ(CLanguageManager::Current(), nullptr);
}

class BelgianDeviceTest : public testing::DeviceTest {
 protected:
  // 0x0813 has primary 19 and sublanguage 2, which LanguageForSystemLanguage maps to Flemish.
  BelgianDeviceTest() : DeviceTest("[system]\nlcid = 0x0813\n") {}
};

TEST_F(BelgianDeviceTest, AutomaticChoiceAsksForFlemishAndFindsNone) {
  WriteFile("klb_dutch.xml", LanguageXml({{"KLB_TEXT_1", "Welkom"}}, "UTF-8", "dutch"));
  CRef<CXmlLanguage> languages = MakeRef<CXmlLanguage>("\\Kelbrin");
  languages->AddLanguageFile("klb_dutch.xml", kLanguageDutch);
  // Only a Dutch file is listed, so the Flemish load fails. current_ stays kLanguageNone and its
  // display name is empty, which gives the double slash.
  EXPECT_EQ(languages->Text("KLB_TEXT_1"), CNarrowString("#error//KLB_TEXT_1"));
  EXPECT_EQ(languages->CurrentLanguage(), kLanguageNone);
  // The choice is made again at the next look-up.
  languages->AddLanguageFile("klb_flemish.xml", kLanguageFlemish);
  // The file is written after it is listed, and it is read only at the next lookup.
  WriteFile("klb_flemish.xml", LanguageXml({{"KLB_TEXT_1", "Welkom!"}}, "UTF-8", "flemish"));
  EXPECT_EQ(languages->Text("KLB_TEXT_1"), CNarrowString("Welkom!"));
  EXPECT_EQ(languages->CurrentLanguage(), kLanguageFlemish);
}

class DutchDeviceTest : public testing::DeviceTest {
 protected:
  // Sublanguage 1 of primary 19 maps to Dutch.
  DutchDeviceTest() : DeviceTest("[system]\nlcid = 0x0413\n") {}
};

TEST_F(DutchDeviceTest, AutomaticChoiceLoadsTheSystemLanguage) {
  WriteFile("klb_dutch.xml", LanguageXml({{"KLB_TEXT_1", "Welkom"}}, "UTF-8", "dutch"));
  CRef<CXmlLanguage> languages = MakeRef<CXmlLanguage>("\\Kelbrin");
  languages->AddLanguageFile("klb_dutch.xml", kLanguageDutch);
  // HasText triggers the automatic choice just as Text does.
  EXPECT_TRUE(languages->HasText("KLB_TEXT_1"));
  EXPECT_EQ(languages->CurrentLanguage(), kLanguageDutch);
}

TEST(LanguageIds, SystemLanguageIdentifiersMapToInterfaceLanguages) {
  const struct {
    uint32_t identifier;
    int32_t id;
  } cases[] = {
      {0x0405, kLanguageCzech},     {0x0406, kLanguageDanish},     {0x0407, kLanguageGerman},
      {0x0409, kLanguageUsEnglish}, {0x0809, kLanguageEnglish},    {0x0C0A, kLanguageSpanish},
      {0x040B, kLanguageFinnish},   {0x080C, kLanguageFrench},     {0x0410, kLanguageItalian},
      {0x0413, kLanguageDutch},     {0x0813, kLanguageFlemish},    {0x0414, kLanguageNorwegian},
      {0x0415, kLanguagePolish},    {0x0816, kLanguagePortuguese}, {0x041D, kLanguageSwedish},
      {0x0411, kLanguageEnglish},   {0x0000, kLanguageEnglish},
  };
  // 0x0409 and 0x0809 share primary 9, but only sublanguage 1 gives US English. 0x0411 has primary
  // 17 and 0x0000 has primary 0, and both fall to English.
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageForSystemLanguage(c.identifier), c.id) << std::hex << c.identifier;
  }
  EXPECT_EQ(LanguageDisplayName(kLanguagePortuguese), CNarrowString("Portugu\xEAs"));
  EXPECT_EQ(LanguageDisplayName(kLanguageSpanish), CNarrowString("Espa\xF1ol"));
  // Flemish has no case in LanguageDisplayName.
  EXPECT_TRUE(LanguageDisplayName(kLanguageFlemish).IsEmpty());
}

class DatabaseLanguageTest : public testing::DeviceTest {
 protected:
  CRef<CDatabaseLanguage> Open(const std::vector<std::pair<std::string, Texts>>& tables) {
    // Builds a container in memory with one string table per pair, each named like the XML files.
    std::vector<uint8_t> bytes = DatabaseBytes(tables);
    database_ = MakeRef<CResourceDatabase>();
    CRef<CStream> stream(new CMemoryStream(bytes.data(), bytes.size()));
    EXPECT_TRUE(
        database_->OpenStream(stream, "Kelbrin.rdb", CResourceDatabase::kDefaultCacheBudget).ok());
    // database_ keeps the database referenced for the rest of the test.
    return MakeRef<CDatabaseLanguage>(database_);
  }
  CRef<CResourceDatabase> database_;
};

TEST_F(DatabaseLanguageTest, TablesGiveTextsConvertedByTheirEncoding) {
  Texts french = {{"encoding", "UTF-8"}, {"KLB_TEXT_1", "D\xC3\xA9j\xC3\xA0"}};
  Texts raw = {{"KLB_TEXT_1", "D\xC3\xA9j\xC3\xA0"}};  // no encoding: stored bytes as they are
  CRef<CDatabaseLanguage> languages = Open({{"klb_french.xml", french}, {"klb_raw.xml", raw}});
  languages->AddLanguageFile("klb_french.xml", kLanguageFrench);
  languages->AddLanguageFile("klb_raw.xml", kLanguageGerman);
  ASSERT_TRUE(languages->SelectLanguage(kLanguageFrench));
  // The encoding entry is "UTF-8", so texts are converted from UTF-8.
  EXPECT_EQ(languages->EncodingCodeOfTexts(), kEncodingUtf8);
  EXPECT_EQ(languages->Text("KLB_TEXT_1"), CNarrowString("D\xE9j\xE0"));
  EXPECT_EQ(languages->Text("encoding"), CNarrowString("UTF-8"));
  EXPECT_EQ(languages->Text("KLB_NONE"), CNarrowString("#error/Fran\347ais/KLB_NONE"));
  ASSERT_TRUE(languages->SelectLanguage(kLanguageGerman));
  // Without an encoding entry the code is kEncodingOther, and texts come back unconverted.
  EXPECT_EQ(languages->EncodingCodeOfTexts(), kEncodingOther);
  EXPECT_EQ(languages->Text("KLB_TEXT_1"), CNarrowString("D\xC3\xA9j\xC3\xA0"));
}

TEST_F(DatabaseLanguageTest, LookUpsAreCachedPerLanguage) {
  Texts english = {{"encoding", "UTF-8"}, {"A", "a"}, {"B", "b"}};
  Texts german = {{"encoding", "UTF-8"}, {"A", "\xC3\xA4"}};
  CRef<CDatabaseLanguage> languages =
      Open({{"klb_english.xml", english}, {"klb_german.xml", german}});
  languages->AddLanguageFile("klb_english.xml", kLanguageEnglish);
  languages->AddLanguageFile("klb_german.xml", kLanguageGerman);
  // This name has no table in the database.
  languages->AddLanguageFile("klb_absent.xml", kLanguageItalian);
  ASSERT_TRUE(languages->SelectLanguage(kLanguageEnglish));
  EXPECT_EQ(languages->Text("A"), CNarrowString("a"));
  EXPECT_EQ(languages->Text("A"), CNarrowString("a"));
  EXPECT_EQ(languages->Text("B"), CNarrowString("b"));
  EXPECT_EQ(languages->Text("X"), CNarrowString("#error/English/X"));  // misses are not cached
  // The two hits A and B are cached, but the miss X is not.
  EXPECT_EQ(languages->Cache().Size(), 2);
  ASSERT_TRUE(languages->SelectLanguage(kLanguageGerman));
  // Switching language empties the cache, so texts of the previous language are not served.
  EXPECT_EQ(languages->Cache().Size(), 0);
  EXPECT_EQ(languages->Text("A"), CNarrowString("\xE4"));
  // A table that does not open leaves the German texts in place.
  EXPECT_FALSE(languages->SelectLanguage(kLanguageItalian));
  EXPECT_EQ(languages->CurrentLanguage(), kLanguageGerman);
  EXPECT_EQ(languages->Text("A"), CNarrowString("\xE4"));
}

TEST(EncodingCodes, NamesCompareExactly) {
  EXPECT_EQ(EncodingCode("WINDOWS-1252"), kEncodingCp1252);
  EXPECT_EQ(EncodingCode("CP1252"), kEncodingCp1252);
  EXPECT_EQ(EncodingCode("ISO-8859-1"), kEncodingIso8859_1);
  EXPECT_EQ(EncodingCode("UTF-8"), kEncodingUtf8);
  EXPECT_EQ(EncodingCode("utf-8"), kEncodingOther);
  // Matching is exact and case-sensitive, and an empty name is not an encoding.
  EXPECT_EQ(EncodingCode(""), kEncodingOther);
}

}  // namespace
}  // namespace fw
