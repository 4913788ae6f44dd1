#include "zdb_commands.h"

#include <filesystem>

#include "command_test.h"
#include "formats/package_archive_writer.h"
#include "platform/file_system.h"

namespace zdb {
namespace {

namespace fs = std::filesystem;

class ZdbTest : public cli::testing::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    Write("src/maps/europe/index.txt", "index of the maps\n");
    Write("src/Readme.txt", std::string(70000, 'r'));  // three chunks
    Write("src/empty", "");
  }
  int Run(const std::vector<std::string>& args, const std::string& input = "") {
    return CommandTest::Run(Program(), args, input);
  }

  platform::ScopedFileSystem host_{platform::HostFileSystem()};
};

TEST_F(ZdbTest, CreateListAndExtractGiveBackTheTree) {
  ASSERT_EQ(Run({"create", "{DIR}/a.zdb", "{DIR}/src", "--chunk=32768"}), 0) << Err();
  EXPECT_EQ(Out(), "packed 3 files (70018 bytes) into " + Path("a.zdb") + "\n");
  ASSERT_EQ(Run({"list", "{DIR}/a.zdb"}), 0) << Err();
  EXPECT_EQ(Out(),
            "       70000  32768 Readme.txt\n"
            "           0  32768 empty\n"
            "          18  32768 maps/europe/index.txt\n");
  ASSERT_EQ(Run({"extract", "{DIR}/a.zdb", "{DIR}/out"}), 0) << Err();
  EXPECT_EQ(Out(), "extracted 3 files (70018 bytes) into " + Path("out") + "\n");
  EXPECT_EQ(Tree("out"), Tree("src"));

  ASSERT_EQ(Run({"extract", "-q", "{DIR}/a.zdb", "{DIR}/quiet"}), 0) << Err();
  EXPECT_EQ(Out() + Err(), "");
}

TEST_F(ZdbTest, ExtractFindsANameWithoutRegardToCaseWithEitherSeparator) {
  ASSERT_EQ(Run({"create", "{DIR}/a.zdb", "{DIR}/src"}), 0) << Err();
  for (const char* name :
       {"maps/europe/index.txt", "MAPS\\EUROPE\\INDEX.TXT", "Maps/Europe\\Index.TXT"}) {
    fs::remove_all(Path("one"));
    ASSERT_EQ(Run({"extract", "{DIR}/a.zdb", "{DIR}/one", name}), 0) << name << ": " << Err();
    EXPECT_EQ(
        Tree("one"),
        (std::map<std::string, std::string>{{"maps/europe/index.txt", "index of the maps\n"}}))
        << name;
  }
  EXPECT_EQ(Run({"extract", "{DIR}/a.zdb", "{DIR}/one", "maps/index.txt"}), 1);
  EXPECT_EQ(Err(), "zdb: " + Path("a.zdb") + " has no entry maps/index.txt\n");
}

TEST_F(ZdbTest, ExistingOutputsAreReplacedOnlyWithForce) {
  ASSERT_EQ(Run({"create", "{DIR}/a.zdb", "{DIR}/src"}), 0) << Err();
  const std::string archive = Read("a.zdb");
  Write("src/new.txt", "new");
  EXPECT_EQ(Run({"create", "{DIR}/a.zdb", "{DIR}/src"}), 1);
  EXPECT_EQ(Err(), "zdb: " + Path("a.zdb") + " exists (--force replaces it)\n");
  EXPECT_EQ(Read("a.zdb"), archive);

  ASSERT_EQ(Run({"extract", "{DIR}/a.zdb", "{DIR}/out"}), 0) << Err();
  Write("out/maps/europe/index.txt", "edited");
  EXPECT_EQ(Run({"extract", "{DIR}/a.zdb", "{DIR}/out"}), 1);
  EXPECT_EQ(Err(), "zdb: " + Path("out/Readme.txt") +
                       " and 2 other files exist (--force replaces them)\n");
  EXPECT_EQ(Read("out/maps/europe/index.txt"), "edited");
  ASSERT_EQ(Run({"extract", "{DIR}/a.zdb", "{DIR}/out", "--force"}), 0) << Err();
  EXPECT_EQ(Read("out/maps/europe/index.txt"), "index of the maps\n");

  ASSERT_EQ(Run({"create", "-f", "{DIR}/a.zdb", "{DIR}/src"}), 0) << Err();
  ASSERT_EQ(Run({"list", "{DIR}/a.zdb"}), 0);
  EXPECT_NE(Out().find("new.txt"), std::string::npos);
}

