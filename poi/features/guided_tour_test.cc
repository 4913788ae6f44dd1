/*
 * Tests reading a guided tour's name and country from a package archive, and parsing a description
 * directly. The fixture points TMPDIR at a watched folder for each test, so every Read can check
 * that the scratch folder ReadGuidedTourName makes is gone again. Archive writes entries into a
 * package archive in the test folder. Read presets both outputs to "untouched" so each case shows
 * which outputs the call wrote. Description wraps the given fields in a declaration and root
 * element and always ends with one stage holding one poi.
 */
#include "poi/features/guided_tour.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "formats/package_archive_writer.h"
#include "poi/container/raised_errors.h"
#include "poi/container/storage_error.h"
#include "poi/container/test_support.h"

namespace poi {
namespace {

std::string Description(const std::string& declaration, const std::string& root_attributes,
                        const std::string& fields) {
  return declaration + "\n<circuit " + root_attributes + ">\n" + fields +
         "<stage typeOrvN=\"ETAPE\" id=\"1\" x=\"2.35\" y=\"48.85\">"
         "<poi typeOrvN=\"MUSEE\" id=\"7\" x=\"2.33\" y=\"48.86\"/></stage>\n</circuit>\n";
}

const std::string kUtf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
const std::string kRoot = "typeOrvN=\"CIRCUIT_PIED\" id=\"42\" prodDate=\"2008-05-01\"";
// The country field comes first; the translated name field's name is lowercase, so finding it
// relies on lookup without regard to case; its value has parts for FRA, ENG and PRT.
const std::string kFields =
    "<field name=\"CIRCUIT_PAYS\" label=\"Pays\" value=\"France\" translated=\"no\"/>\n"
    "<field name=\"circuit_nom_traduit\" label=\"Nom\" value=\"Rive gauche{FRA}|Left "
    "bank{ENG}|Margem "
    "esquerda{PRT}\" translated=\"yes\"/>\n";

class GuidedTourTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ConvertRaisedErrors();
    const char* tmp = std::getenv("TMPDIR");
    // Both the value and whether it was set are kept, so TearDown can tell an empty TMPDIR from a
    // missing one.
    saved_tmpdir_ = tmp ? tmp : "";
    had_tmpdir_ = tmp != nullptr;
    // Scratch folders go under a folder the test can watch.
    ASSERT_TRUE(platform::MakeDirectory(Path("tmp")).ok());
    setenv("TMPDIR", Path("tmp").c_str(), 1);
  }
  void TearDown() override {
    // TMPDIR is restored before the base class tears down the test folder, so later code does not
    // see it pointing into a removed folder.
    if (had_tmpdir_) {
      setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    TempFolderTest::TearDown();
  }
  std::string Archive(const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& entries) {
    std::FILE* f = std::fopen(Path(name).c_str(), "wb");
    formats::PackageArchiveWriter writer(f, {});
    for (const auto& [entry, data] : entries)
      EXPECT_TRUE(writer.AddEntry(entry, data.data(), data.size(), nullptr));
    std::fclose(f);
    return Path(name);
  }
  // True while anything remains under tmp; a folder that cannot be listed counts as empty.
  bool ScratchLeft() const { return !platform::ListDirectory(Path("tmp")).value_or({}).empty(); }
  struct Result {
    bool ok;
    platform::StatusCode code;
    bool name_found;
    std::string name, country;
  };
  Result Read(const std::string& archive, const char16_t* language) {
    // Preset so an output the call leaves alone reads back as "untouched".
    fw::CWideString name = u"untouched", country = u"untouched";
    Result r{};
    const platform::Status read =
        ReadGuidedTourName(archive, language, &name, &r.name_found, &country);
    r.ok = read.ok();
    r.code = read.code();
    r.name = fw::WideToUtf8(name);
    r.country = fw::WideToUtf8(country);
    // Every read, passing or failing, must have removed its scratch folder.
    EXPECT_FALSE(ScratchLeft());
    return r;
  }
  std::string saved_tmpdir_;
  bool had_tmpdir_ = false;
};

TEST_F(GuidedTourTest, ReadsTheNameForTheLanguageAndTheCountry) {
  // The description entry's name differs from the archive's only in case and follows a large other
  // entry, yet the read is expected to find it.
  const std::string archive =
      Archive("Paris.Rive.zdb", {{"audio\\intro.wav", std::string(5000, 'x')},
                                 {"PARIS.RIVE.XML", Description(kUtf8, kRoot, kFields)}});
  const struct {
    const char16_t* language;
    const char* name;
  } cases[] = {
      {u"eng", "Left bank"}, {u"FRA", "Rive gauche"}, {u"Prt", "Margem esquerda"}, {u"DEU", ""}};
  for (const auto& c : cases) {
    const Result r = Read(archive, c.language);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.country, "France");
  }
}

