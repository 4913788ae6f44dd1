/*
 * Checks LanguageTable and SkinTable against the installer's own behaviour. Skin cases list the
 * exact pairs expected. Each language document is loaded both by CXmlLanguage and by
 * LanguageTable, and the two must agree on which keys exist, each key's text, the passed-over
 * count and which documents are refused.
 */
#include "source_files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "localisation/text_conversion.h"
#include "localisation/xml_language.h"

namespace rdb {
namespace {

using formats::KeyValues;

TEST(SkinTable, SplitsLinesKeysAndValuesAsTheInstallerDoes) {
  struct Case {
    const char* text;
    KeyValues pairs;
  } cases[] = {
      {"BLACK=(0, 0, 0)\n", {{"BLACK", "(0, 0, 0)"}}},
      {"# BLACK=(255,255,255)\n #x=1\n", {{"#x", "1"}}},  // # only as the very first character
      {" KEY \t= value \r\n\n\nNEXT=2", {{"KEY", "value"}, {"NEXT", "2"}}},
      {"A=b=c\nB=\"x=y\"\nC=  \"q\"", {{"A", "b"}, {"B", "x=y"}, {"C", "\"q\""}}},
      // A leading = is skipped like any delimiter; the first of repeated keys wins.
      {"=only value\nD=\nD=second", {{"only value", ""}, {"D", ""}}},
      // A quoted line ends at its closing quote; the rest starts the next line.
      {"\"QUOTED\nLINE\"=v\n", {{"QUOTED\nLINE", ""}, {"v", ""}}},
      {"", {}},
  };
  // Each result is compared as an exact ordered list, so order, trimming and dropped repeats all
  // count.
  for (const Case& c : cases) EXPECT_EQ(SkinTable(c.text), c.pairs) << c.text;
}

// The table rdb packs must serve exactly what the loader of loose files
// serves: the same keys, the same texts, the same refusals.
TEST(LanguageTable, HoldsWhatTheLanguageLoaderServes) {
  // Every case is wrapped in the same declaration and header element, so the body alone decides
  // the keys.
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><header/><language name=\"english\">";
  struct Case {
    const char* body;
    size_t skipped;
  } cases[] = {
      {"<t k=\"KLB_TEXT_2\">Next &amp; more</t><t k=\"KLB_TEXT_1\">\xc3\xa9t\xc3\xa9</t><t "
       "k=\"KLB_TEXT_2\">repeat</t>",
       0},
      {"<t>no key</t><t k=\"K\"/><t k=\"L\">kept</t>", 2},  // passed over, not refused
      {"<t k=\"encoding\">not the declaration's</t>", 0},
      {"<t k=\"A\">caf\xC3</t><t k=\"B\">\xED\xA0\x80!</t>", 0},  // ill-formed UTF-8
      {"<t k=\"M\">one\r\ntwo\rthree</t>", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    const std::string document = head + c.body + "</language></root>";
    fw::CRef<fw::CXmlLanguage> loader = fw::MakeRef<fw::CXmlLanguage>(fw::CNarrowString("unused"));
    // The loader must accept each document; otherwise the comparison below would prove nothing.
    ASSERT_TRUE(loader->LoadDocument(document)) << c.body;
    KeyValues pairs;
    std::vector<int> skipped;
    const platform::Status status = LanguageTable(document, &pairs, &skipped);
    ASSERT_TRUE(status.ok()) << c.body << ": " << status.ToString();
    EXPECT_EQ(skipped.size(), c.skipped) << c.body;

    // Keys are compared as sets, since the loader's order and the table's order need not match.
    // insert().second in the table loop catches a key that pairs repeats.
    std::set<std::string> loader_keys, table_keys;
    for (size_t i = 0; i < loader->TextCount(); ++i)
      loader_keys.insert(std::string(loader->KeyAt(i).View()));
    for (const auto& [key, text] : pairs) {
      EXPECT_TRUE(table_keys.insert(key).second) << "repeated key " << key;
      bool missing = true;
      // Each table value is passed through Utf8ToInstallerText before comparing, which covers the
      // ill-formed UTF-8 and line-ending cases.
      EXPECT_EQ(loader->RawLookup(fw::CNarrowString(key.c_str()), &missing),
                fw::Utf8ToInstallerText(text))
          << c.body << ": " << key;
    }
    EXPECT_EQ(table_keys, loader_keys) << c.body;
    // Even when the body has its own "encoding" key, the first pair holds the declaration's
    // encoding.
    EXPECT_EQ(pairs.front(), (std::pair<std::string, std::string>("encoding", "UTF-8")));
  }
}

TEST(LanguageTable, RefusesWhatTheLanguageLoaderRefusesWithTheReason) {
  // Each document must be refused both by the loader and by LanguageTable, and LanguageTable must
  // give a non-empty reason.
  const char* cases[] = {
      "<root><h/><language name=\"en\"/></root>",                         // no declaration
      "<?xml version=\"1.0\"?><root><h/><language name=\"en\"/></root>",  // no encoding
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><root><h/><language name=\"en\"/></root>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><language name=\"en\"/></root>",  // language
                                                                                         // first
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><h/><lang name=\"en\"/></root>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><h/><language name=\"\"/></root>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><h/><language name=\"en\"><t "
      "k=\"K\">x</language>",
      "",
  };
  for (const char* text : cases) {
    fw::CRef<fw::CXmlLanguage> loader = fw::MakeRef<fw::CXmlLanguage>(fw::CNarrowString("unused"));
    EXPECT_FALSE(loader->LoadDocument(text)) << text;
    KeyValues pairs;
    std::vector<int> skipped;
    const platform::Status status = LanguageTable(text, &pairs, &skipped);
    EXPECT_FALSE(status.ok()) << text;
    EXPECT_FALSE(status.message().empty()) << text;
  }
}

}  // namespace
}  // namespace rdb