TEST_F(ZdbTest, AnArchiveMadeInsideThePackedFolderLeavesItselfOut) {
  ASSERT_EQ(Run({"create", "{DIR}/src/self.zdb", "{DIR}/src"}), 0) << Err();
  ASSERT_EQ(Run({"list", "{DIR}/src/self.zdb"}), 0);
  const std::string first = Out();
  ASSERT_EQ(Run({"create", "--force", "{DIR}/src/self.zdb", "{DIR}/src"}), 0) << Err();
  ASSERT_EQ(Run({"list", "{DIR}/src/self.zdb"}), 0);
  EXPECT_EQ(Out(), first);
  EXPECT_EQ(Out().find("self"), std::string::npos);
  EXPECT_EQ(Tree("src").size(), 4u);  // no temporary file left beside it
}

TEST_F(ZdbTest, DashIsTheStandardOutputAndInput) {
  ASSERT_EQ(Run({"create", "-", "{DIR}/src"}), 0) << Err();
  const std::string archive = Out();
  EXPECT_EQ(Err(), "packed 3 files (70018 bytes) into standard output\n");
  ASSERT_EQ(Run({"list", "-"}, archive), 0) << Err();
  EXPECT_NE(Out().find("maps/europe/index.txt"), std::string::npos);
  ASSERT_EQ(Run({"extract", "-", "{DIR}/out", "readme.txt"}, archive), 0) << Err();
  EXPECT_EQ(Read("out/Readme.txt"), std::string(70000, 'r'));
}

TEST_F(ZdbTest, FailuresSayWhatFailedAndWhy) {
  Write("empty.zdb", "");
  Write("plain", "x");
  fs::create_directories(Path("nothing"));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"list", "{DIR}/missing.zdb"}, "cannot open {DIR}/missing.zdb: No such file or directory"},
      {{"list", "{DIR}/src"}, "{DIR}/src is a folder"},
      {{"list", "{DIR}/empty.zdb"},
       "{DIR}/empty.zdb: not a package archive: empty archive (offset 0)"},
      {{"create", "{DIR}/a.zdb", "{DIR}/absent"}, "{DIR}/absent: no such folder"},
      {{"create", "{DIR}/a.zdb", "{DIR}/plain"}, "{DIR}/plain: not a folder"},
      {{"create", "{DIR}/a.zdb", "{DIR}/nothing"},
       "{DIR}/nothing has no files to pack (an archive holds at least one)"},
      {{"create", "{DIR}/absent/a.zdb", "{DIR}/src"},
       "cannot create {DIR}/absent/a.zdb: No such file or directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.message;
    EXPECT_EQ(Err(), Expand("zdb: " + c.message + "\n"));
  }
  EXPECT_FALSE(fs::exists(Path("a.zdb")));
}

TEST_F(ZdbTest, EntryNamesArePrintedWithControlCharactersEscaped) {
  std::FILE* file = std::fopen(Path("odd.zdb").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  formats::PackageArchiveWriter writer(file, {});
  std::string why;
  ASSERT_TRUE(writer.AddEntry("clear\x1b[2J\\bell\x07.txt", "x", 1, &why)) << why;
  ASSERT_TRUE(writer.AddEntry("..\\up\x1b.txt", "x", 1, &why)) << why;
  std::fclose(file);
  ASSERT_EQ(Run({"list", "{DIR}/odd.zdb"}), 0) << Err();
  EXPECT_EQ(Out(),
            "           1  32768 clear\\x1b[2J/bell\\x07.txt\n"
            "           1  32768 ../up\\x1b.txt\n");
  EXPECT_EQ(Run({"extract", "{DIR}/odd.zdb", "{DIR}/out"}), 1);
  EXPECT_EQ(Err(),
            "zdb: refused entry \"../up\\x1b.txt\": its name leaves the destination folder\n");
  EXPECT_FALSE(fs::exists(Path("out")));
}

}  // namespace
}  // namespace zdb
