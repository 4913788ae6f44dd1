#include "app/install_application.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(InstallApplication, TheSwitchesChooseTheMode) {
  const struct {
    const char* line;
    InstallMode mode;
  } cases[] = {
      {"", kModeWizard},
      {"/INSTALL", kModeInstall},
      {"/PATCH", kModePatch},
      {"/PATCH /INSTALL", kModeInstall},  // both: the installation
      {"/install", kModeWizard},          // names are case-sensitive
      {"  /PATCH  extra words  ", kModePatch},
      {"\"/INSTALL\"", kModeWizard},  // a quoted token is not cut at its slash
      {"/version", kModeWizard},
  };
  for (const auto& c : cases) EXPECT_EQ(ModeFromSwitches(c.line), c.mode) << c.line;
}

}  // namespace
}  // namespace fw
