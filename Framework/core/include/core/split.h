#pragma once

#include "core/array.h"
#include "core/ref_object.h"
#include "core/string.h"

namespace fw {

// Cuts `text` at every `separator`. With `skip_repeats`, separators directly
// following one another count as one. The piece after the last separator is
// always added, even when empty; a leading separator gives an empty first
// piece either way.
CRef<CArray<CWideString>> SplitWideString(const CWideString& text, char16_t separator,
                                          bool skip_repeats);

}  // namespace fw
