// One command-line shape for the host programs.
//
// A program is a table of commands (or one command without a name), each
// with its options and the number of words it takes. Run() parses, answers
// what every program answers the same way, and calls the command:
//   - "-h"/"--help": the help on standard output, status 0 (kDone);
//   - "--version": the program name and the project version, status 0;
//   - a usage error (an unknown option, which it names; a missing or bad
//     value; too few or too many words): the message and the usage on
//     standard error, status 2 (kUsage);
//   - "-q"/"--quiet": Context::quiet, which silences progress and summaries;
//   - "--opt=value" and "--opt value" alike; "--" ends the options; "-"
//     and negative numbers are words, not options.
// A command reports a failure with Fail(): "program: what failed: why" on
// standard error, status 1 (kFailed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace platform {
class Status;
}

namespace cli {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

struct Program;
struct Command;

// Where a command reads and writes; tests give it string streams.
struct Context {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool err_is_terminal = false;  // progress is shown only then
  bool quiet = false;            // -q
  // Standard output carries the command's output file ("-"), so summaries
  // go to standard error.
  bool out_is_data = false;
  const Program* program = nullptr;  // set by Run
  const Command* command = nullptr;

  // Where summaries go ("packed 9 files ..."); check `quiet` first.
  std::ostream& summary() { return out_is_data ? err : out; }
};

// An option of a command. Values are checked while parsing, so a bad value
// is a usage error that names the option.
struct Option {
  const char* name;                  // "--chunk"
  int values = 0;                    // how many words follow it (0: a flag)
  const char* choices = nullptr;     // "zlib|bitlz|mixed": one of these words
  int64_t low = 0, high = 0;         // low < high: a whole number in low..high
  const char* short_name = nullptr;  // "-f"
};

// A command's words and options after parsing.
class Arguments {
 public:
  std::vector<std::string> positional;
  std::map<std::string, std::vector<std::string>> options;  // name -> the values of its last use

  bool Has(const std::string& name) const { return options.count(name) > 0; }
  // The option's first value, or `fallback` when it is absent.
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  // A number option's value (checked by the parser), or `fallback`.
  int64_t Number(const std::string& name, int64_t fallback) const;
};

inline constexpr size_t kAnyNumber = SIZE_MAX;

struct Command {
  const char* name;     // the command word; nullptr for a program that has one command
  const char* summary;  // one line, for the program's help
  const char* usage;    // the words after the program (and command) name, on one line
  const char* help;     // what --help adds after the usage (may be empty)
  std::vector<Option> options;
  size_t min_words = 0, max_words = kAnyNumber;
  // After this many words every further one is a word even when it starts
  // with "-" (a command line passed on); 0: options may come anywhere.
  size_t words_then_literal = 0;
  int (*run)(const Arguments& args, Context& context) = nullptr;
};

struct Program {
  const char* name;     // "zdb"
  const char* summary;  // "creates, lists and extracts package archives"
  std::vector<Command> commands;
  const char* notes = "";  // said once at the end of the program's help
};

// Runs `program` with `args` (the words after the program name); returns the
// exit status.
int Run(const Program& program, const std::vector<std::string>& args, Context& context);
// Run on the process's arguments and standard streams; an exception that
// escapes a command ends it with status 1 and its message.
int Main(const Program& program, int argc, char** argv);

// "program: message" on standard error; returns kFailed.
int Fail(Context& context, const std::string& message);
int Fail(Context& context, const platform::Status& status);
// "program: message", then the command's usage, on standard error; returns kUsage.
int UsageError(Context& context, const std::string& message);

// The project's version, "1.0.0".
const char* Version();

}  // namespace cli
