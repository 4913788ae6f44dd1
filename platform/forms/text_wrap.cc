/*
 * Breaks text into lines that fit a pixel width, using the caller's measure. Each paragraph
 * between line feeds has carriage returns removed and leading spaces trimmed. It is then filled
 * word by word while the measured prefix plus one stays below the width. The part that did not fit
 * goes back in front of the rest and is wrapped on the next pass.
 */
#include "platform/text_wrap.h"

namespace platform {

namespace {

bool OnlyWhiteSpace(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, int width, const MeasureText& measure) {
  std::vector<std::string> lines;
  std::string remaining(text);
  while (!remaining.empty()) {
    const size_t feed = remaining.find('\n');
    std::string part = remaining.substr(0, feed);
    std::string rest = feed == std::string::npos ? std::string() : remaining.substr(feed + 1);
    std::erase(part, '\r');

    const size_t start = part.find_first_not_of(' ');
    part.erase(0, start == std::string::npos ? part.size() : start);
    size_t taken = 0;  // bytes of `part` on this line
    while (taken < part.size()) {
      size_t end = part.find_first_not_of(' ', taken);
      end = end == std::string::npos ? part.size() : part.find(' ', end);
      if (end == std::string::npos) end = part.size();
      // The whole prefix is measured at each space, so a cut never falls inside a word or a
      // multibyte letter. With ten pixels per character and width 80, "one two" gives 70+1=71,
      // which is below 80 and taken. "one two three" gives 131, which stops the line.
      if (measure(std::string_view(part).substr(0, end)) + 1 >= width) {
        if (taken == 0) taken = end;  // a first word that is too wide stands alone
        break;
      }
      taken = end;
    }
    const std::string untaken = part.substr(taken);
    lines.push_back(part.substr(0, taken));
    remaining =
        OnlyWhiteSpace(untaken) ? rest : untaken + (feed == std::string::npos ? "" : "\r\n" + rest);
  }
  return lines;
}

}  // namespace platform
