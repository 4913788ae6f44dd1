/*
 * Tests CTextTokenizer against memory and file sources. It checks the quote rules, the empty token
 * produced when the text ends with a delimiter, behaviour at end of input, and tokens and quoted
 * runs that cross chunk reads.
 */
#include "storage/text_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/test_device.h"

namespace fw {
namespace {

// Collects tokens until AtEnd. The guard caps the loop at 100000 tokens.
std::vector<std::string> Tokens(const std::string& text, const char* delimiters) {
  CTextTokenizer t(MakeRef<CMemorySource>(text.data(), static_cast<int32_t>(text.size())),
                   CNarrowString(delimiters));
  std::vector<std::string> out;
  for (int guard = 0; guard < 100000 && !t.AtEnd(); ++guard) {
    out.emplace_back(t.NextToken().View());
  }
  return out;
}

TEST(TextTokenizer, FollowsTheQuoteRules) {
  const struct {
    std::string text;
    const char* delimiters;
    std::vector<std::string> tokens;
  } cases[] = {
      {"a \"b c\" d", " ", {"a", "b c", "d"}},
      // Only the first character after the previous delimiter may open a quote.
      {"a  \"b c\"", " ", {"a", "\"b", "c\""}},
      {"\"open to the end", " ", {"open to the end"}},
      {"k1=v1\r\nk2 = v2\r\n", " =\r\n", {"k1", "v1", "k2", "v2", ""}},
      {"  lead", " ", {"lead"}},
      {"x\"y z", " ", {"x\"y", "z"}},
      {"", " ", {""}},
  };
  // The trailing "" in the key/value case comes from the call after "v2". That call skips '\n',
  // reaches the end and returns an empty token.
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text, c.delimiters), c.tokens) << c.text;
}

// Once the end is reached, every further NextToken returns at once with an empty token.
TEST(TextTokenizer, AnEmptySourceGivesEmptyTokensForever) {
  CTextTokenizer t(MakeRef<CMemorySource>(CNarrowString()), CNarrowString(" "));
  EXPECT_TRUE(t.NextToken().IsEmpty());
  EXPECT_TRUE(t.AtEnd());
  EXPECT_TRUE(t.NextToken().IsEmpty());
}

// The 1020 leading blanks, the 3000-character token and the 1500-character quoted run make tokens
// span several refills. Because the text ends straight after "z", no empty token follows it.
TEST(TextTokenizer, TokensRunAcrossChunkBoundaries) {
  const std::string long_token(3000, 'x');
  std::string text =
      std::string(1020, ' ') + long_token + " \"" + std::string(1500, 'q') + " q\" z";
  const auto tokens = Tokens(text, " ");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0], long_token);
  EXPECT_EQ(tokens[1], std::string(1500, 'q') + " q");
  EXPECT_EQ(tokens[2], "z");
}

TEST(TextTokenizer, ReadsFilesThroughAFileSource) {
  platform::TestDevice td;
  platform::ScopedFileSystem scope(td.device());
  td.Write("root/skin.txt", "KLB_A 12\nKLB_B \"two words\"\n");
  auto source = MakeRef<CFileSource>(CNarrowString("\\SKIN.TXT"));
  ASSERT_TRUE(source->IsOpen());
  CTextTokenizer t(source, CNarrowString(" \n"));
  std::vector<std::string> tokens;
  while (!t.AtEnd()) tokens.emplace_back(t.NextToken().View());
  // The final "" comes from the trailing newline, as with memory sources.
  EXPECT_EQ(tokens, (std::vector<std::string>{"KLB_A", "12", "KLB_B", "two words", ""}));

  auto missing = MakeRef<CFileSource>(CNarrowString("\\none.txt"));
  EXPECT_FALSE(missing->IsOpen());
  // A source that failed to open behaves like an empty one.
  CTextTokenizer empty(missing, CNarrowString(" "));
  EXPECT_TRUE(empty.NextToken().IsEmpty());
  EXPECT_TRUE(empty.AtEnd());
}

}  // namespace
}  // namespace fw
