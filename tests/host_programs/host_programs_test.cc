// The host programs run as a user runs them: each answers --help and
// --version on its standard output with status 0, a usage error on its
// standard error with status 2, and a missing file or an output it may not
// replace with "program: what failed: why" and status 1, writing nothing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "command_test.h"

// Declared here because posix_spawn is handed a copy of the current environment, read from this
// array.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

class HostProgramsTest : public cli::testing::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // What the cases read, and the outputs they may not replace.
    Write("src/a.txt", "a");
    Write("klb_PND.skn", "BLACK=(0, 0, 0)\n");
    Write("existing", "keep me");
    Write("sheets/fonts.png", "keep me");
    Write("card/Kelbrin/Kelbrin.exe", "keep me");
    Write("shots/normal.png", "keep me");
    Write("script.txt", "shot normal\n");
  }

  // Runs build/bin/`program` with `args` ({DIR}: the scratch folder) and
  // `env` added to the environment.
  Outcome Spawn(const std::string& program, std::vector<std::string> args,
                const std::map<std::string, std::string>& env = {}) {
    // KLB_BIN_DIR is fixed at build time, so the test runs the programs just built.
    const std::string binary = std::string(KLB_BIN_DIR) + "/" + program;
    std::vector<std::string> words = {binary};
    // Expand puts the scratch folder in place of {DIR} in every argument.
    for (std::string& a : args) words.push_back(Expand(a));
    std::vector<std::string> variables;
    // The child gets the test's environment minus any name `env` overrides and minus both display
    // variables, so no program can reach a real display.
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      const std::string name = v.substr(0, v.find('='));
      if (!env.count(name) && name != "DISPLAY" && name != "WAYLAND_DISPLAY")
        variables.push_back(v);
    }
    for (const auto& [name, value] : env) variables.push_back(name + "=" + Expand(value));
    std::vector<char*> argv, envp;
    // argv and envp point into `words` and `variables`, which must stay alive until posix_spawn
    // returns; both lists end in a null pointer as exec requires.
    for (std::string& w : words) argv.push_back(w.data());
    for (std::string& v : variables) envp.push_back(v.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    // Output is caught in files in the scratch folder rather than pipes, so a program that writes
    // a lot cannot block on a full pipe.
    const std::string out_path = Path(".out"), err_path = Path(".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null so a program that reads it sees end of file at once
    // instead of waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    Outcome outcome;
    const int spawned =
        posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << binary;
    // A failed spawn returns status -1, which fails every status check that follows.
    if (spawned != 0) return outcome;
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other error ends the loop.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program killed by a signal reports 128 plus the signal number, as a shell does: 11 gives
    // 139.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = Read(".out");
    outcome.err = Read(".err");
    // The capture files are removed so they do not linger in the scratch folder between runs.
    fs::remove(out_path);
    fs::remove(err_path);
    return outcome;
  }
};

struct Case {
  const char* program;
  // Each vector is the argument list of one run, with {DIR} expanded.
  std::vector<std::string> usage_error;  // empty: the program has no usage errors
  std::vector<std::string> missing_file;
  std::string missing_message;  // after "program: "
  // An empty list runs the program with no arguments, so only `env` tells it what to do.
  std::vector<std::string> overwrite;
  std::string overwritten;  // the file that must stay as it was
  std::string overwrite_message;
  // Added to the usage-error, missing-file and overwrite runs, not to --help and --version.
  std::map<std::string, std::string> env;
};

