/*
 * Reads an archive of entries laid end to end, each a 16-bit name length, the name, its entry
 * length, data size and chunk size, then its data as chunks each led by a stored length. Opening
 * walks and checks every entry header and chunk length, keeps the entries in file order and
 * indexes them by upper-cased name; any fault is reported as kCorrupt with the archive's name and
 * an offset, or as an I/O error. Extraction goes chunk by chunk through two buffers shared by all
 * live archives.
 */
#include "storage/package_archive.h"

#include "core/block_memory.h"
#include "platform/byte_order.h"
#include "storage/file_stream.h"
#include "storage/package_archive_format.h"
#include "storage/zlib_inflate.h"

namespace fw {

using namespace package_archive;

namespace {

// The two chunk buffers every archive shares: stored data and inflated data.
int g_live = 0;
// Both buffers hold kMaxChunkSize bytes; the checks on chunk and stored sizes keep every read and
// inflate within that.
uint8_t* g_stored = nullptr;
uint8_t* g_inflated = nullptr;

std::string Capitalised(const CNarrowString& name) {
  CNarrowString upper = name;
  upper.ToUpper();
  return std::string(upper.View());
}

std::string Printable(const CNarrowString& text) { return WideToUtf8(NarrowToWide(text)); }

}  // namespace

CPackageArchive::CPackageArchive() {
  // The first live archive allocates the buffers and the last one to go frees them.
  if (g_live++ == 0) {
    g_stored = static_cast<uint8_t*>(MemoryAllocate(kMaxChunkSize));
    g_inflated = static_cast<uint8_t*>(MemoryAllocate(kMaxChunkSize));
  }
}

CPackageArchive::~CPackageArchive() {
  Close();
  if (--g_live == 0) {
    MemoryRelease(g_stored);
    MemoryRelease(g_inflated);
    g_stored = g_inflated = nullptr;
  }
}

int CPackageArchive::LiveCount() { return g_live; }

platform::Status CPackageArchive::OpenStream(CRef<CStream> file, const CNarrowString& name) {
  Close();
  file_ = std::move(file);
  name_ = name;
  // A stream of zero or negative size fails without reading; name_ is already set so the message
  // carries it.
  platform::Status status = file_->Size() <= 0 ? Damaged(0, "empty archive") : ReadDirectory();
  // Closing on failure drops any entries read before the damage.
  if (!status.ok()) Close();
  return status;
}

platform::Status CPackageArchive::Damaged(int64_t offset, const std::string& what) const {
  return platform::Status(platform::StatusCode::kCorrupt, what, Printable(name_), offset);
}

platform::Status CPackageArchive::ReadArchive(void* buffer, uint32_t count, int64_t offset,
                                              const char* what) {
  file_->Seek(offset);
  const int32_t got = count > 0 ? file_->Read(buffer, static_cast<int32_t>(count)) : 0;
  // Besides the full count, the position must land at offset + count, which catches a Seek the
  // stream ignored, as a memory stream does past its end.
  if (got == static_cast<int32_t>(count) && file_->Position() == offset + count)
    return platform::Status();
  // A short but non-negative read means the archive ends early; only a negative count is a failure
  // of the medium.
  if (got >= 0) return Damaged(offset, std::string(what) + " cut short");
  // The medium failed or went away: not the archive's fault.
  const auto* stream = dynamic_cast<const CFileStream*>(file_.get());
  // A stream that is not a file stream has no status of its own, so it is reported as kIoError.
  const platform::FsStatus fs = stream ? stream->LastStatus() : platform::FsStatus::kIoError;
  return platform::Status(platform::StatusCode::kIoError,
                          std::string("cannot read ") + what + ": " + platform::FsStatusText(fs),
                          Printable(name_), offset);
}

platform::Status CPackageArchive::ReadDirectory() {
  const uint64_t size = static_cast<uint64_t>(file_->Size());
  entries_.reserve(10);
  uint64_t p = 0;
  while (p < size) {
    const auto at = static_cast<int64_t>(p);
    // The bytes left are checked before each read, first against the fixed header, then again once
    // the name length is known.
    if (size - p < kFixedHeaderSize) return Damaged(at, "entry header cut short");
    uint8_t head[2];
    if (platform::Status s = ReadArchive(head, 2, at, "entry header"); !s.ok()) return s;
    uint32_t n = platform::LoadU16(head);
    if (size - p < kFixedHeaderSize + uint64_t{n}) return Damaged(at, "entry header cut short");
    CRef<CArchiveEntry> entry(new CArchiveEntry);
    CNarrowString name = CNarrowString::OfLength(static_cast<int>(n), false);
    uint8_t fields[kChunksAfterName];
    if (n > 0) {
      if (platform::Status s = ReadArchive(name.MutableText(), n, at + 2, "entry name"); !s.ok())
        return s;
    }
    if (platform::Status s = ReadArchive(fields, kChunksAfterName, at + 2 + n, "entry header");
        !s.ok())
      return s;
    entry->name = name;
    entry->entry_length = platform::LoadU64(fields);
    entry->data_size = platform::LoadU64(fields + 8);
    entry->chunk_size = platform::LoadU32(fields + 16);
    entry->offset = p;
    // Besides guarding the header, this refuses an entry length of zero, which would leave p
    // unchanged and loop forever.
    if (entry->entry_length < kFixedHeaderSize + uint64_t{n})
      return Damaged(at, "entry length shorter than its header");
    if (entry->entry_length > size - p) return Damaged(at, "entry runs past the end of the file");
    // Keeps every expected chunk size within the shared buffers.
    if (entry->chunk_size > kMaxChunkSize) return Damaged(at, "chunk size above 32768");
    if (platform::Status s = CheckChunks(entry.get()); !s.ok()) return s;
    entries_.push_back(entry);
    p += entry->entry_length;
  }
  // The index is built only once every entry has passed; emplace keeps the first of names equal
  // when upper-cased, so FindEntry reaches the earliest.
  for (int i = 0; i < EntryCount(); ++i) index_.emplace(Capitalised(entries_[i]->name), i);
  return platform::Status();
}

// Walks the chunk lengths so that extraction cannot run past the entry,
// overflow the buffers, or leave the data short.
platform::Status CPackageArchive::CheckChunks(CArchiveEntry* entry) {
  uint64_t position = entry->offset + kFixedHeaderSize + entry->name.Length();
  const uint64_t end = entry->offset + entry->entry_length;
  uint64_t written = 0;
  while (position < end) {
    const auto at = static_cast<int64_t>(position);
    uint8_t length[kChunkLengthSize];
    if (end - position < kChunkLengthSize) return Damaged(at, "chunk length cut short");
    if (platform::Status s = ReadArchive(length, kChunkLengthSize, at, "chunk length"); !s.ok())
      return s;
    uint32_t stored = platform::LoadU32(length);
    if (stored > kMaxChunkSize) return Damaged(at, "stored chunk above 32768");
    position += kChunkLengthSize;
    // Comparing with end - position, rather than adding to position, cannot overflow on a huge
    // stored length.
    if (stored > end - position) return Damaged(at, "chunk runs past its entry");
    position += stored;
    uint64_t left = entry->data_size - written;
    // Each chunk accounts for chunk_size bytes, the last for what remains: 5000 bytes in chunks of
    // 4096 count 4096, then 904. A chunk size of zero counts nothing, so any nonzero data size
    // then fails below.
    written += left < entry->chunk_size ? left : entry->chunk_size;
  }
  // Too few chunks leave the count short; chunks past a complete count add zero.
  if (written != entry->data_size) {
    return Damaged(static_cast<int64_t>(entry->offset),
                   "chunks of the entry do not add up to its data size");
  }
  return platform::Status();
}

CArchiveEntry* CPackageArchive::FindEntry(const CNarrowString& name) const {
  auto it = index_.find(Capitalised(name));
  return it == index_.end() ? nullptr : entries_[it->second].get();
}

platform::Status CPackageArchive::ExtractEntryTo(CArchiveEntry* entry, CStream* destination) {
  const auto* stream = dynamic_cast<const CFileStream*>(destination);
  // A file stream's path labels write errors; any other destination gets an empty label.
  return ExtractInto(entry, destination, stream ? stream->Path() : CNarrowString());
}

platform::Status CPackageArchive::ExtractInto(CArchiveEntry* entry, CStream* destination,
                                              const CNarrowString& label) {
  int64_t at = static_cast<int64_t>(entry->offset + kFixedHeaderSize + entry->name.Length());
  const int64_t end = static_cast<int64_t>(entry->offset + entry->entry_length);
  uint64_t written = 0;
  while (at < end) {
    uint64_t left = entry->data_size - written;
    uint32_t expected = left < entry->chunk_size ? static_cast<uint32_t>(left) : entry->chunk_size;
    uint8_t length[kChunkLengthSize];
    if (platform::Status s = ReadArchive(length, kChunkLengthSize, at, "chunk length"); !s.ok())
      return s;
    uint32_t stored = platform::LoadU32(length);
    // Checked at open; a file changed since then is damage.
    if (stored > kMaxChunkSize || stored > static_cast<uint64_t>(end - at) - kChunkLengthSize) {
      return Damaged(at, "chunk runs past its entry");
    }
    if (platform::Status s = ReadArchive(g_stored, stored, at + kChunkLengthSize, "chunk"); !s.ok())
      return s;
    const uint8_t* data = g_stored;
    // A chunk stored at exactly its expected size is taken raw, as incompressible data is; any
    // other length is a zlib stream that must inflate to exactly that size.
    if (stored != expected) {
      size_t produced = 0;
      if (InflateZlib(g_stored, stored, g_inflated, kMaxChunkSize, &produced) !=
              InflateResult::kOk ||
          produced != expected) {
        return Damaged(at, "chunk does not inflate to its size");
      }
      data = g_inflated;
    }
    if (expected > 0) {
      const int64_t before = destination->Position();
      // Write returns the new position, so a short write shows as a position below before +
      // expected.
      if (destination->Write(data, static_cast<int32_t>(expected)) != before + expected) {
        const auto* stream = dynamic_cast<const CFileStream*>(destination);
        return platform::ToStatus(stream ? stream->LastStatus() : platform::FsStatus::kIoError,
                                  "cannot write", Printable(label));
      }
    }
    written += expected;
    at += kChunkLengthSize + stored;
  }
  if (written != entry->data_size)
    return Damaged(static_cast<int64_t>(entry->offset), "entry data cut short");
  return platform::Status();
}

// Refuses empty names, any colon or NUL, a leading or trailing separator and any part that is "."
// or ".."; backslash and slash both separate. "a\\..\\b" fails on its middle part.
bool CPackageArchive::IsSafeEntryName(const CNarrowString& name) {
  std::string_view v = name.View();
  if (v.empty() || v.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos)
    return false;
  size_t start = 0;
  // Running i up to size closes the last part at the end of the text.
  for (size_t i = 0; i <= v.size(); ++i) {
    if (i < v.size() && v[i] != '\\' && v[i] != '/') continue;
    std::string_view part = v.substr(start, i - start);
    // A leading or trailing separator leaves an empty first or last part;
    // empty parts inside (repeated separators) name no folder and are fine.
    if (part.empty() && (start == 0 || i == v.size())) return false;
    if (part == "." || part == "..") return false;
    start = i + 1;
  }
  return true;
}

void CPackageArchive::Close() {
  // Leaves the archive empty, so FindEntry finds nothing until the next open; OpenStream and the
  // destructor both call it.
  if (file_) {
    file_->Close();
    file_.reset();
  }
  entries_.clear();
  index_.clear();
  sweep_.Clear();
}

}  // namespace fw
