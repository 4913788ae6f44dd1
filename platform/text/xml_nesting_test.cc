#include "platform/xml_nesting.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(XmlNesting, CountsOnlyWhatTheParserNests) {
  const struct {
    const char* text;
    bool refused;
  } cases[] = {
      {"<a><b><c/></b></a>", false},
      {"<a><b><c><d></d></c></b></a>", true},
      {"<a><b/><b/><b/><b/><b></b></a>", false},
      {"<a></a><a></a><a></a><a></a>", false},
      // Markup inside comments, CDATA and declarations is not nested.
      {"<?xml version=\"1.0\"?><!-- <x><x><x><x> --><a/>", false},
      {"<a><![CDATA[<x><x><x><x>]]></a>", false},
      {"<!DOCTYPE r [<!ENTITY e \"x\">]><r><a><b/></a></r>", false},
      // "/>" ends an element only where it ends its start tag.
      {"<a x=\"/>\"><b x='/>'><c><d>", true},
      {"<a>/><b>/><c>/><d>", true},
      {"<a x=1/><a x=2/><a/><a/>", false},
      {"<a x=\">\"><b/></a>", false},
      // A ">" in a declaration's value does not end it.
      {"<?xml version=\">\"?><a><b><c><d>", true},
      // Past what the parser refuses (an attribute without a value), every
      // start tag counts as deeper.
      {"<a x=\"1\" y><b></b><b></b><b></b>", true},
      // The parser's white space includes the byte-order mark.
      {"<a \xEF\xBB\xBFx=\"1\" \xEF\xBB\xBF/><a/><a/><a/>", false},
      // A start tag written inside a value still counts.
      {"<a x=\"<b><b>\"><c>", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!CheckXmlNesting(c.text, 3).ok(), c.refused) << c.text;
  }
}

TEST(XmlNesting, RefusesPastTheLimitNamingTheLine) {
  EXPECT_TRUE(
      CheckXmlNesting(Repeat("<a>", kXmlNestingLimit) + Repeat("</a>", kXmlNestingLimit)).ok());
  const Status deep = CheckXmlNesting("<r>\n" + Repeat("<a>", 100000));
  EXPECT_EQ(deep.code(), StatusCode::kCorrupt);
  EXPECT_EQ(deep.message(), "elements nest more than 256 levels deep (line 2)");
  EXPECT_FALSE(CheckXmlNesting(Repeat("<a>", kXmlNestingLimit + 1)).ok());
  // The parser stops at the first NUL, and so does the scan.
  EXPECT_TRUE(CheckXmlNesting(std::string("<a/>\0", 5) + Repeat("<a>", 1000)).ok());
}

}  // namespace
}  // namespace platform
