/*
 * Lays out update and demo packages as flat lists of named entries and hands them to
 * WritePackageFile. Each component becomes a folder with backslash-separated paths: its version
 * file, new files under "new\", replaced files under "overwrite\" and an optional cab named after
 * the component.
 */
#include "formats/update_package_writer.h"

#include "formats/package_archive_writer.h"

namespace formats {

std::string VersionFileText(const std::string& models, int64_t version) {
  // Models "1|2|3" with version 5 give "1|2|3 5\r\n".
  return models + " " + std::to_string(version) + "\r\n";
}

bool WriteUpdatePackage(const std::string& host_path,
                        const std::vector<UpdateComponent>& components, const std::string& pravex,
                        std::string* why) {
  std::vector<NamedData> entries;
  // The replacement program comes first, and only when it is given.
  if (!pravex.empty()) entries.emplace_back("Pravex.exe", pravex);
  for (const UpdateComponent& c : components) {
    const std::string folder = c.name + "\\";
    // A non-empty version_text is used as it stands, and models and version are then ignored.
    entries.emplace_back(folder + "version.txt", c.version_text.empty()
                                                     ? VersionFileText(c.models, c.version)
                                                     : c.version_text);
    for (const auto& [name, data] : c.new_files)
      entries.emplace_back(folder + "new\\" + name, data);
    for (const auto& [name, data] : c.replaced_files)
      entries.emplace_back(folder + "overwrite\\" + name, data);
    if (!c.cab.empty()) entries.emplace_back(folder + c.name + ".cab", c.cab);
  }
  return WritePackageFile(host_path, entries, why);
}

bool WriteDemoPackage(const std::string& host_path, const std::string& version_text,
                      const std::vector<NamedData>& files, std::string* why) {
  // version.txt is always the first entry, even when its text is empty.
  std::vector<NamedData> entries = {{"version.txt", version_text}};
  entries.insert(entries.end(), files.begin(), files.end());
  return WritePackageFile(host_path, entries, why);
}

}  // namespace formats
