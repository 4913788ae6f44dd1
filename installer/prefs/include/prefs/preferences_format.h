// Layout of the navigation software's preferences files, PREFS.BIN and
// DEFAULT.BIN. preferences_format.md beside this file describes the bytes.
#pragma once

#include <cstdint>

namespace fw::prefs_format {

// The int32 at offset 0; a file with another value is ignored as a whole.
inline constexpr int32_t kVersion = 112;
inline constexpr int kSectionCount = 10;

// Bytes of each section with its defaults and the installer's changes for
// English (section 3 then holds "UND"), and of the whole file.
inline constexpr int kDefaultSectionBytes[kSectionCount] = {9, 5, 2, 64, 37, 16, 32, 4, 9, 64};
inline constexpr int kDefaultInstalledFileBytes = 246;

// A counted text: int32 byte count, then the bytes (no terminator).
inline constexpr int kCountBytes = 4;
// The currency code of section 4: text padded with zero bytes.
inline constexpr int kCodeBytes = 4;
inline constexpr int kSection3BlockBytes = 16;

// Smallest stored size of one element of the counted arrays: a text pair
// (two empty counted texts) and an item of section 9.
inline constexpr int kTextPairMinBytes = 2 * kCountBytes;
inline constexpr int kItemBytes = 4;

}  // namespace fw::prefs_format
