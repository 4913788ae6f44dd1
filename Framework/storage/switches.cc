/*
 * Splits a line into switches at each "/", then splits each piece at spaces into a name and a
 * value. Both are trimmed of spaces, tabs and carriage returns. Words after the second are
 * dropped, pieces whose name is blank are skipped, and each pair is inserted into a key-value
 * list.
 */
#include "storage/switches.h"

#include "storage/byte_source.h"
#include "storage/text_tokenizer.h"

namespace fw {

namespace {
constexpr char kBlanks[] = " \t\r";
}  // namespace

CRef<CKeyValueList> CutSwitches(const CNarrowString& line) {
  CRef<CKeyValueList> switches(new CKeyValueList());
  CTextTokenizer tokens(CRef<CByteSource>(new CMemorySource(line)), CNarrowString("/"));
  while (!tokens.AtEnd()) {
    const CNarrowString token = tokens.NextToken();
    CTextTokenizer words(CRef<CByteSource>(new CMemorySource(token)), CNarrowString(" "));
    CNarrowString name = words.NextToken();
    CNarrowString value = words.NextToken();
    name.Trim(kBlanks);
    value.Trim(kBlanks);
    // Leading blanks and doubled slashes, as in "  /  /install", produce such blank pieces.
    if (name.IsEmpty()) continue;
    switches->Insert(CKeyValue{name, value});
  }
  return switches;
}

}  // namespace fw
