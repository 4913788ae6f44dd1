/*
 * Manages one container file: a 16-byte header followed by a body whose positions all the read and
 * write methods count from the header's end. Writes gather into one pending contiguous run that
 * reaches the file when a write does not continue it, when it reaches kPendingLimit, or when a
 * read, shrink, sync or close needs it there. Reads go through aligned windows of kWindowBytes
 * that writes patch in place and shrinks drop, while length_ tracks the body length and physical_
 * how much the file holds, bytes past physical_ reading as zeros. Free functions parse and check
 * the header before a file is opened.
 */
#include "poi/container/container_file.h"

#include <algorithm>
#include <cstring>

#include "core/error.h"
#include "platform/host_file.h"
#include "platform/unicode.h"
#include "poi/container/bytes.h"
#include "poi/container/storage_error.h"

namespace poi {
namespace {
// A run is written out as soon as it reaches this size, and a write that would push a run past it
// first writes the run out.
constexpr size_t kPendingLimit = 256 * 1024;
}  // namespace

// Uses the file system installed through platform::InstalledFileSystem when there is one,
// otherwise the host's, so every open here can be redirected.
platform::FileSystem& PoiFileSystem() {
  platform::FileSystem* installed = platform::InstalledFileSystem();
  return installed ? *installed : platform::HostFileSystem();
}

// Paths arrive as UTF-8 and the file system takes UTF-16.
std::u16string FileSystemPath(const std::string& path) { return platform::Utf8ToUtf16(path); }

// Each word is XORed with its own mask and the two results must agree; word_b must also have its
// top bit set, seen as negative when cast to int32_t, and the value must be below 4, so only 0 to
// 3 are returned and -1 marks anything else.
int ContainerHeader::Version() const {
  const uint32_t v = word_a ^ kVersionMaskA;
  if (v != (word_b ^ kVersionMaskB) || static_cast<int32_t>(word_b) >= 0 || v >= 4) return -1;
  return static_cast<int>(v);
}

// Fixed layout: bytes 0-3 layout, byte 4 writer flag, 5-7 kept as read, 8-11 word_a, 12-15 word_b;
// Serialize writes the same fields to the same places, so a parsed header rewrites unchanged.
ContainerHeader ContainerHeader::Parse(const uint8_t bytes[16]) {
  ContainerHeader h;
  h.layout = LoadU32(bytes);
  h.writer_flag = bytes[4];
  std::memcpy(h.unused, bytes + 5, 3);
  h.word_a = LoadU32(bytes + 8);
  h.word_b = LoadU32(bytes + 12);
  return h;
}

void ContainerHeader::Serialize(uint8_t bytes[16]) const {
  StoreU32(bytes, layout);
  bytes[4] = writer_flag;
  std::memcpy(bytes + 5, unused, 3);
  StoreU32(bytes + 8, word_a);
  StoreU32(bytes + 12, word_b);
}

// Checks in order: existence and kind through attributes, then a 16-byte header read, then the
// version, then the writer flag, so a file with a bad version reports kBadVersion even with its
// flag set. header, when given, receives the parsed header whenever 16 bytes were read, whatever
// the verdict.
ContainerCheck CheckContainer(const std::string& path, ContainerHeader* header) {
  platform::FileSystem& fs = PoiFileSystem();
  const std::u16string name = FileSystemPath(path);
  uint32_t attributes = 0;
  const platform::FsStatus found = fs.GetAttributes(name, &attributes);
  if (found == platform::FsStatus::kFileNotFound || found == platform::FsStatus::kPathNotFound) {
    return ContainerCheck::kMissing;
  }
  if (found != platform::FsStatus::kOk) return ContainerCheck::kUnreadable;
  if (attributes & (platform::kAttributeDirectory | platform::kAttributeVolume))
    return ContainerCheck::kNotAFile;
  platform::Result<std::unique_ptr<platform::File>> file = fs.Open(name, {});
  uint8_t bytes[16];
  if (!file.ok() || (*file)->ReadAt(bytes, sizeof bytes, 0) != 16)
    return ContainerCheck::kUnreadable;
  const ContainerHeader h = ContainerHeader::Parse(bytes);
  if (header) *header = h;
  if (h.Version() != static_cast<int>(kContainerVersion)) return ContainerCheck::kBadVersion;
  if (h.writer_flag != 0) return ContainerCheck::kWriterFlag;
  return ContainerCheck::kOk;
}

// The trailing return covers values outside the enumerators, which the switch does not reach.
const char* ContainerCheckText(ContainerCheck check) {
  switch (check) {
    case ContainerCheck::kOk:
      return "ok";
    case ContainerCheck::kMissing:
      return "no such file";
    case ContainerCheck::kNotAFile:
      return "not a file";
    case ContainerCheck::kUnreadable:
      return "cannot read the header";
    case ContainerCheck::kBadVersion:
      return "not a version-3 POI file";
    case ContainerCheck::kWriterFlag:
      return "left open by a writer";
  }
  return "?";
}

namespace {

// Readers share the file; a writer must be its only holder (a replaced file
// is emptied only once it is ours, so another holder keeps it).
platform::OpenOptions SharingOptions(bool write, platform::Disposition disposition) {
  platform::OpenOptions options;
  options.write = write;
  options.disposition = disposition;
  options.keep_writers_out = true;
  return options;
}

}  // namespace

// Opens under the reader sharing rules and returns the file only when its header has the expected
// version and a clear writer flag, otherwise null. header must not be null and is filled whenever
// 16 bytes were read; the file and header can then go to CContainerFile::Open so the header is not
// read twice.
std::unique_ptr<platform::File> OpenCheckedForReading(const std::string& path,
                                                      ContainerHeader* header) {
  platform::Result<std::unique_ptr<platform::File>> file = PoiFileSystem().Open(
      FileSystemPath(path), SharingOptions(false, platform::Disposition::kOpenExisting));
  uint8_t bytes[16];
  // A folder or a volume reads nothing, so a header read is a file's.
  if (!file.ok() || (*file)->ReadAt(bytes, sizeof bytes, 0) != 16) return nullptr;
  *header = ContainerHeader::Parse(bytes);
  if (header->Version() != static_cast<int>(kContainerVersion) || header->writer_flag != 0)
    return nullptr;
  return std::move(*file);
}

// Forgets any earlier file, dropping its pending writes unwritten, and resets the per-file state
// before opening. A file the caller already opened is taken as is with open_status_ kOk; a failed
// open says lock for a sharing violation and open otherwise.
bool CContainerFile::OpenWith(const std::string& path, bool write,
                              platform::Disposition disposition,
                              std::unique_ptr<platform::File> opened) {
  Abandon();
  path_ = path;
  protected_end_ = 0;
  before_change_ = nullptr;
  open_status_ = platform::FsStatus::kOk;
  if (!opened) {
    platform::Result<std::unique_ptr<platform::File>> result =
        PoiFileSystem().Open(FileSystemPath(path), SharingOptions(write, disposition));
    open_status_ = platform::FsStatusFromCode(result.status().code());
    if (!result.ok())
      return Fail(open_status_ == platform::FsStatus::kSharingViolation ? "lock" : "open", 0);
    opened = std::move(*result);
  }
  file_ = std::move(opened);
  read_only_ = !write;
  DropWindowsFrom(0);
  return true;
}

// The writer flag is set in the header written at once, so a check or reader meanwhile sees the
// file as left open by a writer; the body starts empty.
bool CContainerFile::Create(const std::string& path) {
  if (!OpenWith(path, true, platform::Disposition::kCreateAlways)) return false;
  header_ = ContainerHeader();
  header_.writer_flag = 1;
  length_ = physical_ = 0;
  return WriteHeader();
}

bool CContainerFile::Open(const std::string& path, bool read_only,
                          std::unique_ptr<platform::File> opened, const ContainerHeader* header) {
  // A header is used only together with the file it was read from; otherwise it is read again
  // here.
  if (!header || !opened) header = nullptr;
  if (!OpenWith(path, !read_only, platform::Disposition::kOpenExisting, std::move(opened)))
    return false;
  uint8_t bytes[16];
  const int64_t size = file_->Size();
  // A file shorter than the header fails too; -kContainerHeaderSize becomes file offset 0 in
  // Fail's report, and the file is closed so the object holds none.
  if (size < kContainerHeaderSize || (!header && file_->ReadAt(bytes, 16, 0) != 16)) {
    Fail("read the header of", -kContainerHeaderSize);
    file_.reset();
    return false;
  }
  header_ = header ? *header : ContainerHeader::Parse(bytes);
  // The whole body is already in the file, so logical and physical lengths start equal.
  length_ = physical_ = size - kContainerHeaderSize;
  return true;
}

// A system error code from the file gives the most specific text; otherwise the status of the
// file, or of the failed open when there is no file.
std::string CContainerFile::FailureText() const {
  const platform::FsStatus status = file_ ? file_->status() : open_status_;
  if (file_ && file_->system_error() != 0) return platform::ErrorText(file_->system_error());
  return platform::FsStatusText(status);
}

// Always marks error_. Positions are body positions, so the reported offset adds
// kContainerHeaderSize: body position 100 is reported as 116; with no file there is no offset,
// given as -1.
bool CContainerFile::Fail(const char* what, int64_t position) {
  error_ = true;
  if (!raises_errors_) return false;
  const platform::FsStatus status = file_ ? file_->status() : open_status_;
  // A file that did not open has no place where it failed.
  RaiseStorageError(
      fw::kErrorFile,
      platform::Status(FailureCode(status), "cannot " + std::string(what) + " it: " + FailureText(),
                       path_, file_ ? position + kContainerHeaderSize : -1));
}

// Calls before_change_ only for a change starting below protected_end_; OpenWith resets both, so
// the hook stays off until they are set for the file.
void CContainerFile::BeforeChange(int64_t from) {
  if (from < protected_end_ && before_change_) before_change_();
}

bool CContainerFile::Finish(bool ok, const char* what, int64_t position) {
  return ok ? true : Fail(what, position);
}

// Writes the run at its place and raises physical_ to its end when it passes it; pending_ is
// emptied even when the write fails, and Finish reports that failure at the run's start.
bool CContainerFile::FlushPending() {
  if (pending_.empty()) return true;
  BeforeChange(pending_start_);
  const bool ok =
      file_->WriteAt(pending_.data(), pending_.size(), pending_start_ + kContainerHeaderSize);
  const int64_t start = pending_start_;
  physical_ = std::max<int64_t>(physical_, pending_start_ + static_cast<int64_t>(pending_.size()));
  pending_.clear();
  return Finish(ok, "write", start);
}

// Reads only what the file holds and zero-fills the rest, since growth past physical_ is deferred.
// With physical_ 100, 20 bytes at 90 take 10 bytes from the file and 10 zeros; at 120 nothing is
// read and all 20 are zeros.
bool CContainerFile::ReadDirect(int64_t position, void* buffer, size_t count) {
  const int64_t available =
      std::clamp<int64_t>(physical_ - position, 0, static_cast<int64_t>(count));
  if (available > 0 && file_->ReadAt(buffer, static_cast<size_t>(available),
                                     position + kContainerHeaderSize) != available) {
    return Fail("read", position);
  }
  std::memset(static_cast<uint8_t*>(buffer) + available, 0, count - static_cast<size_t>(available));
  return true;
}

// True when [from, to) overlaps the pending run, whose bytes the file does not yet hold.
bool CContainerFile::PendingMeets(int64_t from, int64_t to) const {
  return !pending_.empty() && from < pending_start_ + static_cast<int64_t>(pending_.size()) &&
         to > pending_start_;
}

// position is rounded down to its window, and each window up to end must hold its own aligned
// start; any window holding another start or -1 fails the test.
bool CContainerFile::WindowsHold(int64_t position, int64_t end) const {
  for (int64_t start = position & ~(kWindowBytes - 1); start < end; start += kWindowBytes) {
    if (WindowAt(start).start != start) return false;
  }
  return true;
}

// Copies only when every window the read touches is held, taking from each the part between the
// read's bounds; otherwise it copies nothing and returns false.
bool CContainerFile::FromWindows(int64_t position, void* buffer, size_t count) const {
  const int64_t end = position + static_cast<int64_t>(count);
  const int64_t first = position & ~(kWindowBytes - 1);
  if (!WindowsHold(position, end)) return false;
  auto* out = static_cast<uint8_t*>(buffer);
  for (int64_t start = first; start < end; start += kWindowBytes) {
    const int64_t from = std::max(position, start);
    const int64_t to = std::min(end, start + kWindowBytes);
    std::memcpy(out + (from - position), &WindowAt(start).bytes[static_cast<size_t>(from - start)],
                static_cast<size_t>(to - from));
  }
  return true;
}

// Like Read but keeps no windows: small reads come from windows already held, others from the file
// after any overlapping pending run is written.
bool CContainerFile::ReadExact(int64_t position, void* buffer, size_t count) {
  if (count == 0 || (count <= kKeptRead && FromWindows(position, buffer, count))) return true;
  const int64_t end = position + static_cast<int64_t>(count);
  if (PendingMeets(position, end) && !FlushPending()) return false;
  return ReadDirect(position, buffer, count);
}

// Loads the windows covering the range rounded out to window bounds, unless that span exceeds
// kKeptRead, when it does nothing and still returns true; a span already held needs no read.
bool CContainerFile::Prefetch(int64_t position, size_t count) {
  const int64_t first = position & ~(kWindowBytes - 1);
  const int64_t end =
      (position + static_cast<int64_t>(count) + kWindowBytes - 1) & ~(kWindowBytes - 1);
  if (count == 0 || end - first > static_cast<int64_t>(kKeptRead)) return true;
  if (WindowsHold(first, end)) return true;
  if (PendingMeets(first, end) && !FlushPending()) return false;
  const auto size = static_cast<size_t>(end - first);
  const std::unique_ptr<uint8_t[]> bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
  if (!ReadDirect(first, bytes.get(), size)) return false;
  KeepWindows(first, bytes.get(), size);
  return true;
}

bool CContainerFile::Read(int64_t position, void* buffer, size_t count) {
  if (count == 0) return true;
  const int64_t end = position + static_cast<int64_t>(count);
  const int64_t start = position & ~(kWindowBytes - 1);
  // A read crossing a window boundary is served from held windows or the file rather than loading
  // one window.
  if (end > start + kWindowBytes) {
    if (count <= kKeptRead && FromWindows(position, buffer, count)) return true;
    if (PendingMeets(position, end) && !FlushPending()) return false;
    if (!ReadDirect(position, buffer, count)) return false;
    // What a moderate read brought in stays for the small reads that often
    // follow nearby; large reads would only push everything else out.
    if (count <= kKeptRead) KeepWindows(position, static_cast<const uint8_t*>(buffer), count);
    return true;
  }
  Window& window = WindowAt(start);
  if (window.start != start) {
    // The whole window comes from the file, so a write pending anywhere in
    // it must reach the file first, not only one meeting this read.
    if (PendingMeets(start, start + kWindowBytes) && !FlushPending()) return false;
    // Window buffers are allocated on first use and reused for later starts.
    if (!window.bytes) window.bytes = NewWindowBytes();
    // Cleared first so a failed read leaves the window empty rather than claiming half-loaded
    // bytes.
    window.start = -1;
    if (!ReadDirect(start, window.bytes, kWindowBytes)) return false;
    window.start = start;
    windows_held_ = true;
  }
  std::memcpy(buffer, &window.bytes[static_cast<size_t>(position - start)], count);
  return true;
}

// Patches only windows already held, so no held window shows bytes older than the pending run;
// other windows are loaded later, after the run is written out.
void CContainerFile::UpdateWindows(int64_t position, const uint8_t* bytes, size_t count) {
  const int64_t end = position + static_cast<int64_t>(count);
  for (int64_t start = position & ~(kWindowBytes - 1); start < end; start += kWindowBytes) {
    Window& w = WindowAt(start);
    if (w.start != start) continue;
    const int64_t from = std::max(position, start);
    const int64_t to = std::min(end, start + kWindowBytes);
    std::memcpy(&w.bytes[static_cast<size_t>(from - start)], bytes + (from - position),
                static_cast<size_t>(to - from));
  }
}

// Carves window buffers from chunks of 16 windows; a chunk's bytes stay put when window_chunks_
// grows, since only the owning pointers move, so pointers handed out stay valid.
uint8_t* CContainerFile::NewWindowBytes() {
  constexpr size_t kPerChunk = 16;
  constexpr auto kBytes = static_cast<size_t>(kWindowBytes);
  if (window_chunk_used_ == kPerChunk || window_chunks_.empty()) {
    window_chunks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(kPerChunk * kBytes));
    window_chunk_used_ = 0;
  }
  return &window_chunks_.back()[window_chunk_used_++ * kBytes];
}

