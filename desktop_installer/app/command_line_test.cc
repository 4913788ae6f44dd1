/*
 * Checks how arguments reach CDesktopInstaller::ReadSwitches after they are joined into one line
 * and cut into switches, and which arguments JoinArguments puts in quotes. The first test runs
 * each case through a fresh installer and compares its kind, mode, data path and patch flags. The
 * second compares rebuilt lines and reads one value back.
 */
#include "pelquin/command_line.h"

#include <gtest/gtest.h>

#include "pelquin/desktop_installer.h"

namespace pelquin {
namespace {

// Names match by case, so "pnd" leaves the Pocket PC kind and "/UNINSTALL" stays an install. Flags
// and the data path are read only in install mode, so the probe case keeps them empty even with
// /PATCHBIN and /DYNAMICPATH given.
TEST(CommandLine, ArgumentsGiveTheirKindModeFlagsAndDataPath) {
  using Args = std::vector<std::string>;
  struct Case {
    Args arguments;
    DeviceKind kind;
    Mode mode;
    const char* data_path;
    bool program, pois, maps;
  } cases[] = {
      {{}, DeviceKind::kPocketPc, Mode::kInstall, "", false, false, false},
      {{"/DEVICE", "PND"}, DeviceKind::kNavigationDevice, Mode::kInstall, "", false, false, false},
      {{"/DEVICE PND"}, DeviceKind::kNavigationDevice, Mode::kInstall, "", false, false, false},
      {{"/DEVICE", "pnd"}, DeviceKind::kPocketPc, Mode::kInstall, "", false, false, false},
      {{"/DEVICE", "PPC"}, DeviceKind::kPocketPc, Mode::kInstall, "", false, false, false},
      {{"/DEVICE"}, DeviceKind::kPocketPc, Mode::kInstall, "", false, false, false},
      // A name given twice reads as its smallest value: "ABC" before "PND".
      {{"/DEVICE", "PND", "/DEVICE", "ABC"},
       DeviceKind::kPocketPc,
       Mode::kInstall,
       "",
       false,
       false,
       false},
      {{"/uninstall"}, DeviceKind::kPocketPc, Mode::kUninstall, "", false, false, false},
      {{"/PNDCONNECTED", "/uninstall", "/DEVICE", "PND"},
       DeviceKind::kNavigationDevice,
       Mode::kUninstall,
       "",
       false,
       false,
       false},
      {{"/PNDCONNECTED", "/DEVICE", "PND", "/PATCHBIN", "/DYNAMICPATH", "\\x\\"},
       DeviceKind::kNavigationDevice,
       Mode::kProbe,
       "",
       false,
       false,
       false},
      {{"/UNINSTALL"}, DeviceKind::kPocketPc, Mode::kInstall, "", false, false, false},
      {{"/DYNAMICPATH", "\\srv\\data\\", "/PATCHBIN", "/PATCHPOI", "/PATCHMAP"},
       DeviceKind::kPocketPc,
       Mode::kInstall,
       "\\srv\\data\\",
       true,
       true,
       true},
      {{"/patchbin", "/PATCHMAP"}, DeviceKind::kPocketPc, Mode::kInstall, "", false, false, true},
      // Separate arguments: the shell took the quotes off, the line puts them back.
      {{"/DYNAMICPATH", "C:\\Orv Data\\", "/PATCHPOI"},
       DeviceKind::kPocketPc,
       Mode::kInstall,
       "C:\\Orv Data\\",
       false,
       true,
       false},
      // One argument as a Windows caller writes the line.
      {{"/DYNAMICPATH \"C:\\Orv Data\\\" /PATCHPOI"},
       DeviceKind::kPocketPc,
       Mode::kInstall,
       "C:\\Orv Data\\",
       false,
       true,
       false},
      {{"/DYNAMICPATH C:\\Orv Data\\ /PATCHPOI"},
       DeviceKind::kPocketPc,
       Mode::kInstall,
       "C:\\Orv",
       false,
       true,
       false},
      {{"  /DYNAMICPATH\t \\a\\  "},
       DeviceKind::kPocketPc,
       Mode::kInstall,
       "\\a\\",
       false,
       false,
       false},
      // Every slash starts a switch: a host path with slashes is no value.
      {{"/DYNAMICPATH", "/srv/data/"},
       DeviceKind::kPocketPc,
       Mode::kInstall,
       "",
       false,
       false,
       false},
      {{"/DYNAMICPATH",
        "\\donn\xC3\xA9"
        "es\\"},
       DeviceKind::kPocketPc,
       Mode::kInstall,
       "\\donn\xE9"
       "es\\",
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    // Each argument is put in brackets and printed with any failure, so the case and the blanks
    // inside each argument can be seen.
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    const CCommandLine line(c.arguments);
    fw::CRef<CDesktopInstaller> installer(new CDesktopInstaller());
    installer->ReadSwitches(line);
    EXPECT_EQ(installer->Kind(), c.kind) << shown;
    EXPECT_EQ(installer->Settings().mode, c.mode) << shown;
    // The UTF-8 "é" in the last case comes out as the single byte E9 of the narrow line.
    EXPECT_EQ(installer->Settings().data_path, fw::CNarrowString(c.data_path)) << shown;
    EXPECT_EQ(installer->Settings().patch_program, c.program) << shown;
    EXPECT_EQ(installer->Settings().patch_pois, c.pois) << shown;
    EXPECT_EQ(installer->Settings().patch_maps, c.maps) << shown;
  }
}

// A value given as its own argument regains quotes only when it holds a blank; an argument that
// already holds a quote, or starts with a slash, is left as written.
TEST(CommandLine, ValuesWithBlanksAreQuotedWhenTheLineIsRebuilt) {
  struct Case {
    std::vector<std::string> arguments;
    const char* line;
  } cases[] = {
      {{"/DEVICE", "PND"}, "/DEVICE PND"},
      {{"/DYNAMICPATH", "C:\\a b\\"}, "/DYNAMICPATH \"C:\\a b\\\""},
      {{"/DYNAMICPATH C:\\a b\\"},
       "/DYNAMICPATH C:\\a b\\"},  // a switch with its value: as written
      {{"/DYNAMICPATH", "\"C:\\a b\\\""}, "/DYNAMICPATH \"C:\\a b\\\""},  // quoted already
      {{"/IHMLanguage", "1036"}, "/IHMLanguage 1036"},
      {{}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CCommandLine::JoinArguments(c.arguments), fw::CNarrowString(c.line)) << c.line;
  // The rebuilt line still cuts into the switch IHMLanguage with the value 1036.
  EXPECT_EQ(CCommandLine({"/IHMLanguage", "1036"}).Value("IHMLanguage"), fw::CNarrowString("1036"));
}

}  // namespace
}  // namespace pelquin
