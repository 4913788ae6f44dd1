/*
 * Checks switch cutting against a table of lines and the pairs expected from them, read back in
 * list order. A second test checks how a name given twice reads back and that names are matched by
 * case.
 */
#include "storage/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace fw {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Turns the list into plain string pairs in its own order, so that a whole result compares with
// one expectation.
Pairs Cut(const char* line) {
  CRef<CKeyValueList> list = CutSwitches(CNarrowString(line));
  Pairs pairs;
  for (int i = 0; i < list->Count(); ++i) {
    pairs.emplace_back(std::string(list->At(i).key.View()), std::string(list->At(i).value.View()));
  }
  return pairs;
}

TEST(Switches, CutAsTheInstallersDo) {
  // The expected pairs show that an exact duplicate collapses to one entry. The same name with two
  // values stays as two entries, "12" ahead of "3". Quotes around a value are removed, but the
  // space inside them is kept.
  struct Case {
    const char* line;
    Pairs pairs;
  } cases[] = {
      {"", {}},
      {"/PATCH", {{"PATCH", ""}}},
      {"/INSTALL /PATCH", {{"INSTALL", ""}, {"PATCH", ""}}},
      {"  /  /install", {{"install", ""}}},
      {"/DEVICE PND extra words", {{"DEVICE", "PND"}}},
      {"/DEVICE\tPND\r", {{"DEVICE\tPND", ""}}},  // only blanks separate name and value
      {"/DYNAMICPATH \"C:\\Orv Data\\\" /PATCHBIN",
       {{"DYNAMICPATH", "C:\\Orv Data\\"}, {"PATCHBIN", ""}}},
      {"/IHMLanguage 3 /IHMLanguage 12", {{"IHMLanguage", "12"}, {"IHMLanguage", "3"}}},
      {"/PATCH /PATCH", {{"PATCH", ""}}},
      {"\"/a b/\" /version", {{"/a", "b/"}, {"version", ""}}},  // a quoted token keeps its slashes
  };
  // A failure is reported with the input line that caused it.
  for (const Case& c : cases) EXPECT_EQ(Cut(c.line), c.pairs) << c.line;
}

TEST(Switches, ANameGivenTwiceReadsAsItsSmallestValue) {
  CRef<CKeyValueList> list = CutSwitches(CNarrowString("/IHMLanguage 3 /IHMLanguage 12"));
  // "12" sorts before "3" byte by byte, and the lowercase name is not found.
  EXPECT_EQ(list->GetText(CNarrowString("IHMLanguage")).View(), "12");
  EXPECT_FALSE(list->HasKey(CNarrowString("ihmlanguage")));
}

}  // namespace
}  // namespace fw
