// The text of a shortcut file on the device: the target's length in UTF-16
// characters, '#', then the target (UTF-8 here), e.g.
// 46#"\Program Files\Orvanta\Navigation\Nuvexa.exe"
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string FormatShortcutText(std::u16string_view target);

// The target a shortcut's text names: what follows '#', cut to the length
// before it and without a trailing line end (an editor's). False when the
// text does not start with 1 to 9 digits and '#'.
bool ParseShortcutText(std::string_view text, std::u16string* target);

}  // namespace platform
