/*
 * Table tests for ParseVersionText and ModelListed, covering leading blanks, the model list's
 * length limit, signs, the 32-bit range, trailing text and empty or malformed fields.
 */
#include "update/version_file.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(VersionFile, ReadsAModelListAndAVersion) {
  // Each row gives a text, whether it parses and, if so, the list and version expected.
  const struct {
    const char* text;
    bool ok;
    const char16_t* models;
    uint32_t version;
  } cases[] = {
      {"1|2|3 28", true, u"1|2|3", 28},
      {"  4|5\r\n\t7\r\nanything after", true, u"4|5", 7},
      {"123456789 1", true, u"123456789", 1},  // nine characters fit
      {"1234567890 1", false, u"", 0},         // ten do not
      {"1 +12x", true, u"1", 12},
      {"1 -1", true, u"1", 4294967295u},
      {"1 4294967295", true, u"1", 4294967295u},
      {"1 4294967296", false, u"", 0},
      {"1 -2147483649", false, u"", 0},
      {"1 99999999999999999999999", false, u"", 0},
      {"1|2", false, u"", 0},
      {"1 x", false, u"", 0},
      {"1 -", false, u"", 0},
      {"", false, u"", 0},
      {" \r\n ", false, u"", 0},
  };
  for (const auto& c : cases) {
    CVersionInfo info;
    ASSERT_EQ(ParseVersionText(c.text, &info), c.ok) << c.text;
    // A refused text leaves nothing to compare.
    if (!c.ok) continue;
    EXPECT_EQ(info.model_list.View(), std::u16string_view(c.models)) << c.text;
    EXPECT_EQ(info.version, c.version) << c.text;
  }
}

TEST(VersionFile, MatchesModelsBetweenSeparators) {
  const struct {
    const char16_t* list;
    int32_t model;
    bool listed;
  } cases[] = {
      {u"1||3", 1, true}, {u"1||3", 3, true}, {u"1||3", 2, false}, {u"|4|", 4, true},
      {u"05", 5, true},   {u"", 0, false},    {u"x", 0, false},    {u"3a|1", 3, false},
      {u"12", 1, false},  {u"6|7", 7, true},
  };
  for (const auto& c : cases) {
    // The list is printed as UTF-8 with the model to tell failing rows apart.
    EXPECT_EQ(ModelListed(CWideString(c.list), c.model), c.listed)
        << std::string(WideToUtf8(std::u16string_view(c.list))) << " model " << c.model;
  }
}

}  // namespace
}  // namespace fw