// Keeps only windows lying wholly inside the given bytes: start rounds position up to a window
// bound and the loop stops before a window would pass end, so partial windows at either edge are
// not kept.
void CContainerFile::KeepWindows(int64_t position, const uint8_t* bytes, size_t count) {
  const int64_t end = position + static_cast<int64_t>(count);
  for (int64_t start = (position + kWindowBytes - 1) & ~(kWindowBytes - 1);
       start + kWindowBytes <= end; start += kWindowBytes) {
    Window& w = WindowAt(start);
    if (!w.bytes) w.bytes = NewWindowBytes();
    std::memcpy(w.bytes, bytes + (start - position), kWindowBytes);
    w.start = start;
    windows_held_ = true;
  }
}

// Invalidates every held window reaching past position; position 0 drops all of them and clears
// windows_held_, so later calls return at once.
void CContainerFile::DropWindowsFrom(int64_t position) {
  if (!windows_held_) return;
  if (position == 0) windows_held_ = false;
  for (Window& w : windows_) {
    if (w.start >= 0 && w.start + kWindowBytes > position) w.start = -1;
  }
}

// Extends the pending run when the write starts exactly at its end and the sum stays within
// kPendingLimit; otherwise the run is written first and a new one starts here. 10 bytes at 100
// then 5 at 110 form one run [100, 115); a write at 200 then writes that run out.
bool CContainerFile::Write(int64_t position, const void* buffer, size_t count) {
  if (count == 0) return true;
  if (read_only_) return Fail("write a read-only", position);
  const int64_t pending_end = pending_start_ + static_cast<int64_t>(pending_.size());
  if (pending_.empty() || position != pending_end || pending_.size() + count > kPendingLimit) {
    if (!FlushPending()) return false;
    pending_start_ = position;
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  // Held windows are patched before the bytes join the run, so reads served from windows see this
  // write at once.
  UpdateWindows(position, bytes, count);
  pending_.insert(pending_.end(), bytes, bytes + count);
  length_ = std::max<int64_t>(length_, position + static_cast<int64_t>(count));
  if (pending_.size() >= kPendingLimit) return FlushPending();
  return true;
}

bool CContainerFile::SetLength(int64_t length) {
  // Growth is left to the writes and the close; only shrinking must reach the
  // system at once so nothing stale lies past the new end.
  if (length < length_ && !FlushPending()) return false;
  // Windows past the new end would hold bytes that no longer exist.
  if (length < length_) DropWindowsFrom(length);
  // Only a length below what the file holds needs the file cut; physical_ follows so later reads
  // zero-fill past it.
  if (length < physical_) {
    BeforeChange(length);
    if (!file_->SetSize(length + kContainerHeaderSize)) return Fail("set the length of", length);
    physical_ = length;
  }
  length_ = length;
  return true;
}

bool CContainerFile::WriteHeader() {
  uint8_t bytes[16];
  header_.Serialize(bytes);
  // Header failures report at -kContainerHeaderSize so the offset shown is 0.
  if (!file_->WriteAt(bytes, 16, 0)) return Fail("write the header of", -kContainerHeaderSize);
  return true;
}

bool CContainerFile::Flush() { return FlushPending(); }

// Writes the pending run, makes deferred growth real by setting the file size, then asks the
// system to sync.
bool CContainerFile::Sync() {
  if (!FlushPending()) return false;
  if (physical_ < length_) {
    if (!file_->SetSize(length_ + kContainerHeaderSize)) return Fail("set the length of", length_);
    physical_ = length_;
  }
  return SyncWritten();
}

bool CContainerFile::SyncWritten() { return file_->Sync() || Fail("sync", 0); }

// Like Sync without the system sync; the file is released even when flushing or sizing fails, and
// the result says whether both succeeded.
bool CContainerFile::Close() {
  if (!file_) return true;
  bool ok = FlushPending();
  if (ok && physical_ < length_) {
    ok = file_->SetSize(length_ + kContainerHeaderSize) || Fail("set the length of", length_);
    physical_ = length_;
  }
  file_.reset();
  return ok;
}

// Discards the pending run without writing it and releases the file; its windows go too, since
// they described that file.
void CContainerFile::Abandon() {
  pending_.clear();
  DropWindowsFrom(0);
  file_.reset();
}

}  // namespace poi
