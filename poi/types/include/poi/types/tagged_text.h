// Texts that carry one part per language, each part tagged with its language
// code between two marks: "Hotel{ENG}|Hôtel{FRA}" (tour names, type labels
// as the creating call gives them) or "Hotel[ENG]#Hotel-PT[PRT]" (labels that
// hold several languages).
#pragma once

#include <optional>

#include "core/string.h"

namespace poi {

struct TagStyle {
  char16_t separator;  // between parts
  char16_t open;       // before the code
  char16_t close;      // after the code
  bool ignore_case;    // how the code is compared
};

inline constexpr TagStyle kBraceTags{u'|', u'{', u'}', false};
inline constexpr TagStyle kBraceTagsAnyCase{u'|', u'{', u'}', true};
inline constexpr TagStyle kBracketTags{u'#', u'[', u']', false};

// The first part that contains the code between the marks, cut before its
// first opening mark. Nothing when no part carries the code.
std::optional<fw::CWideString> TaggedPart(const fw::CWideString& text, const fw::CWideString& code,
                                          const TagStyle& style);

}  // namespace poi
