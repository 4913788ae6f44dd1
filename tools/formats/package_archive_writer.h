// Writes package archives (storage/package_archive_format.md).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace formats {

struct PackageArchiveOptions {
  uint32_t chunk_size = 32768;  // 1 to 32 768
  bool store = false;           // every chunk raw
  int level = 6;                // zlib level
};

struct PackageArchiveStats {
  uint64_t entries = 0;
  uint64_t raw_chunks = 0;
  uint64_t zlib_chunks = 0;
  uint64_t data_bytes = 0;
};

class PackageArchiveWriter {
 public:
  // Appends to `out` (borrowed, opened for writing and seekable).
  PackageArchiveWriter(std::FILE* out, const PackageArchiveOptions& options);

  // Adds an entry named `name` (code page 1252, backslashes between
  // folders, at most 65 535 bytes) whose `size` bytes come from `in`.
  // False with the reason in `why` on a read or write failure.
  bool AddEntry(const std::string& name, std::FILE* in, uint64_t size, std::string* why);
  bool AddEntry(const std::string& name, const void* data, size_t size, std::string* why);

  const PackageArchiveStats& Stats() const { return stats_; }

 private:
  template <typename Source>
  bool Add(const std::string& name, uint64_t size, Source&& next_chunk, std::string* why);
  bool Put(const void* data, size_t size);

  std::FILE* out_;
  PackageArchiveOptions options_;
  PackageArchiveStats stats_;
};

// A named file and its bytes.
using NamedData = std::pair<std::string, std::string>;

// Writes the archive `host_path` with `entries` in order. False with the
// reason in `why`; no file is left then.
bool WritePackageFile(const std::string& host_path, const std::vector<NamedData>& entries,
                      std::string* why, const PackageArchiveOptions& options = {});

}  // namespace formats
