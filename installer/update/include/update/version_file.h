// The version files of the system update: "version.txt" of each component
// and of the demonstration data (update_package_format.md).
//
// The text holds a model list without blanks (model numbers separated by
// "|", at most 9 characters) and then the version as a decimal number,
// separated by white space; anything after the number is ignored.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/string.h"

namespace fw {

inline constexpr int kLongestModelList = 9;

struct CVersionInfo {
  CWideString model_list;
  uint32_t version = 0;
};

// True iff `text` starts (after white space) with a model list of at most 9
// characters, white space, and a decimal number with an optional sign that
// fits 32 bits (negative numbers wrap: -1 is 4294967295).
bool ParseVersionText(std::string_view text, CVersionInfo* out);
// Reads the start of the file at `path` (a version line is short: the first
// 4 KiB are looked at). False when the file cannot be read or does not
// parse.
bool ReadVersionFile(const CNarrowString& path, CVersionInfo* out);

// True iff one of the "|"-separated pieces of `model_list` (empty pieces
// skipped) is the decimal number `model`; a piece that is not a number
// matches nothing.
bool ModelListed(const CWideString& model_list, int32_t model);

}  // namespace fw
