// A quick scan of an XML document's element nesting, run before the XML
// parser sees it: the parser recurses once per level, so a document nested
// some tens of thousands of levels deep overflows the stack, and its time
// grows with the square of the depth.
#pragma once

#include <string_view>

#include "platform/status.h"

namespace platform {

// Far above any real file; language files, point lists and tour
// descriptions nest a handful of levels.
inline constexpr int kXmlNestingLimit = 256;

// Fails (kCorrupt, naming the line) when elements in `text` nest deeper than
// `limit`. The scan follows the parser's own reading of start tags, end
// tags, empty tags, attribute values, comments, CDATA sections and
// declarations; where it cannot follow it (input the parser would refuse
// too), it counts every later start tag as one level deeper, so it may
// refuse a broken document early but never lets a deep one through.
Status CheckXmlNesting(std::string_view text, int limit = kXmlNestingLimit);

}  // namespace platform
