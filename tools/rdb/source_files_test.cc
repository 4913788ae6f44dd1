#include "source_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace rdb {
namespace {

using formats::KeyValues;

TEST(SkinFile, SplitsLinesKeysAndValuesAsTheInstallerDoes) {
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
  for (const Case& c : cases) EXPECT_EQ(ParseSkin(c.text), c.pairs) << c.text;
}

class LanguageFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    std::ofstream(path_, std::ios::binary) << text;
    return path_;
  }
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_ = ::testing::TempDir() + "klb_test_language.xml";
};

TEST_F(LanguageFile, ReadsEncodingAndTextsInFileOrder) {
  std::string path = Write(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><header/>"
      "<language name=\"english\"><t k=\"KLB_TEXT_2\">Next &amp; more</t><t k=\"KLB_TEXT_1\">\xc3\xa9t\xc3\xa9</t>"
      "<t k=\"KLB_TEXT_2\">ignored repeat</t></language></root>");
  KeyValues pairs;
  std::string why;
  ASSERT_TRUE(ReadLanguageXml(path, &pairs, &why)) << why;
  KeyValues expected = {{"encoding", "UTF-8"}, {"KLB_TEXT_2", "Next & more"}, {"KLB_TEXT_1", "\xc3\xa9t\xc3\xa9"}};
  EXPECT_EQ(pairs, expected);
}

TEST_F(LanguageFile, RefusesFilesOfAnotherShape) {
  const char* cases[] = {
      "<root><h/><language name=\"en\"/></root>",                                        // no declaration
      "<?xml version=\"1.0\"?><root><h/><language name=\"en\"/></root>",                 // no encoding
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><language name=\"en\"/></root>",  // language first
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><h/><lang name=\"en\"/></root>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><h/><language name=\"\"/></root>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><h/><language name=\"en\"><t>no key</t></language></root>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><h/><language name=\"en\"><t k=\"K\"/></language></root>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><h/><language name=\"en\"><t k=\"K\">x</language>",
  };
  for (const char* text : cases) {
    KeyValues pairs;
    std::string why;
    EXPECT_FALSE(ReadLanguageXml(Write(text), &pairs, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
  KeyValues pairs;
  std::string why;
  EXPECT_FALSE(ReadLanguageXml(path_ + ".missing", &pairs, &why));
}

}  // namespace
}  // namespace rdb