// Each row gives, per program, a run with the unknown option --frob, a run on a missing file and a
// run that would replace a file SetUp wrote.
const Case kCases[] = {
    {"zdb",
     {"list", "--frob"},
     {"list", "{DIR}/missing.zdb"},
     "cannot open {DIR}/missing.zdb: No such file or directory",
     {"create", "{DIR}/existing", "{DIR}/src"},
     "existing",
     "{DIR}/existing exists (--force replaces it)",
     {}},
    {"rdb",
     {"list", "--frob"},
     {"get", "{DIR}/missing.rdb", "e", "k"},
     "cannot open {DIR}/missing.rdb: No such file or directory",
     {"build", "{DIR}/existing", "{DIR}/klb_PND.skn"},
     "existing",
     "{DIR}/existing exists (--force replaces it)",
     {}},
    {"cedev",
     {"log", "--frob"},
     {"log", "{DIR}/missing"},
     "{DIR}/missing: No such file or directory",
     {"new", "{DIR}/card"},
     "card/Kelbrin/Kelbrin.exe",
     "{DIR}/card is not empty; a new device needs an empty or new folder",
     {}},
    {"bankview",
     {"--frob", "{DIR}/sheets"},
     {"{DIR}/sheets", "--fonts", "{DIR}/missing.bank"},
     "cannot open {DIR}/missing.bank: No such file or directory",
     {"{DIR}/sheets"},
     "sheets/fonts.png",
     "{DIR}/sheets/fonts.png exists (--force replaces it)",
     {}},
    {"gallery",
     {"--frob"},
     {"{DIR}/missing.skn"},
     "cannot open {DIR}/missing.skn: No such file or directory",
     {},
     "shots/normal.png",
     "{DIR}/shots/normal.png exists (--force replaces it)",
     {{"CEDEV_DISPLAY", "headless"},
      {"CEDEV_INPUT", "{DIR}/script.txt"},
      {"CEDEV_SCREENSHOTS", "{DIR}/shots"}}},
    {"tarsel",
     {"list", "--frob"},
     {"info", "{DIR}/missing.ppi"},
     "cannot open {DIR}/missing.ppi: No such file or directory",
     {"export", "{DIR}/src/a.txt", "0", "{DIR}/existing"},
     "existing",
     "{DIR}/existing exists (--force replaces it)",
     {}},
    {"samplecard",
     {"--frob", "{DIR}/card"},
     {"{DIR}/new-card", "--rdb", "{DIR}/missing.rdb"},
     "cannot open {DIR}/missing.rdb: No such file or directory",
     {"{DIR}/card"},
     "card/Kelbrin/Kelbrin.exe",
     "{DIR}/card holds a product card already ({DIR}/card/Kelbrin/Kelbrin.exe); --force writes the "
     "new card "
     "over it",
     {}},
};

TEST_F(HostProgramsTest, EveryProgramAnswersAsPeopleExpect) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program);
    const std::string name = c.program;

    Outcome o = Spawn(name, {"--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("Usage"), std::string::npos) << o.out;
    EXPECT_EQ(o.err, "");

    o = Spawn(name, {"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, name + " (Kelbrin) " KLB_VERSION "\n");
    EXPECT_EQ(o.err, "");

    o = Spawn(name, c.usage_error, c.env);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    // rfind at position 0 checks only that the error output begins with this text.
    EXPECT_EQ(o.err.rfind(name + ": unknown option --frob\nUsage: ", 0), 0u) << o.err;

    o = Spawn(name, c.missing_file, c.env);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, Expand(name + ": " + c.missing_message + "\n"));

    o = Spawn(name, c.overwrite, c.env);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, Expand(name + ": " + c.overwrite_message + "\n"));
    // The file SetUp wrote must still hold its original text after the refused run.
    EXPECT_EQ(Read(c.overwritten), "keep me");
  }
}

// The desktop installer's command line is its switches and its statuses are
// those its callers expect, so only help and version share the shape.
TEST_F(HostProgramsTest, TheDesktopInstallerAnswersHelpAndVersion) {
  Outcome o = Spawn("pelquin", {"--help"});
  EXPECT_EQ(o.status, 0);
  // Only the start of the help text is fixed for this program.
  EXPECT_EQ(o.out.rfind("Usage: pelquin", 0), 0u);
  EXPECT_EQ(o.err, "");
  o = Spawn("pelquin", {"--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "pelquin (Kelbrin) " KLB_VERSION "\n");
  EXPECT_EQ(o.err, "");
}

}  // namespace
