/*
 * Parses a host program's command line against its table of commands and options, then prints
 * help, version or a usage error, or calls the chosen command. Run() picks the command (the only
 * one, or the word after any leading -q), stores the program and command in the Context, and hands
 * the remaining words to ParseWords(), whose outcome picks what happens. Fail() and UsageError()
 * read context.program, so they must follow a Run() on that Context. Main() adds the process's
 * streams and turns an escaped exception or a failed standard output into status 1.
 */
#include "cli/program.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>

#include "platform/status.h"

namespace cli {
namespace {

// A single-command program is one whose table holds exactly one entry with no name; any other
// table, even one named command, needs a command word.
bool IsMulti(const Program& program) {
  return !(program.commands.size() == 1 && program.commands[0].name == nullptr);
}

std::string Invocation(const Program& program, const Command& command) {
  std::string text = program.name;
  if (command.name) text += std::string(" ") + command.name;
  return text;
}

// With `only` set, one "Usage: ..." line for that command; with nullptr, every command's usage
// indented under "Usage:", which UsageError() prints when no command has been chosen yet.
void PrintUsageLines(const Program& program, const Command* only, std::ostream& out) {
  if (only) {
    out << "Usage: " << Invocation(program, *only) << " " << only->usage << "\n";
    return;
  }
  out << "Usage:\n";
  for (const Command& c : program.commands)
    out << "  " << Invocation(program, c) << " " << c.usage << "\n";
}

constexpr const char* kCommonOptions =
    "Every command also takes -h (--help), --version and -q (--quiet: no progress or\n"
    "summaries). A file named - is the standard input or output.\n";

void PrintProgramHelp(const Program& program, std::ostream& out) {
  out << program.name << ": " << program.summary << "\n\n";
  if (!IsMulti(program)) {
    const Command& c = program.commands[0];
    PrintUsageLines(program, &c, out);
    if (*c.help) out << "\n" << c.help;
  } else {
    PrintUsageLines(program, nullptr, out);
    out << "\n";
    // Pads each summary to the longest name plus two spaces: with "make" and "run" the width is 4,
    // so "make" gets 2 spaces and "run" 3, and the summaries line up.
    size_t width = 0;
    for (const Command& c : program.commands) width = std::max(width, std::strlen(c.name));
    for (const Command& c : program.commands) {
      out << "  " << c.name << std::string(width + 2 - std::strlen(c.name), ' ') << c.summary
          << "\n";
    }
    out << "\n" << program.name << " COMMAND --help describes one command.\n";
  }
  out << "\n" << kCommonOptions;
  if (*program.notes) out << "\n" << program.notes;
}

void PrintCommandHelp(const Program& program, const Command& command, std::ostream& out) {
  out << Invocation(program, command) << ": " << command.summary << "\n\n";
  PrintUsageLines(program, &command, out);
  if (*command.help) out << "\n" << command.help;
  out << "\n" << kCommonOptions;
}

// "-x" and "--xyz" are options; "-", "-5" and "-9.25" are words.
bool LooksLikeOption(const std::string& word) {
  // A digit or '.' after the dash marks a negative number. "--" passes here as an option, and
  // ParseWords() then treats it as the end of options.
  if (word.size() < 2 || word[0] != '-') return false;
  return !(std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.');
}

// Turns "a|b|c" into "a, b or c": every bar becomes a comma except the last, which becomes " or ";
// a single choice has no bar and stays as it is.
std::string Choices(const char* choices) {
  std::string text = choices;
  const size_t last = text.rfind('|');
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '|') {
      out += text[i];
    } else {
      out += i == last ? " or " : ", ";
    }
  }
  return out;
}

// Checks one value of `option`; the reason when it is not acceptable.
std::string CheckValue(const Option& option, const std::string& value) {
  // When `choices` is set, it is the only test and the number range is not checked. Each
  // bar-separated word is compared in turn, the last one running to the end of the string.
  if (option.choices) {
    std::string_view all = option.choices;
    while (!all.empty()) {
      const size_t bar = all.find('|');
      if (all.substr(0, bar) == value) return {};
      all = bar == std::string_view::npos ? std::string_view() : all.substr(bar + 1);
    }
    return std::string(option.name) + " takes " + Choices(option.choices) + ", not \"" + value +
           "\"";
  }
  if (option.low < option.high) {
    int64_t number = 0;
    // The whole value must be read: from_chars stops at the first non-digit, so "12k" leaves `end`
    // short and is refused, as is a leading '+', which from_chars does not accept; 0 for a range
    // of 1..100 is refused too.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc() || end != value.data() + value.size() || number < option.low ||
        number > option.high) {
      return std::string(option.name) + " takes a whole number from " + std::to_string(option.low) +
             " to " + std::to_string(option.high) + ", not \"" + value + "\"";
    }
  }
  return {};
}

