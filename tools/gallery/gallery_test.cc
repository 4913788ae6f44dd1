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
#include "graphics/png_file.h"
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

// Writes pixels (rows of `width`) as a PNG through a canvas.
void WritePicture(const std::vector<uint16_t>& pixels, int32_t width, int32_t height,
                  const fs::path& path) {
  CRef<CCanvas> canvas = CCanvas::Create(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) canvas->SetPixel(x, y, pixels[y * width + x]);
  }
  std::string why;
  EXPECT_TRUE(WritePng(*canvas->Surface(), path.string(), &why)) << why;
}

// Compares a shot with its reference; on a mismatch writes the actual
// picture and the difference beside the reference.
void ExpectSameAsReference(const fs::path& shot, const std::string& name) {
  CPngPicture actual, reference;
  std::string why;
  ASSERT_TRUE(ReadPng(shot.string(), &actual, &why)) << why;
  const fs::path reference_path = kReferences / (name + ".png");
  if (std::getenv("KLB_UPDATE_REFERENCES")) {
    fs::copy_file(shot, reference_path, fs::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(ReadPng(reference_path.string(), &reference, &why)) << why;
  ASSERT_EQ(actual.width, reference.width);
  ASSERT_EQ(actual.height, reference.height);
  std::vector<uint16_t> diff(reference.pixels.size());
  int64_t differing = 0;
  for (size_t i = 0; i < diff.size(); ++i) {
    if (actual.pixels[i] != reference.pixels[i]) {
      ++differing;
      diff[i] = 0xF800;
    } else {
      diff[i] = (reference.pixels[i] >> 1) & 0x7BEF;  // dimmed
    }
  }
  if (differing > 0) {
    fs::copy_file(shot, kReferences / (name + ".actual.png"), fs::copy_options::overwrite_existing);
    WritePicture(diff, reference.width, reference.height, kReferences / (name + ".diff.png"));
  } else {
    fs::remove(kReferences / (name + ".actual.png"));
    fs::remove(kReferences / (name + ".diff.png"));
  }
  EXPECT_EQ(differing, 0) << name << ": see " << (kReferences / (name + ".diff.png")).string();
}

TEST(Gallery, EveryWidgetDrawsAsItsReferenceInEachState) {
  const std::string script_text = ReadFile(fs::path(KLB_GALLERY_DIR) / "scripts" / "states.txt");
  std::vector<platform::ScriptCommand> script;
  std::string error;
  ASSERT_TRUE(platform::ParseInputScript(script_text, &script, &error)) << error;
  std::vector<std::string> names;
  for (const auto& c : script) {
    if (c.kind == platform::ScriptCommand::kShot) names.push_back(c.name);
  }
  ASSERT_FALSE(names.empty());

  const fs::path shots = fs::temp_directory_path() / ("gallery-shots-" + std::to_string(getpid()));
  fs::create_directories(shots);
  auto display =
      std::make_unique<platform::HeadlessDisplay>(480, 272, std::move(script), shots.string());
  platform::HeadlessDisplay* headless = display.get();
  platform::InstallDisplay(std::move(display));
  ASSERT_EQ(gallery::RunGallery(kSkin), 0);
  EXPECT_TRUE(headless->problems().empty()) << headless->problems().front();
  EXPECT_EQ(headless->shots(), static_cast<int32_t>(names.size()));
  for (const std::string& name : names) ExpectSameAsReference(shots / (name + ".png"), name);
  fs::remove_all(shots);
}

}  // namespace
}  // namespace fw
