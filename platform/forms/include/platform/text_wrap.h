// Word wrapping of the texts that forms paint, apart from any toolkit.
//
// The text is cut at line feeds (carriage returns are dropped). Each line is
// filled with whole words (a word is its leading spaces and the characters
// up to the next space; spaces at the start of a line are dropped) while the
// width of the words taken plus one pixel stays below `width`; a first word
// that does not fit alone still makes a line of its own. What is left goes
// on the next line. A text ending in a line feed ends there.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The width of a text in pixels.
using MeasureText = std::function<int(std::string_view)>;

// The lines `text` (UTF-8) is drawn as.
std::vector<std::string> WrapText(std::string_view text, int width, const MeasureText& measure);

}  // namespace platform
