// The system update: brings the device's own system software up to date
// from "\Storage Card\Kelbrin\update_rom.zdb" and installs newer
// demonstration data from "\Storage Card\Kelbrin\demo_flash.zdb"
// (update_package_format.md). Both are versioned per component in the
// registry under "System\Orvanta\<component>" value "VersionOrvN" and apply
// only to the device models their version files list.
//
// Prepare unpacks the update package into the work folder
// "\DiskOnChip\update_rom_zdb\", finds the components that need updating and
// checks the demonstration data; Apply installs them. A component's version
// is written only when every one of its install operations succeeded (its
// files unpacked, its new and replaced files copied, its cab installed), so
// a failed update is tried again by the next run. The work folder goes when
// the object is destroyed. User-interface thread only.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "core/string.h"
#include "update/version_file.h"
#include "wizard/screen_host.h"

namespace fw {

// Where the update's pieces are.
inline constexpr const char* kUpdatePackagePath = "\\Storage Card\\Kelbrin\\update_rom.zdb";
inline constexpr const char* kUpdateWorkFolder = "\\DiskOnChip\\update_rom_zdb\\";
inline constexpr const char* kDemoPackagePath = "\\Storage Card\\Kelbrin\\demo_flash.zdb";
inline constexpr const char* kDemoFolder = "\\Orv Data\\demo_flash\\";
inline constexpr const char* kComponentsKey = "System\\Orvanta";
inline constexpr const char* kPendingReplacementsKey = "SYSTEM\\Pravex\\";
inline constexpr const char* kVersionValue = "VersionOrvN";
inline constexpr const char* kDemoEntryName = "DEMO_FLASH";

struct CUpdateEntry {
  CWideString name;  // the component's folder name, upper-cased
  CWideString model_list;
  uint32_t version = 0;
};

class CSystemUpdate {
 public:
  CSystemUpdate() = default;
  // Deletes the work folder with its contents when it exists.
  ~CSystemUpdate();
  CSystemUpdate(const CSystemUpdate&) = delete;
  CSystemUpdate& operator=(const CSystemUpdate&) = delete;

  // Takes the device model, unpacks and scans the update package when there
  // is one, checks the demonstration data and works out the total steps.
  void Prepare();
  // Installs what Prepare found, advancing `progress` (null: none shown).
  void Apply(CProgressScreen* progress);

  // Whether `entry` must be installed: its registry key exists and lacks a
  // readable version, or holds a smaller one and the model is listed; or the
  // key is missing and the model is listed.
  bool NeedsUpdate(const CUpdateEntry& entry) const;
  bool ModelIsListed(const CUpdateEntry& entry) const {
    return ModelListed(entry.model_list, model_);
  }

  bool Prepared() const { return prepared_; }
  int32_t TotalSteps() const { return total_steps_; }
  int32_t DeviceModel() const { return model_; }
  const std::vector<CUpdateEntry>& Entries() const { return entries_; }
  bool DemoDataNeeded() const { return demo_needed_; }
  const CUpdateEntry& DemoEntry() const { return demo_entry_; }

 private:
  void Scan();
  void CheckDemoData();
  // The install operations of one component; true iff all succeeded.
  bool InstallNewFiles(const CUpdateEntry& entry);
  bool InstallReplacedFiles(const CUpdateEntry& entry);
  bool InstallCab(const CUpdateEntry& entry);
  bool WriteVersion(const CUpdateEntry& entry);
  bool InstallDemoData(CProgressScreen* progress);
  bool InstallReplacementProgram();

  bool prepared_ = false;
  int32_t total_steps_ = 0;
  int32_t model_ = 0;
  std::vector<CUpdateEntry> entries_;
  bool demo_needed_ = false;
  CUpdateEntry demo_entry_;
  // Upper-cased first folder names of the package entries that did not
  // unpack: those components are not complete.
  std::set<std::u16string> incomplete_;
  // Components whose operations all succeeded in Apply.
  std::vector<bool> installed_;
};

}  // namespace fw
