// Builds resource databases (storage/resource_db_format.md): string tables
// entered in a catalog, packed into a block container.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/block_container_writer.h"

namespace formats {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

class ResourceDbWriter {
 public:
  // Adds a string table under `name`. Keys must be unique and, like names,
  // hold no zero byte; names must differ in more than letter case. False,
  // with the reason in `why`, otherwise.
  bool AddStringTable(const std::string& name, const KeyValues& pairs, std::string* why);

  // Pools take 32-bit offsets even when 16 bits would do (for tests).
  void ForceWideOffsets(bool on) { force_wide_ = on; }

  // The decompressed content: descriptors, arrays, segment table.
  std::vector<uint8_t> Content() const;
  // The whole file.
  std::vector<uint8_t> Write(const BlockContainerOptions& options,
                             BlockContainerStats* stats = nullptr) const;

 private:
  struct Table {
    std::string name;
    KeyValues pairs;
  };
  std::vector<Table> tables_;
  bool force_wide_ = false;
};

}  // namespace formats
