// Writes system update packages and demonstration packages
// (installer/update/include/update/update_package_format.md) for tests, the
// sample card and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/package_archive_writer.h"

namespace formats {

struct UpdateComponent {
  std::string name;              // the component's folder
  std::string models = "1|2|3";  // the version file's model list
  int64_t version = 1;
  std::string version_text;  // when not empty, the whole version file instead
  std::vector<NamedData> new_files;
  std::vector<NamedData> replaced_files;
  std::string cab;  // the cab's bytes; empty: no cab
};

// "MODELS VERSION\r\n", as the update packages carry it.
std::string VersionFileText(const std::string& models, int64_t version);

// Writes update_rom.zdb: the replacement program (when `pravex` is not
// empty) and every component. False with the reason in `why`.
bool WriteUpdatePackage(const std::string& host_path,
                        const std::vector<UpdateComponent>& components, const std::string& pravex,
                        std::string* why);
// Writes demo_flash.zdb: "version.txt" (from `version_text`) and the files.
bool WriteDemoPackage(const std::string& host_path, const std::string& version_text,
                      const std::vector<NamedData>& files, std::string* why);

}  // namespace formats
