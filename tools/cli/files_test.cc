/*
 * Checks the all-or-nothing behaviour of OutputFile and the paths InputFile hands out, in a
 * scratch folder from CommandTest. Uncommitted outputs leave no file, existing targets need force
 * and keep their mode, and outputs that are inputs or folders are refused. "-" works for both
 * standard streams, and a pipe is copied like standard input.
 */
#include "cli/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_test.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

class FilesTest : public testing::CommandTest {
 protected:
  // The names in the folder: an output leaves no temporary file behind.
  std::vector<std::string> Names() const {
    // The listing includes hidden names, so a leftover ".out.bin.XXXXXX" temporary would show up
    // here.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::istringstream in_;
  Context context_{in_, out_, err_};
};

TEST_F(FilesTest, AnOutputAppearsOnlyWhenCommitted) {
  {
    auto output = OutputFile::Open(Path("out.bin"), false, context_);
    ASSERT_TRUE(output.ok()) << output.status().ToString();
    // The temporary holds "half", but the target name does not exist yet.
    std::fputs("half", (*output)->file());
    EXPECT_FALSE(fs::exists(Path("out.bin")));
  }  // not committed: a failure midway
  // Leaving the scope without Commit removed the temporary as well.
  EXPECT_TRUE(Names().empty());

  auto output = OutputFile::Open(Path("out.bin"), false, context_);
  ASSERT_TRUE(output.ok());
  std::fputs("whole", (*output)->file());
  ASSERT_TRUE((*output)->Commit().ok());
  EXPECT_EQ(Read("out.bin"), "whole");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});
  struct stat st;
  ASSERT_EQ(::stat(Path("out.bin").c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A new file gets 0666 minus the process umask, which is read here by the same set-and-restore
  // step.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FilesTest, AnExistingOutputIsReplacedOnlyWithForceAndKeepsItsMode) {
  Write("out.txt", "old");
  ASSERT_EQ(::chmod(Path("out.txt").c_str(), 0640), 0);
  auto refused = OutputFile::Open(Path("out.txt"), false, context_);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().code(), platform::StatusCode::kAlreadyExists);
  EXPECT_EQ(refused.status().message(), Path("out.txt") + " exists (--force replaces it)");

  {
    auto output = OutputFile::Open(Path("out.txt"), true, context_);
    ASSERT_TRUE(output.ok());
    std::fputs("new but unfinished", (*output)->file());
  }
  // Even with force, the old contents stay until Commit.
  EXPECT_EQ(Read("out.txt"), "old");

  auto output = OutputFile::Open(Path("out.txt"), true, context_);
  ASSERT_TRUE(output.ok());
  std::fputs("new", (*output)->file());
  ASSERT_TRUE((*output)->Commit().ok());
  EXPECT_EQ(Read("out.txt"), "new");
  struct stat st;
  ASSERT_EQ(::stat(Path("out.txt").c_str(), &st), 0);
  // The 0640 set above survives the replacement.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FilesTest, AnOutputIsNeverAnInputOrAFolder) {
  Write("in.txt", "input");
  ASSERT_EQ(::symlink("in.txt", Path("alias.txt").c_str()), 0);
  fs::create_directory(Path("folder"));
  struct Case {
    std::string output;
    platform::StatusCode code;
  } cases[] = {
      {Path("in.txt"), platform::StatusCode::kInvalidArgument},
      {Path("alias.txt"), platform::StatusCode::kInvalidArgument},  // another name of it
      {dir_ + "/./in.txt", platform::StatusCode::kInvalidArgument},
      {Path("folder"), platform::StatusCode::kInvalidArgument},
      {Path("missing/out.txt"), platform::StatusCode::kNotFound},
  };
  for (const Case& c : cases) {
    // Each case passes in.txt as the only input. The symlink and the "/./" spelling are caught by
    // file identity, not by name, and the missing folder fails at mkstemp with ENOENT, which gives
    // kNotFound.
    auto output = OutputFile::Open(c.output, true, context_, {Path("in.txt")});
    ASSERT_FALSE(output.ok()) << c.output;
    EXPECT_EQ(output.status().code(), c.code) << output.status().ToString();
  }
  // None of the refused opens changed the input.
  EXPECT_EQ(Read("in.txt"), "input");
  EXPECT_NE(OutputFile::Open(Path("missing/out.txt"), true, context_)
                .status()
                .message()
                .find("No such file or directory"),
            std::string::npos);
}

TEST_F(FilesTest, DashIsTheStandardOutputAndTheStandardInput) {
  auto output = OutputFile::Open("-", false, context_);
  ASSERT_TRUE(output.ok());
  EXPECT_TRUE(context_.out_is_data);
  EXPECT_EQ(&context_.summary(), &err_);
  std::fputs("data", (*output)->file());
  // Seeking back and overwriting 'd' gives "Data", which works because "-" is buffered in a
  // temporary file.
  std::fseek((*output)->file(), 0, SEEK_SET);  // writers may seek back
  std::fputs("D", (*output)->file());
  ASSERT_TRUE((*output)->Commit().ok());
  EXPECT_EQ(out_.str(), "Data");

  // Six bytes with a NUL inside, so the copy must be byte-exact.
  in_.str(std::string("in\0put", 6));
  std::string copy;
  {
    auto input = InputFile::Open("-", context_);
    ASSERT_TRUE(input.ok());
    EXPECT_EQ((*input)->name(), "standard input");
    copy = (*input)->path();
    std::ifstream file(copy, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), std::string("in\0put", 6));
  }
  // The copy was deleted along with the InputFile.
  EXPECT_FALSE(fs::exists(copy));
  Write("x", "");
  auto named = InputFile::Open(Path("x"), context_);
  ASSERT_TRUE(named.ok());
  // A regular file is used in place, with no copy.
  EXPECT_EQ((*named)->path(), Path("x"));
  EXPECT_EQ(InputFile::Open(Path("y"), context_).status().ToString(),
            "cannot open " + Path("y") + ": No such file or directory");
  EXPECT_EQ(InputFile::Open(dir_, context_).status().ToString(), dir_ + " is a folder");

  // A pipe (as <(...) in a shell) is copied, so that readers may seek.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "piped", 5), 5);
  ::close(ends[1]);
  // /dev/fd/N names the pipe's read end, so Open sees a pipe rather than a regular file.
  const std::string pipe_name = "/dev/fd/" + std::to_string(ends[0]);
  {
    auto piped = InputFile::Open(pipe_name, context_);
    ::close(ends[0]);
    ASSERT_TRUE(piped.ok()) << piped.status().ToString();
    EXPECT_EQ((*piped)->name(), pipe_name);
    EXPECT_NE((*piped)->path(), pipe_name);
    std::ifstream file((*piped)->path(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "piped");
    copy = (*piped)->path();
  }
  EXPECT_FALSE(fs::exists(copy));
}

}  // namespace
}  // namespace cli
