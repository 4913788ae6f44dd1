// Screens compared with reference pictures kept in the repository, for the
// screenshot tests.
#pragma once

#include <string>

namespace fw {

// Compares the PNG `shot` with `reference_dir`/NAME.png pixel for pixel.
// Equal: removes any NAME.actual.png and NAME.diff.png left beside the
// reference and returns "". Different or unreadable: writes NAME.actual.png
// (the shot) and NAME.diff.png (differing pixels in red over the dimmed
// reference) beside it and returns what differs. With KLB_UPDATE_REFERENCES
// set in the environment the shot becomes the reference and "" is returned.
std::string CompareWithReference(const std::string& shot, const std::string& reference_dir,
                                 const std::string& name);

}  // namespace fw