enum class Parsed { kRun, kHelp, kVersion, kError };

// Returns at the first help, version or bad word, so "make --help" gives help despite too few
// words, while an error earlier on the line wins over a later "-h". Word counts are checked only
// once every word is read.
Parsed ParseWords(const Command& command, const std::vector<std::string>& words, size_t first,
                  Context& context, Arguments* out, std::string* error) {
  bool literal = false;
  for (size_t i = first; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Once `words_then_literal` positional words are collected, all later words are positional: in
    // "run --wait dev prog --help", --wait is an option but --help, after the second word, is
    // passed on.
    if (command.words_then_literal > 0 && out->positional.size() >= command.words_then_literal)
      literal = true;
    if (literal || !LooksLikeOption(word)) {
      out->positional.push_back(word);
      continue;
    }
    if (word == "--") {
      literal = true;
      continue;
    }
    std::string name = word;
    std::string inline_value;
    bool has_inline = false;
    const size_t equals = word.find('=');
    // Only long options split at '='; a short one such as "-q=1" keeps the whole word as its name
    // and is reported as unknown.
    if (word.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = word.substr(0, equals);
      inline_value = word.substr(equals + 1);
      has_inline = true;
    }
    if (name == "-h" || name == "--help") return Parsed::kHelp;
    if (name == "--version") return Parsed::kVersion;
    const Option* option = nullptr;
    for (const Option& o : command.options) {
      if (name == o.name || (o.short_name && name == o.short_name)) option = &o;
    }
    // The built-in quiet flag applies only when the command has no option of that name.
    if (!option && (name == "-q" || name == "--quiet")) {
      if (has_inline) {
        *error = name + " takes no value";
        return Parsed::kError;
      }
      context.quiet = true;
      continue;
    }
    if (!option) {
      *error = "unknown option " + name;
      return Parsed::kError;
    }
    if (option->values == 0 && has_inline) {
      *error = std::string(option->name) + " takes no value";
      return Parsed::kError;
    }
    std::vector<std::string> values;
    if (has_inline) values.push_back(inline_value);
    // Following words are taken as values whatever they look like, so "--pair x --y" gives --pair
    // x and --y; an inline value counts as the first.
    while (values.size() < static_cast<size_t>(option->values) && i + 1 < words.size())
      values.push_back(words[++i]);
    if (values.size() < static_cast<size_t>(option->values)) {
      *error = std::string(option->name) + " needs " +
               (option->values == 1 ? std::string("a value")
                                    : std::to_string(option->values) + " values");
      return Parsed::kError;
    }
    for (const std::string& v : values) {
      *error = CheckValue(*option, v);
      if (!error->empty()) return Parsed::kError;
    }
    // Stored under the long name, even when the short one was used; a repeated option replaces its
    // earlier values.
    out->options[option->name] = std::move(values);
  }
  if (out->positional.size() < command.min_words) {
    *error = "too few arguments";
    return Parsed::kError;
  }
  if (out->positional.size() > command.max_words) {
    *error = "unexpected argument \"" + out->positional[command.max_words] + "\"";
    return Parsed::kError;
  }
  return Parsed::kRun;
}

}  // namespace

