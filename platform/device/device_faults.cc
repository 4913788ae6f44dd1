/*
 * Wraps the device file system so tests can inject two faults: storage cards that get pulled and a
 * disk that fills after a number of writes. Configure reads a spec such as "pull-card=5,full-at=3"
 * into pull_at_ and full_at_. Every forwarded call first passes Admit, which counts it in
 * operations_ and refuses card paths once CardsPulled reports true. Writes and copies also pass
 * AdmitWrite, which counts writes_ against full_at_. Opened files are wrapped in a GuardedFile
 * whose callback applies the same checks to each read and write.
 */
#include "platform/device_faults.h"

#include <charconv>

#include "platform/guarded_file.h"

namespace platform {

// Items are applied in order, so a later item for the same name wins and items before a bad one
// stay set; a trailing comma is accepted, but an empty item in between fails.
Status DeviceFaults::Configure(std::string_view spec) {
  while (!spec.empty()) {
    const size_t comma = spec.find(',');
    const std::string_view item = spec.substr(0, comma);
    spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
    const size_t equals = item.find('=');
    const std::string_view name = item.substr(0, equals);
    int64_t n = 0;
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // N must be a whole decimal number of at least 1, so "pull-card", "pull-card=" and "full-at=0"
    // all fail.
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < 1) {
      return Status(StatusCode::kInvalidArgument,
                    "CEDEV_FAULT: \"" + std::string(item) + "\" is not NAME=N with N at least 1");
    }
    if (name == "pull-card") {
      pull_at_ = n;
    } else if (name == "full-at") {
      full_at_ = n;
    } else {
      return Status(
          StatusCode::kInvalidArgument,
          "CEDEV_FAULT: no fault named \"" + std::string(name) + "\" (pull-card, full-at)");
    }
  }
  return Status();
}

bool DeviceFaults::OnCard(std::u16string_view path) {
  while (!path.empty() && (path.front() == u'\\' || path.front() == u'/')) path.remove_prefix(1);
  const size_t end = path.find_first_of(u"\\/");
  const std::u16string_view first = path.substr(0, end);
  return !first.empty() && device_.config()->FindCard(first) != nullptr;
}

FsStatus DeviceFaults::Admit(std::u16string_view path, std::u16string_view other) {
  // Counts every call, including ones that are then refused.
  ++operations_;
  // Both ends of a move or copy are checked, so moving a file off a pulled card fails too.
  if (CardsPulled() && (OnCard(path) || (!other.empty() && OnCard(other))))
    return FsStatus::kPathNotFound;
  return FsStatus::kOk;
}

bool DeviceFaults::AdmitWrite() {
  ++writes_;
  // writes_ is counted before the test, so with full_at_ at 3 the first two writes pass and the
  // third and later fail; a full_at_ of zero or less never refuses.
  return full_at_ <= 0 || writes_ < full_at_;
}

Result<std::unique_ptr<File>> DeviceFaults::Open(std::u16string_view path,
                                                 const OpenOptions& options) {
  if (const FsStatus admitted = Admit(path); admitted != FsStatus::kOk) {
    return OpenFailure(admitted, path);
  }
  Result<std::unique_ptr<File>> opened = device_.Open(path, options);
  if (!opened.ok()) return opened;
  // Decided once at open time and captured, so a file's card status stays fixed for its whole
  // life.
  const bool on_card = OnCard(path);
  return std::unique_ptr<File>(std::make_unique<GuardedFile>(
      [this, on_card](bool write, size_t) {
        ++operations_;
        // The medium went away under the open file.
        if (on_card && CardsPulled()) return FsStatus::kIoError;
        return write && !AdmitWrite() ? FsStatus::kDiskFull : FsStatus::kOk;
      },
      std::move(*opened)));
}

FsStatus DeviceFaults::GetAttributes(std::u16string_view path, uint32_t* attributes) {
  const FsStatus s = Admit(path);
  return s == FsStatus::kOk ? device_.GetAttributes(path, attributes) : s;
}

FsStatus DeviceFaults::Find(std::u16string_view pattern, std::vector<FindEntry>* entries) {
  // Cleared first so that a refused pattern leaves no stale entries.
  entries->clear();
  const FsStatus s = Admit(pattern);
  if (s != FsStatus::kOk) return s;
  const FsStatus found = device_.Find(pattern, entries);
  if (found == FsStatus::kOk && CardsPulled()) {
    // The root folder no longer shows the cards.
    std::erase_if(*entries, [&](const FindEntry& e) {
      // Only entries flagged as cards that name a configured card are hidden, and every other
      // entry stays.
      return (e.attributes & kAttributeCard) == kAttributeCard &&
             device_.config()->FindCard(e.name) != nullptr;
    });
  }
  return found;
}

FsStatus DeviceFaults::DeleteFile(std::u16string_view path) {
  const FsStatus s = Admit(path);
  return s == FsStatus::kOk ? device_.DeleteFile(path) : s;
}

FsStatus DeviceFaults::CreateDirectory(std::u16string_view path) {
  const FsStatus s = Admit(path);
  return s == FsStatus::kOk ? device_.CreateDirectory(path) : s;
}

FsStatus DeviceFaults::RemoveDirectory(std::u16string_view path) {
  const FsStatus s = Admit(path);
  return s == FsStatus::kOk ? device_.RemoveDirectory(path) : s;
}

FsStatus DeviceFaults::MoveFile(std::u16string_view from, std::u16string_view to) {
  const FsStatus s = Admit(from, to);
  return s == FsStatus::kOk ? device_.MoveFile(from, to) : s;
}

FsStatus DeviceFaults::ReplaceFile(std::u16string_view from, std::u16string_view to) {
  const FsStatus s = Admit(from, to);
  return s == FsStatus::kOk ? device_.ReplaceFile(from, to) : s;
}

FsStatus DeviceFaults::CopyFile(std::u16string_view from, std::u16string_view to,
                                bool fail_if_exists) {
  const FsStatus s = Admit(from, to);
  if (s != FsStatus::kOk) return s;
  // A copy counts as one write, checked only after both paths are admitted.
  if (!AdmitWrite()) return FsStatus::kDiskFull;
  return device_.CopyFile(from, to, fail_if_exists);
}

}  // namespace platform
