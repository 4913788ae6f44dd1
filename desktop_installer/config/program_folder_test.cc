/*
 * Checks ProgramFolderOf against a table of program paths and PELQUIN_HOME values. Each case is
 * refused, or yields the expected narrow folder with one trailing backslash.
 */
#include "pelquin/program_folder.h"

#include <gtest/gtest.h>

namespace pelquin {
namespace {

TEST(ProgramFolder, IsTheProgramsFolderUnlessPelquinHomeNamesAnother) {
  struct Case {
    const char* program;
    const char* home;
    const char* folder;  // null: refused
  } cases[] = {
      {"/opt/pelquin/bin/pelquin", nullptr, "/opt/pelquin/bin\\"},
      {"/opt/pelquin/bin/pelquin", "", "/opt/pelquin/bin\\"},
      {"/opt/pelquin/bin/pelquin", "/srv/home", "/srv/home\\"},
      {"/opt/pelquin/bin/pelquin", "/srv/home\\", "/srv/home\\"},
      {"/pelquin", nullptr, "/\\"},
      {"/opt/caf\xC3\xA9/pelquin", nullptr, "/opt/caf\xE9\\"},  // UTF-8 on the host, 1252 inside
      {"pelquin", nullptr, nullptr},
      {"/opt/\xE4\xB8\xAD/pelquin", nullptr, nullptr},  // no code page 1252 form
  };
  // ASSERT_EQ stops the test at the first case whose success or refusal differs from the expected
  // one, so only matching results are compared.
  for (const Case& c : cases) {
    platform::Result<fw::CNarrowString> folder = ProgramFolderOf(c.program, c.home);
    ASSERT_EQ(folder.ok(), c.folder != nullptr) << c.program;
    if (folder.ok()) {
      EXPECT_EQ(*folder, fw::CNarrowString(c.folder)) << c.program;
    }
  }
}

}  // namespace
}  // namespace pelquin
