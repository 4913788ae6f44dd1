// Copying local files to the device: one file in blocks, and a list of files
// under one progress form.
#include <memory>
#include <vector>

#include "pelquin/device_link.h"
#include "platform/file_system.h"

namespace pelquin {
namespace {

using fw::CNarrowString;

CNarrowString ParentOf(const CNarrowString& path) {
  const int slash = path.FindLast('\\');
  return slash < 0 ? CNarrowString() : path.Substring(0, slash);
}

bool IsReset(int32_t transport_error) {
  return (static_cast<uint32_t>(transport_error) & 0xFFFF) == kCeErrorConnectionReset;
}

}  // namespace

// Writes one block at `offset` of the part file *file. After a reset, the
// link is made again once, the part file reopened at `offset` and the block
// written again. kCopyDone or kCopyDeviceFailed.
int CDeviceLink::WriteBlock(uint32_t* file, const CNarrowString& path, const char* data,
                            uint32_t size, int64_t offset) {
  for (bool reconnected = false;; reconnected = true) {
    if (!library_) return kCopyDeviceFailed;
    uint32_t written = 0;
    if (f()->CeWriteFile(*file, data, size, &written, nullptr) != 0 && written == size) {
      return kCopyDone;
    }
    if (reconnected || !IsReset(f()->CeRapiGetError())) return kCopyDeviceFailed;
    // The handle died with the connection; a new one continues the file.
    *file = kCeInvalidHandle;
    Disconnect();
    if (Connect() != ConnectResult::kConnected) return kCopyDeviceFailed;
    *file = f()->CeCreateFile(fw::NarrowToWide(path).Text(), kCeGenericRead | kCeGenericWrite, 0,
                              nullptr, kCeOpenExisting, kCeFileAttributeNormal, 0);
    if (*file == kCeInvalidHandle) return kCopyDeviceFailed;
    int32_t high = static_cast<int32_t>(static_cast<uint64_t>(offset) >> 32);
    if (f()->CeSetFilePointer(*file, static_cast<int32_t>(offset), &high, kCeFileBegin) ==
            kCeInvalidAttributes &&
        f()->CeGetLastError() != 0) {
      return kCopyDeviceFailed;
    }
  }
}

// Puts the complete part file in the destination's place. Moves on the
// device never replace, so a file already there steps aside first and is
// deleted only once the new one stands: whatever breaks the link, one of
// the two stays whole (under the destination's name, or the aside name
// for the moment between the two moves).
bool CDeviceLink::ReplaceWithPart(const CNarrowString& part, const CNarrowString& destination) {
  const fw::CWideString part_path = fw::NarrowToWide(part);
  const fw::CWideString destination_path = fw::NarrowToWide(destination);
  if (!library_) return false;
  if (f()->CeMoveFile(part_path.Text(), destination_path.Text()) != 0) return true;
  if (LinkFailed() || f()->CeGetLastError() != kCeErrorAlreadyExists) return false;
  const uint32_t attributes = Attributes(destination);
  if (attributes == kCeInvalidAttributes || (attributes & 0x10) != 0) return false;
  const CNarrowString replaced = destination + CNarrowString(kReplacedSuffix);
  const fw::CWideString replaced_path = fw::NarrowToWide(replaced);
  if (FileExists(replaced)) DeleteFile(replaced);
  if (!library_ || f()->CeMoveFile(destination_path.Text(), replaced_path.Text()) == 0)
    return false;
  if (library_ && f()->CeMoveFile(part_path.Text(), destination_path.Text()) != 0) {
    DeleteFile(replaced);
    return true;
  }
  if (library_) f()->CeMoveFile(replaced_path.Text(), destination_path.Text());
  return false;
}

int CDeviceLink::CopyFileToDevice(const CNarrowString& source, const CNarrowString& destination,
                                  CProgressRange* progress, bool per_file_range) {
  if (!MakeFolders(ParentOf(destination)) || !library_) return kCopyDeviceFailed;
  const CNarrowString part = destination + CNarrowString(kPartSuffix);
  // The part file is always made new, so nothing that sits at its name (a
  // link included) is written through. What sits there is taken to be a
  // part file left by an earlier copy that broke off: it goes first, and
  // deleting a link removes the link, never what it leads to.
  const fw::CWideString part_path = fw::NarrowToWide(part);
  CeHandle file = f()->CeCreateFile(part_path.Text(), kCeGenericRead | kCeGenericWrite, 0, nullptr,
                                    kCeCreateNew, kCeFileAttributeNormal, 0);
  if (file == kCeInvalidHandle && f()->CeGetLastError() == kCeErrorAlreadyExists && library_ &&
      f()->CeDeleteFile(part_path.Text()) != 0) {
    file = f()->CeCreateFile(part_path.Text(), kCeGenericRead | kCeGenericWrite, 0, nullptr,
                             kCeCreateNew, kCeFileAttributeNormal, 0);
  }
  if (file == kCeInvalidHandle) {
    made_folder_ = CNarrowString();
    return kCopyDeviceFailed;
  }

  int result = kCopyDone;
  platform::Result<std::unique_ptr<platform::File>> opened = platform::CurrentFileSystem().Open(
      fw::NarrowToWide(source).View(), {false, platform::Disposition::kOpenExisting, true});
  std::unique_ptr<platform::File> input = opened.ok() ? std::move(*opened) : nullptr;
  if (!input) result = kCopyLocalFailed;
  if (input && progress && per_file_range) {
    const int64_t size = input->Size();
    progress->BeginUpdate();
    progress->SetRange(0, size < 0 ? 0 : size);
    progress->SetPosition(0);
    progress->EndUpdate();
  }
  if (input && buffer_.size() != kCopyBlock) buffer_.resize(kCopyBlock);
  for (int64_t offset = 0; result == kCopyDone && input;) {
    const int64_t n = input->ReadAt(buffer_.data(), buffer_.size(), offset);
    if (n < 0) {
      result = kCopyLocalFailed;
      break;
    }
    if (n == 0) break;
    result = WriteBlock(&file, part, buffer_.data(), static_cast<uint32_t>(n), offset);
    if (result != kCopyDone) break;
    offset += n;
    if (progress) {
      progress->Advance(n);
      if (progress->CancelRequested()) result = kCopyCancelled;
    }
    if (static_cast<size_t>(n) < kCopyBlock) break;  // reads come short only at the end
  }
  if (library_ && file != kCeInvalidHandle) f()->CeCloseHandle(file);
  input.reset();
  if (result == kCopyDone && !ReplaceWithPart(part, destination)) result = kCopyDeviceFailed;
  if (result != kCopyDone) {
    // A reset that ended the copy also keeps the part file from going: one
    // more connection takes it away.
    if (!DeleteFile(part) && library_ && IsReset(f()->CeRapiGetError())) {
      Disconnect();
      if (Connect() == ConnectResult::kConnected) DeleteFile(part);
    }
    made_folder_ = CNarrowString();
  }
  return result;
}

CopyListResult CDeviceLink::CopyList(CProgressRange& range,
                                     const std::vector<CNarrowString>& sources,
                                     const std::vector<CNarrowString>& destinations,
                                     CCopyListUi& ui) {
  made_folder_ = CNarrowString();  // folders may have gone since the last list
  range.SetCancel(false);
  ui.OpenProgress(range);
  CopyListResult result = CopyListResult::kComplete;
  for (size_t i = 0;
       i < sources.size() && i < destinations.size() && result == CopyListResult::kComplete;) {
    const int64_t start = range.Position();
    range.SetPosition(start);
    const int copied = CopyFileToDevice(sources[i], destinations[i], &range, false);
    if (copied == kCopyDone) {
      ++i;
    } else if (copied == kCopyCancelled) {
      result = CopyListResult::kCancelled;
    } else if (!ui.AskRetry(sources[i])) {
      result = CopyListResult::kStopped;
    } else {
      range.SetPosition(start);
      // A link that went down with the failure is made again for the retry.
      if (!connected_) Connect();
    }
  }
  ui.CloseProgress();
  return result;
}

}  // namespace pelquin
