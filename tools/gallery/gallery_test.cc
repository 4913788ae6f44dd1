// The gallery, driven by its script on a headless display: every screenshot
// must equal its reference in reference/. A mismatch writes NAME.actual.png
// and NAME.diff.png (differing pixels in red over a dimmed reference) beside
// the reference; KLB_UPDATE_REFERENCES=1 writes the references instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gallery_screen.h"
#include "graphics/reference_picture.h"
#include "platform/headless_display.h"
#include "platform/window.h"

namespace fw {
namespace {

namespace fs = std::filesystem;

const fs::path kReferences = fs::path(KLB_GALLERY_DIR) / "reference";
const std::string kSkin = std::string(KLB_ASSETS_DIR) + "/skins/480x272/klb_PND.skn";

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(Gallery, EveryWidgetDrawsAsItsReferenceInEachState) {
  const std::string script_text = ReadFile(fs::path(KLB_GALLERY_DIR) / "scripts" / "states.txt");
  auto script = platform::ParseInputScript(script_text);
  ASSERT_TRUE(script.ok()) << script.status().ToString();
  std::vector<std::string> names;
  for (const auto& c : *script) {
    if (c.kind == platform::ScriptCommand::kShot) names.push_back(c.name);
  }
  ASSERT_FALSE(names.empty());

  const fs::path shots = fs::temp_directory_path() / ("gallery-shots-" + std::to_string(getpid()));
  fs::create_directories(shots);
  auto display =
      std::make_unique<platform::HeadlessDisplay>(480, 272, std::move(*script), shots.string());
  platform::HeadlessDisplay* headless = display.get();
  platform::InstallDisplay(std::move(display));
  ASSERT_EQ(gallery::RunGallery(kSkin), 0);
  EXPECT_TRUE(headless->problems().empty()) << headless->problems().front();
  EXPECT_EQ(headless->shots(), static_cast<int32_t>(names.size()));
  for (const std::string& name : names) {
    EXPECT_EQ(CompareWithReference((shots / (name + ".png")).string(), kReferences.string(), name),
              "");
  }
  fs::remove_all(shots);
}

}  // namespace
}  // namespace fw
