/*
 * Turns the text of an input script into a list of ScriptCommand values, one per line that is
 * neither blank nor a comment. ParseInputScript cuts the text into lines and drops a trailing
 * carriage return from each. Words then splits each line on spaces and tabs. ParseLine looks the
 * first word up in kKinds, and that row fixes the command kind and the number and form of its
 * arguments, which Integer and GoodName check against fixed limits. The first bad line stops the
 * parse, and its 1-based number and reason become an invalid-argument status; otherwise the
 * commands come back in file order, each keeping its line number.
 */
#include "platform/input_script.h"

#include <charconv>

namespace platform {
namespace {

// One row of the command table. `args` decides how many words ParseLine wants: kPoint wants two
// arguments, kNone wants none, and every other value wants one.
struct Kind {
  std::string_view word;
  ScriptCommand::Kind kind;
  enum Args { kPoint, kCode, kMilliseconds, kName, kNone } args;
};

// Searched from start to end for an exact match with the first word; the words are distinct, so
// the order of rows has no effect.
constexpr Kind kKinds[] = {
    {"tap", ScriptCommand::kTap, Kind::kPoint},
    {"down", ScriptCommand::kDown, Kind::kPoint},
    {"move", ScriptCommand::kMove, Kind::kPoint},
    {"up", ScriptCommand::kUp, Kind::kPoint},
    {"key", ScriptCommand::kKey, Kind::kCode},
    {"wait", ScriptCommand::kWait, Kind::kMilliseconds},
    {"shot", ScriptCommand::kShot, Kind::kName},
    {"press", ScriptCommand::kPress, Kind::kName},
    {"quit", ScriptCommand::kQuit, Kind::kNone},
};

// The error text in ParseLine writes out 600000 and 64 itself, so changing either limit means
// changing that text too.
constexpr int32_t kLongestWait = 600000;
constexpr size_t kLongestName = 64;

// Only spaces and tabs separate words, and a run of them counts as one break, so "  down -5 32767"
// gives {"down", "-5", "32767"}. A blank line gives an empty vector, and no word is ever empty.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Reads decimal, or hexadecimal after "0x" or "0X". The prefix is taken only when at least one
// character follows it, so "0x1B" gives 27 and "0x" on its own is read as decimal and fails.
bool Integer(std::string_view word, int32_t low, int32_t high, int32_t* value) {
  int base = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    word.remove_prefix(2);
    base = 16;
  }
  // An explicit '+' is refused, so "+2" fails as the tests expect.
  if (word.empty() || word[0] == '+') return false;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *value, base);
  // The whole word must be used, so "2x" fails at the 'x'. A number too large for int32_t fails
  // through the error code, and a value that parses but falls outside [low, high] fails the range
  // test.
  return ec == std::errc() && end == word.data() + word.size() && *value >= low && *value <= high;
}

// Permits only letters, digits, '_', '-' and '.', with no leading dot. The name therefore has no
// '/' and stays a single file name when TakeShot builds folder + "/" + name + ".png"; "../escape"
// and "a/b" both fail.
bool GoodName(std::string_view name) {
  if (name.empty() || name.size() > kLongestName || name[0] == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Reads one command line; returns the reason when it is not one.
std::string ParseLine(const std::vector<std::string_view>& words, ScriptCommand* command) {
  // The caller passes at least one word, since words[0] is read without a check.
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds) {
    if (k.word == words[0]) kind = &k;
  }
  // An empty return means success, and every failure returns a non-empty reason, which is how
  // ParseInputScript tells the two apart.
  if (!kind) return "unknown command \"" + std::string(words[0]) + "\"";
  command->kind = kind->kind;
  // For example, "tap" wants 3 words and "quit" wants 1. "tap 1" has 2, so it fails with "tap
  // takes 2 argument(s)".
  const size_t wanted = kind->args == Kind::kPoint ? 3 : kind->args == Kind::kNone ? 1 : 2;
  if (words.size() != wanted) {
    return std::string(words[0]) + " takes " + std::to_string(wanted - 1) + " argument(s)";
  }
  switch (kind->args) {
    case Kind::kPoint:
      if (!Integer(words[1], -32768, 32767, &command->x) ||
          !Integer(words[2], -32768, 32767, &command->y)) {
        return "coordinates must be whole numbers from -32768 to 32767";
      }
      break;
    case Kind::kCode:
      if (!Integer(words[1], 0, 255, &command->value)) return "key code must be 0 to 255";
      break;
    case Kind::kMilliseconds:
      // A wait spelled with a "0x" prefix is refused before Integer sees it, so "wait 0x10" gets
      // the range message.
      if (words[1].starts_with("0x") || !Integer(words[1], 0, kLongestWait, &command->value)) {
        return "wait takes 0 to 600000 milliseconds";
      }
      break;
    case Kind::kName:
      if (!GoodName(words[1])) {
        return "name must be 1 to 64 letters, digits, '_', '-' or '.', not starting with '.'";
      }
      command->name = words[1];
      break;
    case Kind::kNone:
      break;
  }
  return {};
}

}  // namespace

// Returns every command in order, or the status of the first bad line; commands read before a
// failure are dropped.
Result<std::vector<ScriptCommand>> ParseInputScript(std::string_view text) {
  std::vector<ScriptCommand> commands;
  // Every line is counted, blank and comment lines included, so the reported numbers are file line
  // numbers starting at 1.
  int32_t number = 0;
  while (!text.empty()) {
    ++number;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without '\n' is taken whole. A final '\n' leaves `text` empty, so no extra empty
    // line is counted after it.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Lets files with CRLF endings parse like files with LF endings.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> words = Words(line);
    // Only a first word that starts with '#' makes a comment; "tap 1 2 # note" is read as four
    // words and fails the argument count.
    if (words.empty() || words[0][0] == '#') continue;
    ScriptCommand command;
    command.line = number;
    std::string why = ParseLine(words, &command);
    if (!why.empty()) {
      // The message is "line N: " followed by the reason, which the tests compare word for word.
      return Status(StatusCode::kInvalidArgument, "line " + std::to_string(number) + ": " + why);
    }
    commands.push_back(std::move(command));
  }
  return commands;
}

}  // namespace platform
