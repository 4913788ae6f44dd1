/*
 * Writes package archive entries to a seekable stream. Each entry is a header holding its name, a
 * total length, its data size and the chunk size, followed by the data cut into chunks. Each chunk
 * is stored as a 4-byte length and then either zlib output or the raw bytes. The total length is
 * only known once every chunk is out, so Add leaves it zero, remembers where the entry began and
 * seeks back to fill it in. The two AddEntry overloads differ only in where chunk bytes come from,
 * and WritePackageFile drives the memory one over a list.
 */
#include "formats/package_archive_writer.h"

#include <zlib.h>

#include <cassert>
#include <cstring>
#include <vector>

#include "storage/package_archive_format.h"

namespace formats {

using namespace fw::package_archive;

namespace {

void Le(uint8_t* p, uint64_t v, int bytes) {
  // Little-endian, low byte first: Le(p, 0x1234, 2) writes 34 12.
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

PackageArchiveWriter::PackageArchiveWriter(std::FILE* out, const PackageArchiveOptions& options)
    : out_(out), options_(options) {
  assert(options.chunk_size >= 1 && options.chunk_size <= kMaxChunkSize &&
         "chunk size out of range");
}

bool PackageArchiveWriter::Put(const void* data, size_t size) {
  // A zero size succeeds without touching the stream.
  return size == 0 || std::fwrite(data, 1, size, out_) == size;
}

template <typename Source>
bool PackageArchiveWriter::Add(const std::string& name, uint64_t size, Source&& next_chunk,
                               std::string* why) {
  auto fail = [why](const char* text) {
    if (why) *why = text;
    return false;
  };
  if (name.size() > 0xFFFF) return fail("entry name longer than 65535 bytes");
  // The entry's start position is needed afterwards to seek back and patch its total length.
  off_t start = ftello(out_);
  if (start < 0) return fail("output is not seekable");

  std::vector<uint8_t> header(kFixedHeaderSize + name.size());
  Le(header.data(), name.size(), 2);
  std::memcpy(header.data() + 2, name.data(), name.size());
  uint8_t* fields = header.data() + 2 + name.size();
  // The eight bytes at fields+0 stay zero for now and receive the total length once all chunks are
  // written.
  Le(fields + 8, size, 8);
  Le(fields + 16, options_.chunk_size, 4);
  if (!Put(header.data(), header.size())) return fail("cannot write the archive");

  uint8_t chunk[kMaxChunkSize];
  uLongf bound = compressBound(kMaxChunkSize);
  std::vector<uint8_t> packed(bound);
  // Total entry length in bytes, header included, grown by 4 plus the stored length for every
  // chunk.
  uint64_t length = header.size();
  for (uint64_t done = 0; done < size;) {
    // Chunks are chunk_size bytes except the last: 70 000 bytes at 32 768 give 32 768, 32 768 and
    // 4 464.
    uint32_t n = static_cast<uint32_t>(size - done < options_.chunk_size ? size - done
                                                                         : options_.chunk_size);
    if (!next_chunk(chunk, n)) return fail("cannot read the entry's data");
    const uint8_t* stored = chunk;
    uint32_t stored_length = n;
    if (!options_.store) {
      uLongf packed_length = bound;
      // A zlib result replaces the raw bytes only when compression succeeds and the output is
      // strictly shorter than the chunk.
      if (compress2(packed.data(), &packed_length, chunk, n, options_.level) == Z_OK &&
          packed_length < n) {
        stored = packed.data();
        stored_length = static_cast<uint32_t>(packed_length);
      }
    }
    // Raw exactly when the stored length equals the chunk's size.
    ++(stored == chunk ? stats_.raw_chunks : stats_.zlib_chunks);
    uint8_t l[4];
    Le(l, stored_length, 4);
    if (!Put(l, 4) || !Put(stored, stored_length)) return fail("cannot write the archive");
    length += 4 + stored_length;
    done += n;
  }

  off_t end = ftello(out_);
  uint8_t l[8];
  Le(l, length, 8);
  // Seeks to the eight bytes right after the name, writes the total there, then returns to the end
  // so the next entry appends after this one.
  if (fseeko(out_, start + static_cast<off_t>(2 + name.size()), SEEK_SET) != 0 || !Put(l, 8) ||
      fseeko(out_, end, SEEK_SET) != 0)
    return fail("cannot write the archive");
  // Stats count only entries written to the end; a failure partway leaves partial bytes in the
  // stream and the stats unchanged.
  ++stats_.entries;
  stats_.data_bytes += size;
  return true;
}

bool PackageArchiveWriter::AddEntry(const std::string& name, std::FILE* in, uint64_t size,
                                    std::string* why) {
  return Add(
      name, size, [in](uint8_t* buffer, uint32_t n) { return std::fread(buffer, 1, n, in) == n; },
      why);
}

bool PackageArchiveWriter::AddEntry(const std::string& name, const void* data, size_t size,
                                    std::string* why) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  return Add(
      name, size,
      [&p](uint8_t* buffer, uint32_t n) {
        // p is captured by reference, so each call copies the next n bytes and advances past them.
        std::memcpy(buffer, p, n);
        p += n;
        return true;
      },
      why);
}

bool WritePackageFile(const std::string& host_path, const std::vector<NamedData>& entries,
                      std::string* why, const PackageArchiveOptions& options) {
  std::FILE* out = std::fopen(host_path.c_str(), "wb");
  if (!out) {
    *why = "cannot create " + host_path;
    return false;
  }
  PackageArchiveWriter writer(out, options);
  bool ok = true;
  for (const auto& [name, data] : entries) {
    if (!writer.AddEntry(name, data.data(), data.size(), why)) {
      ok = false;
      break;
    }
  }
  // A close error is reported only when nothing failed before, so an earlier reason in why is
  // kept; on any failure the file is then deleted.
  if (std::fclose(out) != 0 && ok) {
    *why = "cannot write " + host_path;
    ok = false;
  }
  if (!ok) std::remove(host_path.c_str());
  return ok;
}

}  // namespace formats
