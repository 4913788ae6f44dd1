/*
 * Parses a form script with one command per line. Blank lines and lines whose first word starts
 * with '#' are skipped. Every other line must be a known verb with the exact number of words and a
 * valid argument. The first bad line fails the whole parse with its 1-based number and the file
 * name. Commands keep their line numbers so later notes can cite them. Load reads a file's bytes
 * and passes them to Parse.
 */
#include "platform/ui_script.h"

#include <cerrno>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  // Stream extraction splits on any whitespace, so runs of spaces and a trailing "\r" vanish, and
  // no word is ever empty.
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

Result<UiScript> UiScript::Parse(std::string_view text, const std::string& file_name) {
  UiScript script;
  script.file_name_ = file_name;
  int number = 0;
  while (!text.empty()) {
    // Blank and comment lines are counted too, so numbers match the file.
    ++number;
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;

    auto fail = [&](const std::string& why) {
      return Status(StatusCode::kInvalidArgument, "line " + std::to_string(number) + ": " + why,
                    file_name);
    };
    const std::string& verb = words[0];
    UiCommand command;
    command.line = number;
    const size_t wanted = verb == "close" ? 1 : 2;
    if (words.size() != wanted) {
      return fail("\"" + verb + "\" takes " + (wanted == 1 ? "nothing" : "one word") + " after it");
    }
    if (verb == "press") {
      command.kind = UiCommand::kPress;
    } else if (verb == "toggle") {
      command.kind = UiCommand::kToggle;
    } else if (verb == "close") {
      command.kind = UiCommand::kClose;
    } else if (verb == "shot") {
      command.kind = UiCommand::kShot;
      // Any slash or backslash, or a leading dot, is refused, so "../x" and ".hidden" fail.
      if (words[1].find_first_of("/\\") != std::string::npos || words[1][0] == '.') {
        return fail("a picture name is a plain file name");
      }
    } else if (verb == "answer") {
      command.kind = UiCommand::kAnswer;
      if (words[1] != "ok" && words[1] != "retry" && words[1] != "cancel") {
        return fail("answer ok, retry or cancel");
      }
    } else if (verb == "cancel") {
      command.kind = UiCommand::kCancelAt;
      std::string digits = words[1];
      // One trailing '%' is removed, so "50%" gives 50 while the argument keeps "50%". At most
      // three digits pass before stoi, so an overlong number never reaches it. "-1" fails the
      // digit check, and "%" leaves nothing.
      if (!digits.empty() && digits.back() == '%') digits.pop_back();
      if (digits.empty() || digits.size() > 3 ||
          digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) > 100) {
        return fail("cancel takes a percentage from 0 to 100");
      }
      command.percent = std::stoi(digits);
    } else {
      return fail("unknown command \"" + verb + "\" (press, toggle, close, answer, cancel, shot)");
    }
    // The argument is the word exactly as written.
    if (wanted == 2) command.argument = words[1];
    script.commands_.push_back(command);
  }
  return script;
}

Result<UiScript> UiScript::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::FromErrno(errno, "cannot read the form script " + path, path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return Parse(bytes.str(), path);
}

}  // namespace platform
