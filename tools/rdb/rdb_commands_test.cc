/*
 * Exercises the rdb commands end to end through CommandTest. SetUp writes one language file and
 * one skin into the test folder. Run feeds Program() an argument list in which {DIR} names that
 * folder, with optional standard input, and Out and Err hold what the last run printed. host_
 * holds a ScopedFileSystem over the host file system for the life of each test.
 */
#include "rdb_commands.h"

#include <filesystem>

#include "command_test.h"
#include "platform/file_system.h"

namespace rdb {
namespace {

namespace fs = std::filesystem;

class RdbTest : public cli::testing::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // This language file yields three keys: "encoding", KLB_NEXT and KLB_CAFE. The entity &amp;
    // reads back as a plain &.
    Write("klb_english.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><v/><language name=\"english\">\n"
          "<t k=\"KLB_NEXT\">Next &amp; on</t>\n<t "
          "k=\"KLB_CAFE\">caf\xC3\xA9</t>\n</language></root>\n");
    // The first line is a comment, so the skin table holds two keys, BLACK and
    // KLB_UP_PANEL_SIZE_X. The spaces around = are dropped, as the dump below shows.
    Write("klb_PND.skn", "# the skin\nBLACK=(0, 0, 0)\nKLB_UP_PANEL_SIZE_X = 480\n");
  }
  int Run(const std::vector<std::string>& args, const std::string& input = "") {
    return CommandTest::Run(Program(), args, input);
  }
  platform::ScopedFileSystem host_{platform::HostFileSystem()};
};

TEST_F(RdbTest, BuildThenReadBackEveryTable) {
  ASSERT_EQ(
      Run({"build", "{DIR}/k.rdb", "{DIR}/klb_english.xml", "{DIR}/klb_PND.skn", "--codec=bitlz"}),
      0)
      << Err();
  // rfind(..., 0) == 0 is a prefix test. Only the start of the summary is fixed, since the byte
  // count depends on the codec.
  EXPECT_EQ(Out().rfind(Path("k.rdb") + ": 2 tables, ", 0), 0u) << Out();
  ASSERT_EQ(Run({"list", "{DIR}/k.rdb"}), 0) << Err();
  EXPECT_EQ(Out(), "klb_english.xml\t3 keys\nklb_PND.skn\t2 keys\n");
  // An entry name given in upper case still finds the table.
  ASSERT_EQ(Run({"get", "{DIR}/k.rdb", "KLB_ENGLISH.XML", "KLB_NEXT"}), 0) << Err();
  EXPECT_EQ(Out(), "Next & on\n");
  ASSERT_EQ(Run({"dump", "{DIR}/k.rdb", "klb_pnd.skn"}), 0) << Err();
  EXPECT_EQ(Out().substr(0, Out().find(',')), "version 1");
  EXPECT_EQ(Out().substr(Out().find('\n') + 1),
            "[klb_PND.skn]\nBLACK=(0, 0, 0)\nKLB_UP_PANEL_SIZE_X=480\n");

  // The same database fed on standard input, with "-" as DATABASE, must yield the same text.
  const std::string database = Read("k.rdb");
  ASSERT_EQ(Run({"get", "-", "klb_english.xml", "KLB_CAFE"}, database), 0) << Err();
  EXPECT_EQ(Out(), "caf\xC3\xA9\n");
  // Building to "-" puts the database in Out(), which the next run reads back as its input. -q
  // keeps the summary away, so Err stays empty.
  ASSERT_EQ(Run({"build", "-q", "-", "{DIR}/klb_PND.skn"}), 0) << Err();
  EXPECT_EQ(Err(), "");
  ASSERT_EQ(Run({"list", "-"}, Out()), 0) << Err();
  EXPECT_EQ(Out(), "klb_PND.skn\t2 keys\n");
}

TEST_F(RdbTest, TextsTheInstallerPassesOverArePassedOverWithAWarning) {
  Write("klb_french.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><v/><language name=\"french\">\n"
        "<t k=\"KLB_EMPTY\"/>\n<t>no key</t>\n<t k=\"KLB_NEXT\">Suivant</t>\n</language></root>\n");
  ASSERT_EQ(Run({"build", "{DIR}/k.rdb", "{DIR}/klb_french.xml"}), 0) << Err();
  EXPECT_EQ(
      Err(),
      Expand("rdb: {DIR}/klb_french.xml: line 3: a text without a key or a value is passed over, "
             "as the installer does\n"
             "rdb: {DIR}/klb_french.xml: line 4: a text without a key or a value is passed over, "
             "as the installer does\n"));
  ASSERT_EQ(Run({"dump", "{DIR}/k.rdb"}), 0);
  // The dump lists KLB_NEXT before encoding, so stored keys do not keep the order in which
  // LanguageTable added them.
  EXPECT_NE(Out().find("[klb_french.xml]\nKLB_NEXT=Suivant\nencoding=UTF-8\n"), std::string::npos)
      << Out();
}

