#include "storage/replacement_file.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "platform/file_system.h"
#include "platform/unicode.h"

namespace fw {

using platform::FsStatus;
using platform::Status;

namespace {

constexpr std::u16string_view kSuffix = u".klbtmp";
constexpr size_t kHexDigits = 8;
// Names already taken (by a leftover that is in use, or a link) before
// Create gives up.
constexpr int kAttempts = 8;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

platform::FileSystem& Fs() { return platform::CurrentFileSystem(); }

// The temporary files this process is writing. A writer closes its file
// just before the rename (a file open anywhere cannot be renamed); in that
// moment only this list keeps another thread's sweep away from it.
class CLiveFiles {
 public:
  void Add(const CNarrowString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.insert(Key(NarrowToWide(path).View()));
  }
  void Remove(const CNarrowString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.erase(Key(NarrowToWide(path).View()));
  }
  bool Holds(std::u16string_view path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return paths_.count(Key(path)) != 0;
  }

 private:
  // Names differ from the path found only in case and separators.
  static std::u16string Key(std::u16string_view path) {
    std::u16string key(path);
    for (char16_t& c : key) c = IsSeparator(c) ? u'\\' : platform::FoldCase(c);
    return key;
  }

  std::mutex mutex_;
  std::set<std::u16string> paths_;
};

CLiveFiles& Live() {
  static CLiveFiles* live = new CLiveFiles;
  return *live;
}

std::string Printable(const CNarrowString& text) { return WideToUtf8(NarrowToWide(text)); }

// The folder part of `target`, separator included ("\a\" for "\a\b");
// empty for a bare name.
CNarrowString FolderOf(const CNarrowString& target) {
  int end = target.Length();
  while (end > 0 && target[end - 1] != '\\' && target[end - 1] != '/') --end;
  return target.Substring(0, end);
}

// A name beside `target` that no other writer, of this process or another,
// picks at the same time.
CNarrowString TemporaryNameFor(const CNarrowString& target) {
  static std::atomic<uint32_t> counter{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%08x.klbtmp", counter.fetch_add(1));
  return target + suffix;
}

}  // namespace

bool IsTemporaryFileName(std::u16string_view path) {
  size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  const std::u16string_view name = path.substr(start);
  const size_t tail = 1 + kHexDigits + kSuffix.size();
  if (name.size() <= tail) return false;
  const std::u16string_view suffix = name.substr(name.size() - kSuffix.size());
  if (!platform::EqualsIgnoreCase(suffix, kSuffix)) return false;
  const std::u16string_view mark = name.substr(name.size() - tail, 1 + kHexDigits);
  if (mark[0] != u'.') return false;
  for (size_t i = 1; i < mark.size(); ++i) {
    if (!IsHexDigit(mark[i])) return false;
  }
  return true;
}

void RemoveStaleTemporaryFiles(const CNarrowString& folder) {
  std::u16string prefix(NarrowToWide(folder).View());
  if (!prefix.empty() && !IsSeparator(prefix.back())) prefix += u'\\';
  std::vector<platform::FindEntry> found;
  // Without a folder part the pattern names the host's current folder.
  if (Fs().Find(prefix + u"*" + std::u16string(kSuffix), &found) != FsStatus::kOk) return;
  for (const platform::FindEntry& entry : found) {
    if (!IsTemporaryFileName(entry.name) || (entry.attributes & platform::kAttributeDirectory))
      continue;
    const std::u16string path = prefix + entry.name;
    if (Live().Holds(path)) continue;
    // A file still open for writing anywhere cannot be deleted, so the
    // unfinished file of a writer at work stays; deleting a link removes the
    // link, never what it leads to.
    Fs().DeleteFile(path);
  }
}

Status CReplacementFile::Create(const CNarrowString& target, CFolderSweep* sweep) {
  Discard();
  const CNarrowString folder = FolderOf(target);
  if (!sweep || sweep->FirstVisit(folder)) RemoveStaleTemporaryFiles(folder);
  CRef<CFileStream> stream = MakeRef<CFileStream>(false);
  for (int attempt = 1;; ++attempt) {
    const CNarrowString temporary = TemporaryNameFor(target);
    if (stream->CreateNew(temporary, true)) {
      Live().Add(temporary);
      target_ = target;
      temporary_ = temporary;
      stream_ = stream;
      return Status();
    }
    if (stream->LastStatus() != FsStatus::kAlreadyExists || attempt == kAttempts) {
      return platform::ToStatus(stream->LastStatus(), "cannot create " + Printable(temporary),
                                Printable(target));
    }
  }
}

Status CReplacementFile::Commit() {
  if (!stream_)
    return Status(platform::StatusCode::kInternal, "nothing to commit", Printable(target_));
  stream_->Close();
  stream_ = nullptr;
  const FsStatus moved =
      Fs().ReplaceFile(NarrowToWide(temporary_).View(), NarrowToWide(target_).View());
  Status status;
  if (moved != FsStatus::kOk) {
    status = platform::ToStatus(
        moved, "cannot put " + Printable(temporary_) + " in the place of " + Printable(target_),
        Printable(target_));
    Fs().DeleteFile(NarrowToWide(temporary_).View());
  }
  Live().Remove(temporary_);
  temporary_.Clear();
  return status;
}

void CReplacementFile::Discard() {
  if (!stream_) return;
  stream_->Close();
  stream_ = nullptr;
  Fs().DeleteFile(NarrowToWide(temporary_).View());
  Live().Remove(temporary_);
  temporary_.Clear();
}

}  // namespace fw
