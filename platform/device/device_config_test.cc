/*
 * Tests IniFile parsing, its line-numbered error messages and its in-place editing, then
 * ParseDeviceConfig's typed values, defaults, lookups and rejection of malformed values. Every
 * input is literal text, so expected strings and messages are compared exactly.
 */
#include "platform/device_config.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(IniFile, ReadsCommentsQuotesAndNamesWithoutRegardToCase) {
  IniFile ini;
  // Expects a ';' after whitespace to start a trailing comment and trailing blanks to be trimmed,
  // while a ';' inside quotes or right after text stays in the value; CRLF endings and '#' comment
  // lines must also be read.
  const Status parsed = ini.Parse(
      "; head\n[System]\r\noem = Orvanta Unit K3   ; the OEM text\n"
      "# other\n[cards]\nStorage Card = \"a ; b\"\nurl = x;y\n");
  ASSERT_TRUE(parsed.ok()) << parsed.ToString();
  ASSERT_NE(ini.Get("system", "OEM"), nullptr);
  EXPECT_EQ(*ini.Get("system", "OEM"), "Orvanta Unit K3");
  EXPECT_EQ(*ini.Get("CARDS", "storage card"), "a ; b");
  EXPECT_EQ(*ini.Get("cards", "url"), "x;y");
  // A missing key gives null rather than an empty value.
  EXPECT_EQ(ini.Get("cards", "none"), nullptr);
}

TEST(IniFile, RejectsMalformedLinesWithTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"[ok]\njunk\n", "line 2: expected key = value"},
      {"[open\n", "line 1: bad section header"},
      {"[]\n", "line 1: bad section header"},
      {" = value\n", "line 1: expected key = value"},
  };
  for (const auto& c : cases) {
    IniFile ini;
    const Status parsed = ini.Parse(c.text);
    EXPECT_EQ(parsed.code(), StatusCode::kCorrupt) << c.text;
    EXPECT_EQ(parsed.message(), c.error) << c.text;
  }
  IniFile ini;
  // The explicit length of 8 keeps the embedded NUL inside the input instead of letting the
  // literal end there.
  EXPECT_EQ(ini.Parse(std::string_view("a = b\0c\n", 8)).message(), "line 1: NUL byte");
}

TEST(IniFile, EditsKeepOtherLinesInPlace) {
  IniFile ini;
  ASSERT_TRUE(
      ini.Parse("[system]\n; keep me\noem = A\n\n[cards]\nOld = x\n\n[display]\nwidth = 1\n").ok());
  // Section and key match without regard to case; a replaced value keeps its line, a new key goes
  // after the section's last entry and ahead of its blank line, and a new section is appended
  // after a blank line.
  ini.Set("SYSTEM", "oem", "B");
  ini.Set("cards", "New Card", "cards/New Card");
  EXPECT_TRUE(ini.Remove("cards", "old"));
  // A second Remove of the same key finds nothing and returns false.
  EXPECT_FALSE(ini.Remove("cards", "old"));
  ini.Set("volume", "New Card", "refuse");
  EXPECT_EQ(ini.Text(),
            "[system]\n; keep me\noem = B\n\n[cards]\nNew Card = cards/New Card\n\n"
            "[display]\nwidth = 1\n\n[volume]\nNew Card = refuse\n");
}

TEST(DeviceConfig, ReadsTypedValuesAndDefaults) {
  const Result<DeviceConfig> parsed = ParseDeviceConfig(
      "[system]\nversion = 4.2\nlcid = 0x040C\nmemory = 512K\n"
      "[display]\nwidth = 320\nheight = 240\n"
      "[cards]\nSD = /mnt/sd\nStorage Card = cards/Storage Card\n"
      "[programs]\nvolctl.exe = @volctl\n"
      "[volume]\nSD = refuse\nStorage Card = 0x70220, 0x1\n"
      "[externapi]\nreceiver = 1\n",
      "/dev1");
  ASSERT_TRUE(parsed.ok()) << parsed.status().ToString();
  const DeviceConfig& config = *parsed;
  // Keys left out keep DeviceConfig's defaults, here an empty oem, the WinCE platform and the
  // Program Files folder.
  EXPECT_EQ(config.oem, u"");
  EXPECT_EQ(config.platform, u"WinCE");
  EXPECT_EQ(config.version_major, 4u);
  EXPECT_EQ(config.version_minor, 2u);
  EXPECT_EQ(config.lcid, 0x040Cu);
  EXPECT_EQ(config.memory, 512u * 1024);
  EXPECT_EQ(config.width, 320);
  EXPECT_EQ(config.FindCard(u"sd")->host_folder, "/mnt/sd");
  // A relative card folder is joined under the device folder given as the second argument.
  EXPECT_EQ(config.FindCard(u"STORAGE CARD")->host_folder, "/dev1/cards/Storage Card");
  EXPECT_EQ(config.FindProgram(u"VOLCTL.EXE")->command, "@volctl");
  EXPECT_FALSE(config.VolumeAccepts(u"SD", 0x70220));
  EXPECT_TRUE(config.VolumeAccepts(u"Storage Card", 0x70220));
  EXPECT_FALSE(config.VolumeAccepts(u"Storage Card", 0x70221));
  // A card with no volume entry accepts any code.
  EXPECT_TRUE(config.VolumeAccepts(u"Other", 0x70221));
  EXPECT_EQ(config.receiver, 1u);
  EXPECT_EQ(config.program_files, u"\\Program Files");
}

TEST(DeviceConfig, RejectsValuesOfTheWrongForm) {
  for (const char* text :
       {"[system]\nversion = five\n", "[system]\nmemory = 12X\n",
        "[system]\nmemory = 99999999999999999999G\n", "[display]\nwidth = 0\n",
        "[system]\nlcid = 0x10000\n", "[volume]\nSD = maybe\n", "[cards]\nSD =\n"}) {
    const Result<DeviceConfig> parsed = ParseDeviceConfig(text, "/d");
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.status().code(), StatusCode::kCorrupt) << text;
    // rfind from position 0 only matches at the start, so this checks that the message begins with
    // its line number.
    EXPECT_EQ(parsed.status().message().rfind("line ", 0), 0u) << parsed.status().ToString();
  }
  uint64_t bytes = 0;
  EXPECT_TRUE(ParseByteSize("64M", &bytes));
  EXPECT_EQ(bytes, 64u << 20);
  // A bare suffix leaves no digits and fails.
  EXPECT_FALSE(ParseByteSize("M", &bytes));
}

}  // namespace
}  // namespace platform