TEST_F(RdbTest, AnExistingDatabaseIsReplacedOnlyWithForceAndNeverByAnInput) {
  ASSERT_EQ(Run({"build", "{DIR}/k.rdb", "{DIR}/klb_PND.skn"}), 0) << Err();
  const std::string first = Read("k.rdb");
  // Status 1 is a failure after parsing and 2 a usage error, as the failure table below also
  // expects.
  EXPECT_EQ(Run({"build", "{DIR}/k.rdb", "{DIR}/klb_english.xml"}), 1);
  EXPECT_EQ(Err(), Expand("rdb: {DIR}/k.rdb exists (--force replaces it)\n"));
  // Even with --force, an output that is also an input is refused. The input's unchanged first
  // line shows it was not touched.
  EXPECT_EQ(Run({"build", "--force", "{DIR}/klb_PND.skn", "{DIR}/klb_PND.skn"}), 1);
  EXPECT_EQ(Err(),
            Expand("rdb: {DIR}/klb_PND.skn is an input too; the output must be another file\n"));
  EXPECT_EQ(Read("klb_PND.skn").rfind("# the skin", 0), 0u);

  // A refused input after the output was opened changes nothing.
  Write("klb_bad.xml",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><v/><language n=\"x\"/></r>");
  // The bad file is refused after the output was opened. k.rdb must keep its first contents, and
  // no dot-named file may be left in the folder.
  EXPECT_EQ(Run({"build", "-f", "{DIR}/k.rdb", "{DIR}/klb_PND.skn", "{DIR}/klb_bad.xml"}), 1);
  EXPECT_EQ(Read("k.rdb"), first);
  for (const auto& e : fs::directory_iterator(dir_)) {
    EXPECT_NE(e.path().filename().string()[0], '.') << "temporary file left: " << e.path();
  }
  ASSERT_EQ(Run({"build", "-f", "{DIR}/k.rdb", "{DIR}/klb_english.xml"}), 0) << Err();
  EXPECT_NE(Read("k.rdb"), first);
}

TEST_F(RdbTest, NamesAndTextsWithControlCharactersArePrintedEscaped) {
  // The escape byte, the BEL byte and a tab inside quotes must come out as \x1b, \x07 and \t
  // escapes, and the quotes are dropped from TAB's value.
  Write("klb_odd.skn", "KEY\x1b[2J=v\x07\nTAB=\"a\tb\"\n");
  ASSERT_EQ(Run({"build", "{DIR}/k.rdb", "{DIR}/klb_odd.skn"}), 0) << Err();
  ASSERT_EQ(Run({"dump", "{DIR}/k.rdb"}), 0);
  EXPECT_EQ(Out().substr(Out().find('\n') + 1), "[klb_odd.skn]\nKEY\\x1b[2J=v\\x07\nTAB=a\\tb\n");
}

TEST_F(RdbTest, FailuresSayWhatFailedAndWhy) {
  ASSERT_EQ(Run({"build", "{DIR}/k.rdb", "{DIR}/klb_PND.skn"}), 0) << Err();
  Write("garbage.rdb", std::string(100, 'x'));
  Write("notes.txt", "x");
  // Each case checks the status and only the first line of the error stream, prefixed with "rdb:
  // ".
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // the first line
  } cases[] = {
      {{"list", "{DIR}/missing.rdb"},
       1,
       "cannot open {DIR}/missing.rdb: No such file or directory"},
      {{"list", "{DIR}"}, 1, "{DIR} is a folder"},
      {{"get", "{DIR}/k.rdb", "klb_english.xml", "KLB_NEXT"},
       1,
       "{DIR}/k.rdb has no entry klb_english.xml"},
      {{"get", "{DIR}/k.rdb", "klb_PND.skn", "black"},
       1,
       "klb_PND.skn in {DIR}/k.rdb has no key black"},
      {{"build", "{DIR}/n.rdb", "{DIR}/missing.skn"},
       1,
       "cannot read {DIR}/missing.skn: No such file or directory"},
      {{"build", "{DIR}/n.rdb", "{DIR}/notes.txt"},
       1,
       "{DIR}/notes.txt: neither a language file (.xml) nor a skin (.skn)"},
      {{"build", "{DIR}/n.rdb", "-"},
       2,
       "a table is named after its file, so - cannot be an input"},
      {{"build", "{DIR}/n.rdb", "{DIR}/klb_PND.skn", "--block-size", "1000"},
       2,
       "--block-size takes a power of two, not 1000"},
      {{"build", "{DIR}/n.rdb", "{DIR}/klb_PND.skn", "--codec", "lz4"},
       2,
       "--codec takes zlib, bitlz or mixed, not \"lz4\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.status) << c.message;
    EXPECT_EQ(Err().substr(0, Err().find('\n')), Expand("rdb: " + c.message));
  }
  // None of the failing builds may leave n.rdb behind.
  EXPECT_FALSE(fs::exists(Path("n.rdb")));
  EXPECT_EQ(Run({"list", "{DIR}/garbage.rdb"}), 1);
  // Only the prefix is fixed here; the reason after it comes from the framework's Open.
  EXPECT_EQ(Err().rfind(Expand("rdb: {DIR}/garbage.rdb: not a resource database: "), 0), 0u)
      << Err();
}

}  // namespace
}  // namespace rdb
