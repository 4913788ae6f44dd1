#include "poi/tables/poi_value.h"

#include <gtest/gtest.h>

namespace poi {
namespace {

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

TEST(PoiValue, NullValuesSerializeAsTheirMarkers) {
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
  for (const auto& c : cases) {
    fw::CRef<PoiValue> v = NewPoiValue(c.code);
    ASSERT_TRUE(v) << c.code;
    EXPECT_TRUE(v->IsNull()) << c.code;
    const std::vector<uint8_t> bytes = v->SerializeToBytes();
    EXPECT_EQ(Hex(bytes), c.bytes) << c.code;
    fw::CRef<PoiValue> back = ParsePoiValue(c.code, bytes.data(), bytes.size());
    ASSERT_TRUE(back) << c.code;
    EXPECT_TRUE(back->IsNull()) << c.code;
  }
  EXPECT_FALSE(NewPoiValue(6));
}

TEST(PoiValue, ValuesRoundTripAndShortInputIsRefused) {
  const std::vector<fw::CRef<PoiValue>> values = {
      new IntegerValue(kValueSByte, -5),          new IntegerValue(kValueInt16, -300),
      new IntegerValue(kValueInt32MinusOne, 7),   new PairValue(kValuePair, 1, -2),
      new PairValue(kValueOptionalPair, 16, 17),  new FloatValue(1.5f),
      new TextValue(kValueShortText, "abc"),      new TextValue(kValueByteBlock, std::string("\0\1", 2)),
      new TextValue(kValueUtf8Text, "Caf\xC3\xA9"),
  };
  for (const fw::CRef<PoiValue>& v : values) {
    const std::vector<uint8_t> bytes = v->SerializeToBytes();
    fw::CRef<PoiValue> back = ParsePoiValue(v->TypeCode(), bytes.data(), bytes.size());
    ASSERT_TRUE(back) << v->TypeCode();
    EXPECT_EQ(back->SerializeToBytes(), bytes) << v->TypeCode();
    EXPECT_FALSE(back->IsNull());
    EXPECT_FALSE(ParsePoiValue(v->TypeCode(), bytes.data(), bytes.size() - 1)) << v->TypeCode();
  }
  EXPECT_EQ(Hex(PairValue(kValueOptionalPair, 16, 17).SerializeToBytes()), "00 00 00 00 10 00 00 00 11 00 00 00");
  // A length that claims more than there is.
  const uint8_t claim[] = {10, 0, 0, 0, 'a'};
  EXPECT_FALSE(ParsePoiValue(kValueUtf8Text, claim, sizeof claim));
}

TEST(PoiValue, Utf8TextReplacesLoneSurrogatesAndMalformedBytes) {
  const char16_t wide[] = {u'A', 0xD800, u'B', 0xD83D, 0xDE00, 0};
  fw::CRef<TextValue> v = TextValue::FromWide(fw::CWideString(wide));
  EXPECT_EQ(v->bytes(), "A\xEF\xBF\xBD" "B\xF0\x9F\x98\x80");
  const char16_t expected[] = {u'A', 0xFFFD, u'B', 0xD83D, 0xDE00, 0};
  EXPECT_TRUE(v->AsWide() == fw::CWideString(expected));
  TextValue bad(kValueUtf8Text, "x\xC3");
  const char16_t replaced[] = {u'x', 0xFFFD, 0};
  EXPECT_TRUE(bad.AsWide() == fw::CWideString(replaced));
  EXPECT_EQ(TextValue::Narrow(fw::CWideString(u"\u00e9\u20ac"))->bytes(), "\xE9\x80");
}

}  // namespace
}  // namespace poi
