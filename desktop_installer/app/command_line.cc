/*
 * Joins the program's arguments into one line and cuts that line into the switches that
 * CCommandLine answers from.
 */
#include "pelquin/command_line.h"

#include "storage/switches.h"

namespace pelquin {

fw::CNarrowString CCommandLine::JoinArguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    const size_t first = argument.find_first_not_of(" \t");
    // Only a value gets quotes: its first non-blank letter is no slash and it holds no quote, so
    // "C:\a b\" is quoted but "/DYNAMICPATH C:\a b\" is not.
    const bool value = first != std::string::npos && argument[first] != '/' &&
                       argument.find('"') == std::string::npos;
    if (value && argument.find_first_of(" \t") != std::string::npos) {
      line += '"' + argument + '"';
    } else {
      line += argument;
    }
  }
  return fw::WideToNarrow(fw::Utf8ToWide(line));
}

CCommandLine::CCommandLine(const std::vector<std::string>& arguments)
    : switches_(fw::CutSwitches(JoinArguments(arguments))) {}

}  // namespace pelquin
