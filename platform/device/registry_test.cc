/*
 * Tests RegistryData, which holds a registry parsed from REGEDIT4 text and writes it back out, and
 * Registry, which keeps that text in registry.reg under a device folder. The RegistryData tests
 * check that text round-trips byte for byte. They also check that keys and value names compare
 * without case while the case of first creation is kept, that keys have a depth limit, that values
 * text cannot hold fall back to hex, and that errors name the line they were found on. The
 * Registry tests run two instances on one TestDevice folder, so a change written by one must be
 * seen by the other. A file that does not parse fails every operation and is left as it was.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include "platform/test_device.h"
#include "platform/unicode.h"

namespace platform {
namespace {

// Text() must give back this exact text. So the writer has to use the same layout: a blank line
// after the header and between keys, and no line for a key that only exists as the parent of a
// written key.
TEST(RegistryData, ReadsAndWritesRegedit4Text) {
  const std::string text =
      "REGEDIT4\n"
      "\n"
      "[HKEY_CURRENT_USER\\ControlPanel\\Backlight]\n"
      "\"BacklightLuminanceLevel\"=dword:00000009\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Navigation]\n"
      "\"SDMountingFolder\"=\"Storage Card\"\n"
      "@=\"quote \\\" and \\\\ backslash\"\n"
      "\"Bin\"=hex:01,ff,00\n"
      "\"Multi\"=hex(7):41,00,00,00,00,00\n";
  RegistryData data;
  const Status parsed = data.Parse(text);
  ASSERT_TRUE(parsed.ok()) << parsed.ToString();
  // Parents exist implicitly, and are implied in the text too.
  EXPECT_TRUE(data.KeyExists(u"hkey_local_machine\\SOFTWARE"));
  std::u16string s;
  // The root, the key path and the value name are all given here in a different case from the
  // text, so all three lookups ignore case.
  ASSERT_TRUE(
      data.GetValue(u"HKEY_LOCAL_MACHINE\\software\\orvanta\\navigation", u"sdmountingfolder")
          ->AsString(&s));
  EXPECT_EQ(s, u"Storage Card");
  // The empty value name reaches the "@" value, and its escapes decode to one quote and one
  // backslash.
  ASSERT_TRUE(
      data.GetValue(u"HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Navigation", u"")->AsString(&s));
  EXPECT_EQ(s, u"quote \" and \\ backslash");
  uint32_t level = 0;
  ASSERT_TRUE(
      data.GetValue(u"HKEY_CURRENT_USER\\ControlPanel\\Backlight", u"BacklightLuminanceLevel")
          ->AsDword(&level));
  EXPECT_EQ(level, 9u);
  // The type given in hex(7) is kept as the number 7, so the bytes are written back with the type
  // they were read with.
  EXPECT_EQ(data.GetValue(u"HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Navigation", u"Multi")->type,
            7u);

  EXPECT_EQ(data.Text(), text);
}

// A deep key is held once and written once: text of a few kilobytes must not
// grow with the square of its depth.
TEST(RegistryData, ADeepKeyStaysOneLineAndATooDeepOneIsRefused) {
  std::string key = "HKEY_LOCAL_MACHINE";
  for (int i = 0; i < kMaxKeyDepth; ++i)
    key += "\\level" + std::to_string(i) + std::string(50, 'x');
  // Exactly kMaxKeyDepth levels under the root is the deepest key that is accepted.
  const std::string text = "REGEDIT4\n\n[" + key + "]\n";
  ASSERT_GT(text.size(), 30000u);
  RegistryData data;
  const Status parsed = data.Parse(text);
  ASSERT_TRUE(parsed.ok()) << parsed.ToString();
  EXPECT_EQ(data.Text(), text);
  // Cutting at "\\level1" leaves the root and level0, an implied parent that has no line of its
  // own.
  EXPECT_TRUE(data.KeyExists(Utf8ToUtf16(key.substr(0, key.find("\\level1")))));
  EXPECT_FALSE(data.CreateKey(Utf8ToUtf16(key + "\\one too many")));
  EXPECT_EQ(data.Parse("REGEDIT4\n[" + key + "\\x]\n").message(), "line 2: key too deep");

  // Whatever empties a parent leaves it with a line of its own.
  ASSERT_TRUE(data.Parse("REGEDIT4\n[HKEY_USERS\\a\\b]\n").ok());
  // A trailing backslash and a different case still name the key; once b is gone, a has no subkey
  // left to imply it and gets written as a key line.
  EXPECT_TRUE(data.DeleteKey(u"HKEY_USERS\\A\\B\\"));
  EXPECT_EQ(data.Text(), "REGEDIT4\n\n[HKEY_USERS\\a]\n");
  // A root key cannot be deleted.
  EXPECT_FALSE(data.DeleteKey(u"HKEY_USERS"));
}

TEST(RegistryData, KeepsTheCaseOfFirstCreationAndCompareKeysWithoutIt) {
  RegistryData data;
  // The trailing backslash is ignored.
  ASSERT_TRUE(data.CreateKey(u"HKEY_LOCAL_MACHINE\\SYSTEM\\Pravex\\"));
  // Creating a key that already exists succeeds and does not change the case it was stored with.
  ASSERT_TRUE(data.CreateKey(u"hkey_local_machine\\system\\pravex"));
  // Backslashes in a value name are part of the name, not path separators.
  ASSERT_TRUE(data.SetValue(u"HKEY_LOCAL_MACHINE\\System\\PRAVEX", u"\\Windows\\new_gwes.dll",
                            RegistryValue::String(u"\\Windows\\gwes.dll")));
  // SubKeys reports the case of the first creation, not the case of the later calls.
  EXPECT_EQ(data.SubKeys(u"HKEY_LOCAL_MACHINE\\system"), std::vector<std::u16string>{u"Pravex"});
  // A string value's data holds its terminator: (characters + 1) * 2 bytes.
  EXPECT_EQ(
      data.GetValue(u"HKEY_LOCAL_MACHINE\\SYSTEM\\Pravex", u"\\WINDOWS\\NEW_GWES.DLL")->data.size(),
      (17u + 1) * 2);
  // SetValue does not create a missing key.
  EXPECT_FALSE(data.SetValue(u"HKEY_LOCAL_MACHINE\\Missing", u"x", RegistryValue::Dword(1)));
  EXPECT_FALSE(data.CreateKey(u"HKEY_NOWHERE\\x"));
  // Deleting a key removes its whole subtree.
  EXPECT_TRUE(data.DeleteKey(u"HKEY_LOCAL_MACHINE\\system"));
  EXPECT_FALSE(data.KeyExists(u"HKEY_LOCAL_MACHINE\\SYSTEM\\Pravex"));
}

// A newline in a string, a lone high surrogate and a dword of only two bytes cannot be written as
// a quoted string or as dword:, so they must be written as typed hex and parse back equal.
TEST(RegistryData, ValuesThatTextCannotHoldRoundTripAsHex) {
  RegistryData data;
  ASSERT_TRUE(data.CreateKey(u"HKEY_USERS\\k"));
  RegistryValue odd = RegistryValue::String(u"two\nlines");
  RegistryValue lone = RegistryValue::String(std::u16string(1, char16_t{0xD800}));
  RegistryValue short_dword{kRegDword, {1, 2}};
  data.SetValue(u"HKEY_USERS\\k", u"odd", odd);
  data.SetValue(u"HKEY_USERS\\k", u"lone", lone);
  data.SetValue(u"HKEY_USERS\\k", u"short", short_dword);
  RegistryData again;
  const Status parsed = again.Parse(data.Text());
  ASSERT_TRUE(parsed.ok()) << parsed.ToString() << data.Text();
  EXPECT_EQ(*again.GetValue(u"HKEY_USERS\\k", u"odd"), odd);
  EXPECT_EQ(*again.GetValue(u"HKEY_USERS\\k", u"lone"), lone);
  EXPECT_EQ(*again.GetValue(u"HKEY_USERS\\k", u"short"), short_dword);
}

TEST(RegistryData, RejectsMalformedTextWithTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"REGEDIT5\n", "line 1: not a REGEDIT4 file"},
      {"REGEDIT4\n\"a\"=\"b\"\n", "line 2: value outside a key"},
      {"REGEDIT4\n[HKEY_X\\a]\n", "line 2: unknown root key"},
      {"REGEDIT4\n[HKEY_USERS\\a\n", "line 2: bad key line"},
      {"REGEDIT4\n[-HKEY_USERS\\a]\n", "line 2: bad key line"},
      {"REGEDIT4\n[HKEY_USERS\\a]\n\"x\"=dword:123456789\n", "line 3: bad dword"},
      {"REGEDIT4\n[HKEY_USERS\\a]\n\"x\"=\"unterminated\n", "line 3: bad string"},
      {"REGEDIT4\n[HKEY_USERS\\a]\n\"x\"=hex:1g\n", "line 3: bad hex bytes"},
      {"REGEDIT4\n[HKEY_USERS\\a]\n\"x\"=hex(zz):00\n", "line 3: bad value type"},
      {"REGEDIT4\n[HKEY_USERS\\a]\n\"x\"=-\n", "line 3: unknown value data"},
      {"REGEDIT4\n[HKEY_USERS\\a]\n\"x\\n\"=\"y\"\n", "line 3: bad value name"},
  };
  for (const auto& c : cases) {
    RegistryData data;
    const Status parsed = data.Parse(c.text);
    EXPECT_EQ(parsed.code(), StatusCode::kCorrupt) << c.text;
    EXPECT_EQ(parsed.message(), c.error) << c.text;
  }
  RegistryData data;
  // A hex list may go on after a trailing backslash, and the leading spaces of the next line are
  // skipped, so the value gets bytes 1 and 2.
  ASSERT_TRUE(data.Parse("REGEDIT4\n[HKEY_USERS\\a]\n\"x\"=hex:01,\\\n  02\n").ok());
  EXPECT_EQ(data.GetValue(u"HKEY_USERS\\a", u"x")->data, (std::vector<uint8_t>{1, 2}));
}

TEST(Registry, ChangesReachTheFileAndOtherInstancesSeeThem) {
  TestDevice td;
  // Both instances use the same folder and so the same registry.reg.
  Registry a(td.folder()), b(td.folder());
  EXPECT_FALSE(a.KeyExists(RegistryRoot::kLocalMachine, u"Software\\Orvanta"));
  ASSERT_TRUE(a.CreateKey(RegistryRoot::kLocalMachine, u"Software\\Orvanta\\Navigation").ok());
  ASSERT_TRUE(a.SetValue(RegistryRoot::kLocalMachine, u"Software\\Orvanta\\Navigation",
                         u"SDMountingFolder", RegistryValue::String(u"Storage Card"))
                  .ok());
  // The change is in the file as soon as SetValue returns.
  EXPECT_NE(td.Read("registry.reg").find("\"SDMountingFolder\"=\"Storage Card\""),
            std::string::npos);
  ASSERT_TRUE(
      b.GetValue(RegistryRoot::kLocalMachine, u"SOFTWARE\\orvanta\\NAVIGATION", u"sdmountingfolder")
          .ok());
  // This write comes from b, so the read through a below must pick up a file that a did not write.
  ASSERT_TRUE(b.SetValue(RegistryRoot::kLocalMachine, u"Software\\Orvanta\\Navigation", u"N",
                         RegistryValue::Dword(28))
                  .ok());
  const Result<RegistryValue> value =
      a.GetValue(RegistryRoot::kLocalMachine, u"Software\\Orvanta\\Navigation", u"N");
  ASSERT_TRUE(value.ok()) << value.status().ToString();
  uint32_t n = 0;
  EXPECT_TRUE(value->AsDword(&n));
  EXPECT_EQ(n, 28u);
  EXPECT_TRUE(
      a.DeleteValue(RegistryRoot::kLocalMachine, u"Software\\Orvanta\\Navigation", u"N").ok());
  // The value deleted through a is gone for b too.
  EXPECT_EQ(b.GetValue(RegistryRoot::kLocalMachine, u"Software\\Orvanta\\Navigation", u"N")
                .status()
                .code(),
            StatusCode::kNotFound);
  // SetValue on a missing key fails with kNotFound instead of creating the key.
  EXPECT_EQ(
      a.SetValue(RegistryRoot::kLocalMachine, u"Software\\None", u"N", RegistryValue::Dword(1))
          .code(),
      StatusCode::kNotFound);
}

TEST(Registry, AFileThatDoesNotReadFailsEveryOperationAndIsKept) {
  TestDevice td;
  // The third line is neither a key line nor a value line.
  td.Write("registry.reg", "REGEDIT4\n[HKEY_USERS\\a]\ngarbage\n");
  Registry r(td.folder());
  const Status created = r.CreateKey(RegistryRoot::kUsers, u"b");
  EXPECT_EQ(created.code(), StatusCode::kCorrupt);
  // The message names both the file and the line.
  EXPECT_NE(created.message().find("registry.reg: line 3: expected a key or a value"),
            std::string::npos)
      << created.ToString();
  EXPECT_EQ(r.Snapshot().status().code(), StatusCode::kCorrupt);
  // The failed CreateKey did not rewrite the file.
  EXPECT_EQ(td.Read("registry.reg"), "REGEDIT4\n[HKEY_USERS\\a]\ngarbage\n");
}

}  // namespace
}  // namespace platform
