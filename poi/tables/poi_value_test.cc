/*
 * Checks the value kinds byte for byte: the null each type code starts with and its serialized
 * marker, exact round trips with truncated input refused, and how wide strings convert to UTF-8
 * and narrow text.
 */
#include "poi/tables/poi_value.h"

#include <gtest/gtest.h>

namespace poi {
namespace {

// Formats bytes as upper-case hex pairs separated by single spaces; b holds two digits, a space
// and the terminator.
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char b[4];
  for (uint8_t v : bytes) {
    snprintf(b, sizeof b, "%02X ", v);
    out += b;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(CPoiValue, NullValuesSerializeAsTheirMarkers) {
  const struct {
    uint32_t code;
    const char* bytes;
  } cases[] = {
      {0, "FF"},
      {1, "7F"},
      {2, "FF 7F"},
      {3, "FF FF FF 7F"},
      {4, "FF FF FF FF FF FF FF 7F"},
      {5, "FF FF 7F 7F"},
      {8, "FF"},
      {9, "FF FF FF FF"},
      {13, "FF FF FF FF"},
      {16, "FF FF FF FF"},
      {17, "FF FF FF 7F"},
      {20, "FF FF 00 00"},
      {21, "FF FF FF FF FF FF FF FF"},
      {22, "FF FF FF FF"},
  };
  // Each fresh value must be null, serialize to its marker and parse back as null; code 6 has no
  // kind.
  for (const auto& c : cases) {
    fw::CRef<CPoiValue> v = NewPoiValue(c.code);
    ASSERT_TRUE(v) << c.code;
    EXPECT_TRUE(v->IsNull()) << c.code;
    const std::vector<uint8_t> bytes = v->SerializeToBytes();
    EXPECT_EQ(Hex(bytes), c.bytes) << c.code;
    fw::CRef<CPoiValue> back = ParsePoiValue(c.code, bytes.data(), bytes.size());
    ASSERT_TRUE(back) << c.code;
    EXPECT_TRUE(back->IsNull()) << c.code;
  }
  EXPECT_FALSE(NewPoiValue(6));
}

TEST(CPoiValue, ValuesRoundTripAndShortInputIsRefused) {
  // Non-null values; for each, dropping the last byte must make the parse fail, since every byte
  // of these encodings is needed.
  const std::vector<fw::CRef<CPoiValue>> values = {
      new CIntegerValue(kValueSByte, -5),
      new CIntegerValue(kValueInt16, -300),
      new CIntegerValue(kValueInt32MinusOne, 7),
      new CPairValue(kValuePair, 1, -2),
      new CPairValue(kValueOptionalPair, 16, 17),
      new CFloatValue(1.5f),
      new CTextValue(kValueShortText, "abc"),
      new CTextValue(kValueByteBlock, std::string("\0\1", 2)),
      new CTextValue(kValueUtf8Text, "Caf\xC3\xA9"),
  };
  for (const fw::CRef<CPoiValue>& v : values) {
    const std::vector<uint8_t> bytes = v->SerializeToBytes();
    fw::CRef<CPoiValue> back = ParsePoiValue(v->TypeCode(), bytes.data(), bytes.size());
    ASSERT_TRUE(back) << v->TypeCode();
    EXPECT_EQ(back->SerializeToBytes(), bytes) << v->TypeCode();
    EXPECT_FALSE(back->IsNull());
    EXPECT_FALSE(ParsePoiValue(v->TypeCode(), bytes.data(), bytes.size() - 1)) << v->TypeCode();
  }
  // A present optional pair is a zero marker and then both fields, low byte first.
  EXPECT_EQ(Hex(CPairValue(kValueOptionalPair, 16, 17).SerializeToBytes()),
            "00 00 00 00 10 00 00 00 11 00 00 00");
  // A length that claims more than there is.
  const uint8_t claim[] = {10, 0, 0, 0, 'a'};
  EXPECT_FALSE(ParsePoiValue(kValueUtf8Text, claim, sizeof claim));
}

TEST(CPoiValue, Utf8TextReplacesLoneSurrogatesAndMalformedBytes) {
  // 0xD800 is a lone high surrogate; 0xD83D 0xDE00 is a valid pair.
  const char16_t wide[] = {u'A', 0xD800, u'B', 0xD83D, 0xDE00, 0};
  fw::CRef<CTextValue> v = CTextValue::FromWide(fw::CWideString(wide));
  // The lone surrogate becomes U+FFFD (EF BF BD) and the pair becomes one four-byte sequence.
  EXPECT_EQ(v->bytes(),
            "A\xEF\xBF\xBD"
            "B\xF0\x9F\x98\x80");
  const char16_t expected[] = {u'A', 0xFFFD, u'B', 0xD83D, 0xDE00, 0};
  EXPECT_TRUE(v->AsWide() == fw::CWideString(expected));
  // A lead byte with no continuation decodes to U+FFFD.
  CTextValue bad(kValueUtf8Text, "x\xC3");
  const char16_t replaced[] = {u'x', 0xFFFD, 0};
  EXPECT_TRUE(bad.AsWide() == fw::CWideString(replaced));
  EXPECT_EQ(CTextValue::Narrow(fw::CWideString(u"\u00e9\u20ac"))->bytes(), "\xE9\x80");
}

}  // namespace
}  // namespace poi
