/*
 * Checks ParseWholeNumber on a table of texts. It accepts only an optional minus and digits within
 * 32 bits, including both limits, and refuses values that would wrap.
 */
#include "pelquin/whole_number.h"

#include <gtest/gtest.h>

namespace pelquin {
namespace {

TEST(WholeNumber, AcceptsOnlyAnOptionalMinusAndDigitsThatFit32Bits) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},
      {"1036", true, 1036},
      {"-5", true, -5},
      {"000103", true, 103},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"4294967399", false, 0},  // 103 after a 32-bit wrap
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+5", false, 0},
      {" 103", false, 0},
      {"103 ", false, 0},
      {"1e3", false, 0},
      {"--1", false, 0},
      {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    // The value starts at 77, so the check proves that a refused text leaves the value untouched.
    int32_t value = 77;
    EXPECT_EQ(ParseWholeNumber(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 77) << c.text;
  }
}

}  // namespace
}  // namespace pelquin
