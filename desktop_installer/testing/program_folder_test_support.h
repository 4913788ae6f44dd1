// A fresh program folder on the host for a test, with the host file system
// installed while it lives.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/string.h"
#include "platform/file_system.h"

namespace pelquin::testing {

class HostProgramFolder {
 public:
  HostProgramFolder() : scoped_(platform::HostFileSystem()) {
    static std::atomic<int> serial{0};
    path_ = std::filesystem::temp_directory_path() /
            ("pelquin-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~HostProgramFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  HostProgramFolder(const HostProgramFolder&) = delete;
  HostProgramFolder& operator=(const HostProgramFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as the program names it: with a trailing backslash.
  fw::CNarrowString Narrow() const { return fw::CNarrowString((path_.string() + "\\").c_str()); }

  // Writes `bytes` to `name` (a path below the folder), making its folders.
  void Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  // The bytes of `name`, or "<missing>".
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  platform::ScopedFileSystem scoped_;
  std::filesystem::path path_;
};

}  // namespace pelquin::testing
