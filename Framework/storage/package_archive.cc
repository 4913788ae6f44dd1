#include "storage/package_archive.h"

#include <zlib.h>

#include "byte_order.h"
#include "core/block_memory.h"
#include "storage/data_error.h"
#include "storage/file_operations.h"
#include "storage/file_stream.h"
#include "storage/package_archive_format.h"

namespace fw {

using namespace package_archive;

namespace {

// The two chunk buffers every archive shares: stored data and inflated data.
int g_live = 0;
uint8_t* g_stored = nullptr;
uint8_t* g_inflated = nullptr;

std::string Capitalised(const CNarrowString& name) {
  CNarrowString upper = name;
  upper.ToUpper();
  return std::string(upper.View());
}

bool Fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

}  // namespace

CPackageArchive::CPackageArchive() {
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

bool CPackageArchive::OpenStream(CRef<CStream> file, const CNarrowString& name, std::string* why) {
  Close();
  file_ = std::move(file);
  name_ = name;
  if (file_->Size() <= 0) {
    Close();
    return Fail(why, "empty archive");
  }
  if (!ReadDirectory(why)) {
    Close();
    return false;
  }
  return true;
}

bool CPackageArchive::ReadDirectory(std::string* why) {
  const uint64_t size = static_cast<uint64_t>(file_->Size());
  entries_.reserve(10);
  uint64_t p = 0;
  while (p < size) {
    auto at = [&](const char* what) { return std::string(what) + " at offset " + std::to_string(p); };
    if (size - p < kFixedHeaderSize) return Fail(why, at("entry header cut short"));
    file_->Seek(static_cast<int64_t>(p));
    uint8_t head[2];
    if (file_->Read(head, 2) != 2) return Fail(why, at("entry header unreadable"));
    uint32_t n = Le16(head);
    if (size - p < kFixedHeaderSize + uint64_t{n}) return Fail(why, at("entry header cut short"));
    CRef<CArchiveEntry> entry(new CArchiveEntry);
    CNarrowString name = CNarrowString::OfLength(static_cast<int>(n), false);
    uint8_t fields[kChunksAfterName];
    if ((n > 0 && file_->Read(name.MutableText(), static_cast<int32_t>(n)) != static_cast<int32_t>(n)) ||
        file_->Read(fields, kChunksAfterName) != kChunksAfterName)
      return Fail(why, at("entry header unreadable"));
    entry->name = name;
    entry->entry_length = Le64(fields);
    entry->data_size = Le64(fields + 8);
    entry->chunk_size = Le32(fields + 16);
    entry->offset = p;
    if (entry->entry_length < kFixedHeaderSize + uint64_t{n}) return Fail(why, at("entry length shorter than its header"));
    if (entry->entry_length > size - p) return Fail(why, at("entry runs past the end of the file"));
    if (entry->chunk_size > kMaxChunkSize) return Fail(why, at("chunk size above 32768"));
    if (!CheckChunks(entry.get(), why)) return false;
    entries_.push_back(entry);
    p += entry->entry_length;
  }
  for (int i = 0; i < EntryCount(); ++i) index_.emplace(Capitalised(entries_[i]->name), i);
  return true;
}

// Walks the chunk lengths so that extraction cannot run past the entry,
// overflow the buffers, or leave the data short.
bool CPackageArchive::CheckChunks(CArchiveEntry* entry, std::string* why) {
  uint64_t position = entry->offset + kFixedHeaderSize + entry->name.Length();
  const uint64_t end = entry->offset + entry->entry_length;
  uint64_t written = 0;
  while (position < end) {
    auto at = [&](const char* what) { return std::string(what) + " at offset " + std::to_string(position); };
    uint8_t length[kChunkLengthSize];
    if (end - position < kChunkLengthSize) return Fail(why, at("chunk length cut short"));
    file_->Seek(static_cast<int64_t>(position));
    if (file_->Read(length, kChunkLengthSize) != static_cast<int32_t>(kChunkLengthSize))
      return Fail(why, at("chunk length unreadable"));
    uint32_t stored = Le32(length);
    if (stored > kMaxChunkSize) return Fail(why, at("stored chunk above 32768"));
    position += kChunkLengthSize;
    if (stored > end - position) return Fail(why, at("chunk runs past its entry"));
    position += stored;
    uint64_t left = entry->data_size - written;
    written += left < entry->chunk_size ? left : entry->chunk_size;
  }
  if (written != entry->data_size) return Fail(why, "chunks of entry at offset " + std::to_string(entry->offset) +
                                                        " do not add up to its data size");
  return true;
}

CArchiveEntry* CPackageArchive::FindEntry(const CNarrowString& name) const {
  auto it = index_.find(Capitalised(name));
  return it == index_.end() ? nullptr : entries_[it->second].get();
}

bool CPackageArchive::ExtractEntryTo(CArchiveEntry* entry, CStream* destination) {
  file_->Seek(static_cast<int64_t>(entry->offset + kFixedHeaderSize + entry->name.Length()));
  const uint64_t remaining = entry->offset + entry->entry_length - static_cast<uint64_t>(file_->Position());
  uint64_t written = 0;
  uint64_t consumed = 0;
  while (consumed < remaining) {
    uint64_t left = entry->data_size - written;
    uint32_t expected = left < entry->chunk_size ? static_cast<uint32_t>(left) : entry->chunk_size;
    int64_t chunk_at = file_->Position();
    uint8_t length[kChunkLengthSize];
    if (file_->Read(length, kChunkLengthSize) != static_cast<int32_t>(kChunkLengthSize))
      RaiseDataError(name_, chunk_at, "chunk length unreadable");
    consumed += kChunkLengthSize;
    uint32_t stored = Le32(length);
    // Checked at open; a file changed since then is damage.
    if (stored > kMaxChunkSize) RaiseDataError(name_, chunk_at, "stored chunk above 32768");
    if (stored > 0 && file_->Read(g_stored, static_cast<int32_t>(stored)) != static_cast<int32_t>(stored))
      RaiseDataError(name_, chunk_at, "chunk cut short");
    const uint8_t* data = g_stored;
    if (stored != expected) {
      uLongf produced = kMaxChunkSize;
      if (uncompress(g_inflated, &produced, g_stored, stored) != Z_OK || produced != expected)
        RaiseDataError(name_, chunk_at, "chunk does not inflate to its size");
      data = g_inflated;
    }
    if (expected > 0) {
      int64_t before = destination->Position();
      if (destination->Write(data, static_cast<int32_t>(expected)) != before + expected) return false;
    }
    written += expected;
    consumed += stored;
  }
  return true;
}

bool CPackageArchive::IsSafeEntryName(const CNarrowString& name) {
  std::string_view v = name.View();
  if (v.empty() || v.find(':') != std::string_view::npos) return false;
  size_t start = 0;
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
  if (file_) {
    file_->Close();
    file_.reset();
  }
  entries_.clear();
  index_.clear();
}

}  // namespace fw

// Operations on paths.

namespace fw {

bool CPackageArchive::Open(const CNarrowString& path, std::string* why) {
  Close();
  CRef<CFileStream> file(new CFileStream(false));
  file->Open(path, false, true);
  if (file->Failed()) {
    if (why) *why = "cannot open the archive";
    return false;
  }
  return OpenStream(file, path, why);
}

bool CPackageArchive::ExtractEntry(CArchiveEntry* entry, const CNarrowString& destination) {
  CRef<CFileStream> out(new CFileStream(false));
  if (!out->Create(destination, true)) return false;
  bool ok = ExtractEntryTo(entry, out.get());
  out->Close();
  return ok;
}

bool CPackageArchive::ExtractByIndex(int index, const CNarrowString& destination) {
  if (index < 0 || index >= EntryCount()) return false;
  return ExtractEntry(Entry(index), destination);
}

bool CPackageArchive::ExtractByIndexIntoFolder(int index, const CNarrowString& folder) {
  if (index < 0 || index >= EntryCount() || !IsSafeEntryName(EntryName(index))) return false;
  return ExtractEntry(Entry(index), folder + EntryName(index));
}

bool CPackageArchive::ExtractNamed(const CNarrowString& name, const CNarrowString& destination) {
  CArchiveEntry* entry = FindEntry(name);
  return entry && ExtractEntry(entry, destination);
}

void CPackageArchive::MakeSubfolders(const CNarrowString& name, const CNarrowString& folder) {
  int last = name.FindLast(kFolderSeparator);
  if (last > 0) {
    // Levels in turn: the folder itself, then folder\a, folder\a\b ...
    CNarrowString path = folder;
    while (path.Length() > 0 && path[path.Length() - 1] == kFolderSeparator) path.Resize(path.Length() - 1);
    // A level that already exists is fine; a real failure shows when the
    // file cannot be created.
    CreateFolder(path);
    int start = 0;
    while (start < last) {
      int end = name.Find(kFolderSeparator, start);
      if (end > start) {
        path += kFolderSeparator;
        path += name.Substring(start, end - start);
        CreateFolder(path);
      }
      start = end + 1;
    }
  }
}

bool CPackageArchive::ExtractKeepingSubfolders(const CNarrowString& name, const CNarrowString& folder) {
  if (!IsSafeEntryName(name)) return false;
  MakeSubfolders(name, folder);
  return ExtractNamed(name, folder + name);
}

bool CPackageArchive::ExtractByIndexKeepingSubfolders(int index, const CNarrowString& folder) {
  if (index < 0 || index >= EntryCount() || !IsSafeEntryName(EntryName(index))) return false;
  MakeSubfolders(EntryName(index), folder);
  return ExtractEntry(Entry(index), folder + EntryName(index));
}

bool CountArchiveEntries(const CNarrowString& archive, int* count) {
  CRef<CPackageArchive> a(new CPackageArchive);
  *count = 0;
  if (!a->Open(archive)) return false;
  *count = a->EntryCount();
  return true;
}

void ExtractAllEntries(const CNarrowString& archive, const CNarrowString& folder, CProgressSink* progress) {
  CRef<CPackageArchive> a(new CPackageArchive);
  if (!a->Open(archive)) return;
  for (int i = 0; i < a->EntryCount(); ++i) {
    a->ExtractKeepingSubfolders(a->EntryName(i), folder);
    if (progress) progress->Step();
  }
}

bool ExtractOneEntry(const CNarrowString& archive, const CNarrowString& folder, const CNarrowString& name) {
  CRef<CPackageArchive> a(new CPackageArchive);
  if (!a->Open(archive) || !CPackageArchive::IsSafeEntryName(name)) return false;
  CArchiveEntry* entry = a->FindEntry(name);
  return entry && a->ExtractEntry(entry, folder + "\\" + name);
}

}  // namespace fw
