/*
 * Compares a screenshot PNG with its reference PNG, both read by ReadPng. Depending on the
 * environment and on what it finds, the comparison overwrites the reference, reports a read
 * failure or size mismatch, or compares pixel by pixel. The .actual and .diff files beside the
 * reference are written on failure and removed on success. Copy and remove errors are collected in
 * one error_code and ignored, except when references are updated.
 */
#include "graphics/reference_picture.h"

#include <cstdlib>
#include <filesystem>

#include "graphics/canvas.h"
#include "graphics/png_file.h"

namespace fw {

namespace fs = std::filesystem;

std::string CompareWithReference(const std::string& shot, const std::string& reference_dir,
                                 const std::string& name) {
  const fs::path dir(reference_dir);
  const fs::path reference = dir / (name + ".png");
  const fs::path actual_path = dir / (name + ".actual.png");
  const fs::path diff_path = dir / (name + ".diff.png");
  std::error_code error;
  // Only whether the variable is set matters, not its value. The directory is created so a first
  // reference can be taken.
  if (std::getenv("KLB_UPDATE_REFERENCES")) {
    fs::create_directories(dir, error);
    fs::copy_file(shot, reference, fs::copy_options::overwrite_existing, error);
    return error ? reference.string() + ": " + error.message() : "";
  }
  const platform::Result<CPngPicture> read_actual = ReadPng(shot);
  // An unreadable shot returns before any file is written.
  if (!read_actual.ok()) return read_actual.status().ToString();
  const platform::Result<CPngPicture> read_expected = ReadPng(reference.string());
  if (!read_expected.ok()) {
    // The shot is kept as .actual, so a missing reference can be taken from it.
    fs::copy_file(shot, actual_path, fs::copy_options::overwrite_existing, error);
    return read_expected.status().ToString() + " (the shot is " + actual_path.string() + ")";
  }
  const CPngPicture& actual = *read_actual;
  const CPngPicture& expected = *read_expected;
  if (actual.width != expected.width || actual.height != expected.height) {
    fs::copy_file(shot, actual_path, fs::copy_options::overwrite_existing, error);
    return name + ": " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
           " where the reference is " + std::to_string(expected.width) + "x" +
           std::to_string(expected.height);
  }
  CRef<CCanvas> diff = CCanvas::Create(expected.width, expected.height);
  int64_t differing = 0;
  for (int32_t y = 0; y < expected.height; ++y) {
    for (int32_t x = 0; x < expected.width; ++x) {
      const size_t i = static_cast<size_t>(y) * expected.width + x;
      const bool same = actual.pixels[i] == expected.pixels[i];
      differing += same ? 0 : 1;
      // Shifting right halves every component; 0x7BEF clears the bit each field would take from
      // the one above. White 0xFFFF becomes 0x7BEF, half brightness. Differing pixels are pure red
      // 0xF800.
      diff->SetPixel(x, y,
                     same ? static_cast<uint16_t>((expected.pixels[i] >> 1) & 0x7BEF) : 0xF800);
    }
  }
  if (differing == 0) {
    // Remove errors, such as the file not being there, are ignored.
    fs::remove(actual_path, error);
    fs::remove(diff_path, error);
    return "";
  }
  fs::copy_file(shot, actual_path, fs::copy_options::overwrite_existing, error);
  // The message says where the difference is; a diff picture that cannot be
  // written only leaves that file missing.
  (void)WritePng(*diff->Surface(), diff_path.string());
  return name + ": " + std::to_string(differing) + " pixels differ; see " + diff_path.string();
}

}  // namespace fw
