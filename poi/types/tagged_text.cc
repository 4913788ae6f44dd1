/*
 * Finds the part of a multilingual text whose language tag matches a code, scanning the parts
 * between separators in order and returning the text before that part's first opening mark.
 */
#include "poi/types/tagged_text.h"

namespace poi {
namespace {

fw::CWideString Upper(const fw::CWideString& text) {
  fw::CWideString out = text;
  out.ToUpper();
  return out;
}

}  // namespace

std::optional<fw::CWideString> TaggedPart(const fw::CWideString& text, const fw::CWideString& code,
                                          const TagStyle& style) {
  fw::CWideString tag;
  tag += style.open;
  tag += code;
  tag += style.close;
  if (style.ignore_case) tag = Upper(tag);
  int start = 0;
  for (;;) {
    const int bar = text.Find(style.separator, start);
    const int end = bar < 0 ? text.Length() : bar;
    const fw::CWideString part = text.Substring(start, end - start);
    // The tag may sit anywhere in the part; with ignore_case both the tag and the part are
    // upper-cased.
    if ((style.ignore_case ? Upper(part) : part).Find(tag) >= 0) {
      const int open = part.Find(style.open);
      return part.Substring(0, open);
    }
    if (bar < 0) return std::nullopt;
    start = bar + 1;
  }
}

}  // namespace poi
