// Language files, databases and a device for the tests of this library.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "device/system_settings.h"
#include "formats/resource_db_writer.h"
#include "localisation/language_ids.h"
#include "platform/device.h"
#include "platform/test_device.h"

namespace fw::testing {

using Texts = std::vector<std::pair<std::string, std::string>>;

// A language file of the usual structure.
inline std::string LanguageXml(const Texts& texts, const std::string& encoding = "UTF-8",
                               const std::string& language = "english") {
  std::string xml = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<root>\n";
  xml += "  <version number=\"1\"/>\n  <language name=\"" + language + "\">\n";
  for (const auto& [key, text] : texts) xml += "    <t key=\"" + key + "\">" + text + "</t>\n";
  return xml + "  </language>\n</root>\n";
}

// A database holding string tables (name, pairs).
inline std::vector<uint8_t> DatabaseBytes(
    const std::vector<std::pair<std::string, Texts>>& tables) {
  formats::ResourceDbWriter writer;
  for (const auto& [name, pairs] : tables) {
    std::string why;
    EXPECT_TRUE(writer.AddStringTable(name, pairs, &why)) << why;
  }
  return writer.Write(formats::BlockContainerOptions{});
}

// A device whose file system and language identifier the test uses; the
// installer's folder is "\Kelbrin".
class DeviceTest : public ::testing::Test {
 protected:
  explicit DeviceTest(const char* ini = nullptr) : device_(ini) {
    previous_ = platform::InstallDevice(&device_.device());
    previous_source_ = SetSystemLanguageSource(&DeviceSystemLanguage);
  }
  ~DeviceTest() override {
    SetSystemLanguageSource(previous_source_);
    platform::InstallDevice(previous_);
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    device_.Write("root/Kelbrin/" + name, bytes);
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }

  platform::TestDevice device_;
  platform::ScopedFileSystem scope_{device_.device()};
  platform::Device* previous_ = nullptr;
  SystemLanguageSource previous_source_ = nullptr;
};

}  // namespace fw::testing
