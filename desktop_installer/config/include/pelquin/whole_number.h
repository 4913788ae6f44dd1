// Whole decimal numbers in switches and in the small files beside the program.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelquin {

// True iff `text` is an optional minus sign followed by one or more decimal
// digits and nothing else, and its value fits 32 bits; then *value holds it.
// Blanks, a plus sign or any other character make it not a number; *value is
// left alone then.
bool ParseWholeNumber(std::string_view text, int32_t* value);

}  // namespace pelquin
