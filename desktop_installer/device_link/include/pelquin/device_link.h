// The desktop installer's way to the device in the cradle: the device-link
// library loaded at run time (platform/rapi_library.h), and the device
// operations the install flows build on.
//
// Device paths are narrow strings (code page 1252) and absolute
// ("\Storage Card\Nuvexa\x.zdb"; a card path may also start with the card's
// name). Local paths are narrow host paths, read through the process's file
// system. Names that come back from the device and have no code page 1252
// form are left out of every listing, so they never turn into other paths.
//
// Every operation fails cleanly (false, empty, an error result) when the
// library is not loaded: nothing is ever called through a library that has
// been released. Single-threaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ref_object.h"
#include "core/string.h"
#include "pelquin/progress_range.h"
#include "platform/rapi_library.h"

namespace pelquin {

// Connect's answers.
enum class ConnectResult { kConnected = 0, kNoLibrary = 1, kNoDevice = 2 };

// CopyFileToDevice's answers.
inline constexpr int kCopyDone = 0;
inline constexpr int kCopyCancelled = -1;     // the progress' cancel request
inline constexpr int kCopyDeviceFailed = -2;  // the device or the link failed
inline constexpr int kCopyLocalFailed = -3;   // the local file could not be read

// How a copy list ended.
enum class CopyListResult {
  kComplete,   // every file was copied
  kCancelled,  // the progress form's Cancel (or a request to quit)
  kStopped,    // the user declined to retry a file that failed
};

// Whether a device file is in use by a running program.
enum class LockState { kFree, kLocked, kLinkLost };

// What a copy list shows the user: the progress form and the retry question.
class CCopyListUi {
 public:
  // Shows the progress form, which observes `range` until CloseProgress.
  virtual void OpenProgress(CProgressRange& range) = 0;
  virtual void CloseProgress() = 0;
  // The Retry/Cancel question about `source` (a local path) that could not
  // be copied; true for Retry.
  virtual bool AskRetry(const fw::CNarrowString& source) = 0;

 protected:
  ~CCopyListUi() = default;
};

// The block size of copies, and the names a copy writes before it has
// the whole file: the target is replaced only by a complete copy.
inline constexpr size_t kCopyBlock = 64 * 1024;
inline constexpr char kPartSuffix[] = ".pqpart";
inline constexpr char kReplacedSuffix[] = ".pqold";
// How long Connect waits for the device to answer.
inline constexpr int kConnectWaitMs = 5000;

// Where the library is looked for: PELQUIN_RAPI alone when it is set (and
// not empty), else "librapi.so" in `program_folder` (a narrow host folder
// with its trailing separator), then the bare name for the system's library
// path.
std::vector<std::string> RapiLibraryCandidates(const fw::CNarrowString& program_folder);

// True iff `name` (a file name from the host or the device) has a code page
// 1252 form that converts back to the same name, and holds nothing a device
// name may not: no separator, wildcard, colon, quote, bar, angle bracket or
// control character. Its narrow form goes to *narrow.
bool DeviceSafeName(std::u16string_view name, fw::CNarrowString* narrow);

// Reference counted: hold it in a CRef (count 0 at creation).
class CDeviceLink final : public fw::CRefObject {
 public:
  // A link that loads the first of `candidates` that loads.
  explicit CDeviceLink(std::vector<std::string> candidates);

  // The process-wide link (created on first use with the candidates given
  // then), and its release at program end.
  static CDeviceLink& Instance(const fw::CNarrowString& program_folder);
  static void ReleaseInstance();

  // Loads the library (unless loaded) and, unless connected, releases it
  // again at once. True iff it could be loaded.
  bool LibraryPresent();
  // Connects (closing a connection first), waiting up to kConnectWaitMs for
  // the device. kNoDevice releases the library again.
  ConnectResult Connect();
  // Ends the connection and releases the library.
  void Disconnect();
  bool connected() const { return connected_; }
  bool library_loaded() const { return library_ != nullptr; }
  // True when the link itself failed in the last call (no library, a lost
  // or reset connection), as opposed to the device answering no.
  bool LinkFailed() const;

  bool FileExists(const fw::CNarrowString& path);
  bool IsDirectory(const fw::CNarrowString& path);
  bool DeleteFile(const fw::CNarrowString& path);
  // In use: the file exists and opening it for writing meets a sharing
  // violation. A read-only file is free.
  LockState FileLockState(const fw::CNarrowString& path);
  // Deletes a file in the way first.
  bool MoveFile(const fw::CNarrowString& from, const fw::CNarrowString& to);
  // Makes the folder and its missing parents; true iff it is a folder then.
  bool MakeFolders(const fw::CNarrowString& path);
  // Empty on failure.
  fw::CNarrowString ProgramsFolder();
  fw::CNarrowString ProgramFilesFolder();
  bool ShortcutTarget(const fw::CNarrowString& shortcut, fw::CNarrowString* target);
  bool CreateShortcut(const fw::CNarrowString& shortcut, const fw::CNarrowString& target);
  // Starts a program on the device and does not wait for it.
  bool StartProgram(const fw::CNarrowString& program, const fw::CNarrowString& argument);

  // The files (not folders) that `pattern` matches: its folder, a backslash
  // and each name.
  std::vector<fw::CNarrowString> ListFiles(const fw::CNarrowString& pattern);
  // The names of the root entries that are storage cards.
  std::vector<fw::CNarrowString> ListStorageCards();
  // Moves every file "<from>\*.<extension>" into folder `to` (made first),
  // replacing files of the same names; false at the first failed move.
  bool MoveByExtension(const fw::CNarrowString& from, const fw::CNarrowString& extension,
                       const fw::CNarrowString& to);
  // The first storage card holding a folder Nuvexa and Kelbrin\Kelbrin.rdb;
  // empty when none.
  fw::CNarrowString FindProductCard();

  // Copies local file `source` to device path `destination` in blocks of
  // kCopyBlock, through a temporary name that replaces the destination only
  // when the whole file arrived. A reset connection is reconnected once per
  // block and the block written again. `progress` (may be null) advances by
  // every block; with `per_file_range` its range is first reset to the
  // file's size. Returns kCopyDone, kCopyCancelled, kCopyDeviceFailed or
  // kCopyLocalFailed; after a failure the destination is as it was.
  int CopyFileToDevice(const fw::CNarrowString& source, const fw::CNarrowString& destination,
                       CProgressRange* progress, bool per_file_range);
  // Copies sources[i] to destinations[i] in order, under one progress form
  // over `range`. A file that fails asks the user; Retry copies it again
  // from its place in the range (reconnecting first when the link is
  // down), Cancel stops the list.
  CopyListResult CopyList(CProgressRange& range, const std::vector<fw::CNarrowString>& sources,
                          const std::vector<fw::CNarrowString>& destinations, CCopyListUi& ui);

 private:
  ~CDeviceLink() override;
  bool Load();
  void Unload();
  const platform::RapiFunctions* f() const { return library_ ? &library_->functions() : nullptr; }
  uint32_t Attributes(const fw::CNarrowString& path);
  fw::CNarrowString SpecialFolder(int number);
  int WriteBlock(uint32_t* file, const fw::CNarrowString& path, const char* data, uint32_t size,
                 int64_t offset);
  bool ReplaceWithPart(const fw::CNarrowString& part, const fw::CNarrowString& destination);

  std::vector<std::string> candidates_;
  std::unique_ptr<platform::RapiLibrary> library_;
  bool connected_ = false;
  fw::CNarrowString made_folder_;  // the last folder MakeFolders made or found
  std::vector<char> buffer_;       // one block of a copy
};

}  // namespace pelquin
