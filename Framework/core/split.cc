/*
 * Splits a wide string at each separator into a new reference-counted array of pieces; with
 * skip_repeats a run of separators counts as one, and the text after the last separator is always
 * the final piece.
 */
#include "core/split.h"

namespace fw {

CRef<CArray<CWideString>> SplitWideString(const CWideString& text, char16_t separator,
                                          bool skip_repeats) {
  CRef<CArray<CWideString>> pieces = MakeRef<CArray<CWideString>>();
  const int length = text.Length();
  int i = 0;
  for (int hit = text.Find(separator, 0); hit >= 0; hit = text.Find(separator, i)) {
    pieces->Append(text.Substring(i, hit - i));
    i = hit + 1;
    if (skip_repeats) {
      while (i < length && text[i] == separator) ++i;
    }
  }
  pieces->Append(text.Substring(i));
  return pieces;
}

}  // namespace fw