TEST_F(GuidedTourTest, RefusesDescriptionsAndArchivesThatDoNotQualify) {
  std::string deep;  // deep enough to overflow the stack of a recursive parser
  for (int i = 0; i < 200000; ++i) deep += "<stage>";
  const struct {
    const char* what;
    std::string xml;
    bool name_found;
  } cases[] = {
      {"another encoding",
       Description("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", kRoot, kFields), false},
      {"no encoding", Description("<?xml version=\"1.0\"?>", kRoot, kFields), false},
      {"no declaration", Description("", kRoot, kFields), false},
      {"no prodDate", Description(kUtf8, "typeOrvN=\"C\" id=\"42\"", kFields), false},
      {"not XML", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><circuit", false},
      {"nested far too deep", Description(kUtf8, kRoot, deep), false},
      {"no name field",
       Description(kUtf8, kRoot,
                   "<field name=\"CIRCUIT_PAYS\" label=\"\" value=\"F\" translated=\"no\"/>"),
       false},
      {"no country field",
       Description(
           kUtf8, kRoot,
           "<field name=\"CIRCUIT_NOM_TRADUIT\" label=\"\" value=\"N{ENG}\" translated=\"yes\"/>"),
       true},
      // Fields after one without all four attributes are not read.
      {"fields cut short",
       Description(
           kUtf8, kRoot,
           "<field name=\"CIRCUIT_NOM_TRADUIT\" label=\"\" value=\"N{ENG}\" translated=\"yes\"/>"
           "<field name=\"X\" value=\"\" translated=\"no\"/>"
           "<field name=\"CIRCUIT_PAYS\" label=\"\" value=\"F\" translated=\"no\"/>"),
       true},
  };
  for (const auto& c : cases) {
    // Every case uses an archive t.zdb holding t.xml, so only the description's content decides
    // the outcome.
    const Result r = Read(Archive("t.zdb", {{"t.xml", c.xml}}), u"ENG");
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.name_found, c.name_found) << c.what;
    // Where the name field exists the name "N" is set from its ENG part even though the call
    // fails; the country is never written by a failing call.
    EXPECT_EQ(r.name, c.name_found ? "N" : "untouched") << c.what;
    EXPECT_EQ(r.country, "untouched") << c.what;
  }
  // The entry in u.zdb is not named after the archive, so its otherwise valid description is not
  // found.
  EXPECT_FALSE(Read(Archive("u.zdb", {{"t.xml", Description(kUtf8, kRoot, kFields)}}), u"ENG").ok);
  EXPECT_FALSE(Read(Path("missing.zdb"), u"ENG").ok);
  Put(Path("junk.zdb"), "not an archive at all");
  EXPECT_FALSE(Read(Path("junk.zdb"), u"ENG").ok);
}

TEST_F(GuidedTourTest, ADamagedChunkFailsTheCallAndStillRemovesTheScratchFolder) {
  // Trailing spaces lengthen the description; flipping one byte near the archive's end must be
  // reported as kCorrupt, not as a general failure.
  const std::string xml = Description(kUtf8, kRoot, kFields + std::string(3000, ' '));
  std::string bytes = Bytes(Archive("d.zdb", {{"d.xml", xml}}));
  bytes[bytes.size() - 20] ^= 0x55;  // inside the compressed chunk
  Put(Path("d.zdb"), bytes);
  EXPECT_EQ(Read(Path("d.zdb"), u"ENG").code, platform::StatusCode::kCorrupt);
  EXPECT_FALSE(ScratchLeft());
}

// Parses in memory without an archive: fields b, A, B come out as A, "first b", "second b", since
// sorting ignores case and keeps document order between b and B.
TEST(GuidedTourDescription, KeepsFieldsSortedWithoutRegardToCaseAndReadsStages) {
  const std::string xml =
      Description(kUtf8, kRoot,
                  "<field name=\"b\" label=\"1\" value=\"first b\" translated=\"yes\"/>"
                  "<field name=\"A\" label=\"2\" value=\"a\" translated=\"no\"/>"
                  "<field name=\"B\" label=\"3\" value=\"second b\" translated=\"no\"/>");
  GuidedTour tour;
  ASSERT_TRUE(ParseTourDescription(xml.data(), xml.size(), &tour));
  EXPECT_EQ(fw::WideToUtf8(tour.type), "CIRCUIT_PIED");
  EXPECT_EQ(fw::WideToUtf8(tour.production_date), "2008-05-01");
  ASSERT_EQ(tour.fields.size(), 3u);
  EXPECT_EQ(fw::WideToUtf8(tour.fields[0].name), "A");
  EXPECT_EQ(fw::WideToUtf8(tour.fields[1].value), "first b");
  EXPECT_TRUE(tour.fields[1].translated);
  // Lookup ignores case too, and an absent name gives null.
  EXPECT_EQ(fw::WideToUtf8(tour.FindField(u"a")->value), "a");
  EXPECT_FALSE(tour.FindField(u"c"));
  ASSERT_EQ(tour.stages.size(), 1u);
  EXPECT_EQ(fw::WideToUtf8(tour.stages[0].x), "2.35");
  ASSERT_EQ(tour.stages[0].pois.size(), 1u);
  EXPECT_EQ(fw::WideToUtf8(tour.stages[0].pois[0].type), "MUSEE");
}

}  // namespace
}  // namespace poi
