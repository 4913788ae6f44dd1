/*
 * Tests Run() through a two-command program whose commands both call Record(), which copies the
 * parsed Arguments into g_seen and prints "ran", so a test can tell whether a command ran and what
 * it received. RunToy() resets g_seen and runs with fresh string streams, returning the status and
 * both outputs. "make" takes exactly two words with options anywhere; "run" takes two or more and
 * passes on everything after its second word.
 */
#include "cli/program.h"

#include <gtest/gtest.h>

#include <sstream>

namespace cli {
namespace {

// A program of two commands that records what it was called with.
Arguments g_seen;
int Record(const Arguments& args, Context& context) {
  g_seen = args;
  context.out << "ran\n";
  return kDone;
}

const Program kProgram = {
    "toy",
    "does toy things",
    {
        {"make",
         "makes a thing",
         "OUTPUT DIR [--size N] [--codec zlib|raw] [--force]",
         "Makes it.\n",
         {{.name = "--size", .values = 1, .low = 1, .high = 100},
          {.name = "--codec", .values = 1, .choices = "zlib|raw"},
          {.name = "--force", .short_name = "-f"},
          {.name = "--pair", .values = 2}},
         2,
         2,
         0,
         Record},
        {"run",
         "runs a line",
         "DIR PROGRAM [ARGS...]",
         "",
         {{.name = "--wait"}},
         2,
         kAnyNumber,
         2,
         Record},
    },
};

struct Outcome {
  int status;
  std::string out, err;
};

Outcome RunToy(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  Context context{in, out, err};
  g_seen = Arguments();
  const int status = Run(kProgram, args, context);
  return {status, out.str(), err.str()};
}

TEST(ProgramTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"-h"},
                                             {"help"},
                                             {"make", "--help"},
                                             {"make", "a", "-h"},
                                             {"--version"},
                                             {"make", "--version"}}) {
    // Help and version must not run the command, so "ran" never appears in their output.
    const Outcome o = RunToy(args);
    EXPECT_EQ(o.status, kDone) << args[0];
    EXPECT_EQ(o.err, "") << args[0];
    EXPECT_NE(o.out, "") << args[0];
    EXPECT_EQ(o.out.find("ran"), std::string::npos) << args[0];
  }
  EXPECT_NE(RunToy({"--help"}).out.find("  toy make OUTPUT DIR"), std::string::npos);
  EXPECT_NE(RunToy({"make", "--help"}).out.find("Usage: toy make OUTPUT DIR"), std::string::npos);
  EXPECT_EQ(RunToy({"--version"}).out, std::string("toy (Kelbrin) ") + Version() + "\n");
}

// The last case shows that only long options split at '=': "-q=1" is looked up as a whole word.
TEST(ProgramTest, UsageErrorsNameTheProblemOnStandardErrorWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "toy: which command?"},
      {{"frob"}, "toy: unknown command \"frob\""},
      {{"--frob"}, "toy: unknown option --frob"},
      {{"make", "a", "b", "--frob"}, "toy: unknown option --frob"},
      {{"make", "a", "b", "-x"}, "toy: unknown option -x"},
      {{"make", "a"}, "toy: too few arguments"},
      {{"make", "a", "b", "c"}, "toy: unexpected argument \"c\""},
      {{"make", "a", "b", "--size"}, "toy: --size needs a value"},
      {{"make", "a", "b", "--pair", "x"}, "toy: --pair needs 2 values"},
      {{"make", "a", "b", "--size", "0"},
       "toy: --size takes a whole number from 1 to 100, not \"0\""},
      {{"make", "a", "b", "--size=12k"},
       "toy: --size takes a whole number from 1 to 100, not \"12k\""},
      {{"make", "a", "b", "--codec", "lz4"}, "toy: --codec takes zlib or raw, not \"lz4\""},
      {{"make", "a", "b", "--force=yes"}, "toy: --force takes no value"},
      {{"make", "a", "b", "-q=1"}, "toy: unknown option -q=1"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunToy(c.args);
    EXPECT_EQ(o.status, kUsage) << c.message;
    EXPECT_EQ(o.out, "") << c.message;
    // rfind at position 0 checks that standard error begins with the message; the usage lines come
    // after it.
    EXPECT_EQ(o.err.rfind(std::string(c.message) + "\n", 0), 0u) << o.err;
    EXPECT_NE(o.err.find("Usage:"), std::string::npos) << o.err;
  }
}

TEST(ProgramTest, OptionsTakeTheirValueEitherWayAndWordsMayLookLikeNumbersOrStandardStreams) {
  // "-" and "-9.25" are words, -f sets --force by its short name, and --pair takes "--y" as its
  // second value although it looks like an option.
  Outcome o =
      RunToy({"make", "--size=7", "-", "--codec", "raw", "-9.25", "-f", "--pair", "x", "--y"});
  ASSERT_EQ(o.status, kDone) << o.err;
  EXPECT_EQ(g_seen.positional, (std::vector<std::string>{"-", "-9.25"}));
  EXPECT_EQ(g_seen.Number("--size", 1), 7);
  EXPECT_EQ(g_seen.Value("--codec"), "raw");
  EXPECT_TRUE(g_seen.Has("--force"));
  EXPECT_EQ(g_seen.options["--pair"], (std::vector<std::string>{"x", "--y"}));
  EXPECT_EQ(g_seen.Number("--missing", 42), 42);

  // After "--", an option name is an ordinary word.
  o = RunToy({"make", "a", "--", "--size"});
  ASSERT_EQ(o.status, kDone) << o.err;
  EXPECT_EQ(g_seen.positional, (std::vector<std::string>{"a", "--size"}));
}

TEST(ProgramTest, WordsAfterTheLiteralPointArePassedOnUntouched) {
  // --wait comes before the second word and is an option; "--help" and "-q" come after it and are
  // passed on, so neither help nor quiet takes effect.
  const Outcome o = RunToy({"run", "--wait", "dev", "prog", "--help", "-q", "/PATCH"});
  ASSERT_EQ(o.status, kDone) << o.err;
  EXPECT_EQ(g_seen.positional, (std::vector<std::string>{"dev", "prog", "--help", "-q", "/PATCH"}));
  EXPECT_TRUE(g_seen.Has("--wait"));
}

TEST(ProgramTest, QuietIsKnownToEveryCommand) {
  std::istringstream in;
  std::ostringstream out, err;
  // One Context serves both runs, so quiet, set by the first, is cleared by hand before the
  // second; Fail() then uses the program name the last Run() stored.
  Context context{in, out, err};
  ASSERT_EQ(cli::Run(kProgram, {"make", "a", "b", "-q"}, context), kDone);
  EXPECT_TRUE(context.quiet);
  context.quiet = false;
  ASSERT_EQ(cli::Run(kProgram, {"-q", "make", "a", "b"}, context), kDone);
  EXPECT_TRUE(context.quiet);
  EXPECT_EQ(Fail(context, "cannot read a: No such file or directory"), kFailed);
  EXPECT_EQ(err.str(), "toy: cannot read a: No such file or directory\n");
}

}  // namespace
}  // namespace cli