std::string Arguments::Value(const std::string& name, const std::string& fallback) const {
  const auto it = options.find(name);
  return it == options.end() || it->second.empty() ? fallback : it->second[0];
}

int64_t Arguments::Number(const std::string& name, int64_t fallback) const {
  const auto it = options.find(name);
  if (it == options.end() || it->second.empty()) return fallback;
  // from_chars leaves `number` untouched when it cannot read the text, so the fallback is returned
  // then.
  int64_t number = fallback;
  const std::string& text = it->second[0];
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

const char* Version() { return KLB_VERSION; }

// Reads context.program, which only Run() sets.
int Fail(Context& context, const std::string& message) {
  context.err << context.program->name << ": " << message << "\n";
  return kFailed;
}

int Fail(Context& context, const platform::Status& status) {
  return Fail(context, status.ToString());
}

int UsageError(Context& context, const std::string& message) {
  const Program& program = *context.program;
  context.err << program.name << ": " << message << "\n";
  PrintUsageLines(program, context.command, context.err);
  if (context.command && context.command->name) {
    context.err << "(" << program.name << " " << context.command->name << " --help tells more)\n";
  } else {
    context.err << "(" << program.name << " --help tells more)\n";
  }
  return kUsage;
}

int Run(const Program& program, const std::vector<std::string>& args, Context& context) {
  context.program = &program;
  context.command = nullptr;
  const Command* command = &program.commands[0];
  size_t first = 0;
  // Before the command word only -q is taken; then help, "help" or --version; anything else must
  // name a command, and an unknown word starting with a dash is reported as an option.
  if (IsMulti(program)) {
    // -q may come before the command too.
    while (first < args.size() && (args[first] == "-q" || args[first] == "--quiet")) {
      context.quiet = true;
      ++first;
    }
    if (first == args.size()) return UsageError(context, "which command?");
    const std::string& word = args[first];
    if (word == "-h" || word == "--help" || word == "help") {
      PrintProgramHelp(program, context.out);
      return kDone;
    }
    if (word == "--version") {
      context.out << program.name << " (Kelbrin) " << Version() << "\n";
      return kDone;
    }
    const auto found = std::find_if(program.commands.begin(), program.commands.end(),
                                    [&](const Command& c) { return word == c.name; });
    if (found == program.commands.end()) {
      return UsageError(context, LooksLikeOption(word) ? "unknown option " + word
                                                       : "unknown command \"" + word + "\"");
    }
    command = &*found;
    ++first;
  }
  // Set before parsing so that a usage error from ParseWords() prints only this command's usage.
  context.command = command;
  Arguments parsed;
  std::string error;
  switch (ParseWords(*command, args, first, context, &parsed, &error)) {
    case Parsed::kHelp:
      if (IsMulti(program)) {
        PrintCommandHelp(program, *command, context.out);
      } else {
        PrintProgramHelp(program, context.out);
      }
      return kDone;
    case Parsed::kVersion:
      context.out << program.name << " (Kelbrin) " << Version() << "\n";
      return kDone;
    case Parsed::kError:
      return UsageError(context, error);
    case Parsed::kRun:
      break;
  }
  return command->run(parsed, context);
}

int Main(const Program& program, int argc, char** argv) {
  Context context{std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) != 0};
  int status;
  try {
    status = Run(program, std::vector<std::string>(argv + 1, argv + argc), context);
  } catch (const std::exception& e) {
    std::cerr << program.name << ": " << e.what() << "\n";
    status = kFailed;
  }
  // errno is cleared so that a nonzero value after the flush comes from writing the standard
  // output; a failed write replaces the command's status with 1.
  errno = 0;
  std::cout.flush();
  if (!std::cout) {
    const int error = errno;
    std::cerr << program.name << ": cannot write the standard output" << (error ? ": " : "")
              << (error ? std::strerror(error) : "") << "\n";
    return kFailed;
  }
  return status;
}

}  // namespace cli
