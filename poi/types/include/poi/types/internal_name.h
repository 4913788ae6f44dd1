// The internal name of a type: the UTF-8 bytes of the first name part, the
// separator !"%& and the UTF-8 bytes of the second part. The exported
// interface hands the bytes out one to one, each widened through code page
// 1252 (Widen / Narrow below), so they survive a trip through UTF-16.
#pragma once

#include <string>

#include "core/string.h"

namespace poi {

inline constexpr char kInternalNameSeparator[] = "!\"%&";

std::string ComposeInternalName(const fw::CWideString& part1, const fw::CWideString& part2);
// Splits at the first separator; false (parts untouched) when there is none.
bool SplitInternalName(const std::string& internal_name, fw::CWideString* part1,
                       fw::CWideString* part2);

// Bytes <-> UTF-16 units through code page 1252 (every byte round-trips).
fw::CWideString WidenBytes(const std::string& bytes);
std::string NarrowToBytes(const fw::CWideString& text);

}  // namespace poi
