// The device-link library: the remote API over the emulated device named by
// RAPI_DEVICE, through the same device layer the device's own programs use.
// It logs "rapi connect" when a connection is made and "rapi disconnect"
// when it ends. Built with RAPI_WITH_FAULTS it is the test variant, which
// injects the faults of RAPI_FAULT (rapi_faults.h) and logs each one.
#include "platform/rapi.h"

#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/device.h"
#include "platform/device_process.h"
#include "platform/unicode.h"
#include "rapi_faults.h"

// Gives the entry points default visibility, so a program that loads the library can look them up
// by name.
#define RAPI_EXPORT __attribute__((visibility("default")))

namespace {

using platform::FsStatus;

#ifdef RAPI_WITH_FAULTS
// Carries the fault counters across an unload: the destructor writes it and ReadFaults parses it
// back when the next load reads the faults.
constexpr const char* kStateVariable = "RAPI_FAULT_STATE";
#endif

// Turns a device file-system outcome into the device-side code that CeGetLastError reports; kOk
// gives 0.
uint32_t ErrorCode(FsStatus status) {
  switch (status) {
    case FsStatus::kOk:
      return 0;
    case FsStatus::kFileNotFound:
      return kCeErrorFileNotFound;
    case FsStatus::kPathNotFound:
      return kCeErrorPathNotFound;
    case FsStatus::kAccessDenied:
      return kCeErrorAccessDenied;
    case FsStatus::kSharingViolation:
      return kCeErrorSharingViolation;
    case FsStatus::kAlreadyExists:
      return kCeErrorAlreadyExists;
    case FsStatus::kNotEmpty:
      return kCeErrorDirNotEmpty;
    case FsStatus::kDiskFull:
      return kCeErrorDiskFull;
    case FsStatus::kIoError:
      return kCeErrorIo;
  }
  // Reached only for a value outside the enumerators, which is reported as an I/O error.
  return kCeErrorIo;
}

// A Status of the device's file system keeps the FsStatus in its code.
uint32_t ErrorCode(const platform::Status& status) {
  return ErrorCode(platform::FsStatusFromCode(status.code()));
}

// Paths from the desktop may lack the leading backslash.
std::u16string Rooted(const char16_t* path) {
  // A null path becomes the root alone; either slash counts as rooted, so "/a" is kept and "a"
  // becomes "\\a".
  std::u16string p = path ? path : u"";
  if (p.empty() || (p[0] != u'\\' && p[0] != u'/')) p.insert(p.begin(), u'\\');
  return p;
}

// One entry of the handle table. A file keeps its own write position, a find keeps the listing
// taken at FindFirst and the index of the next entry to hand out, and a process entry holds
// nothing.
struct OpenObject {
  enum Kind { kFile, kFind, kProcess };
  explicit OpenObject(Kind k) : kind(k) {}
  Kind kind;
  std::unique_ptr<platform::File> file;
  int64_t position = 0;
  std::vector<platform::FindEntry> entries;
  size_t next = 0;
};

// All of the library's state sits behind one mutex: the connection state, the open device, the
// handle table and the two error values. Every remote call locks, passes Admit, then works on
// device_; InitEx, Finish, Break and EndConnection are the only steps that change the state.
class Link {
 public:
  Link() {
    // Handle numbers differ between loads, so a handle kept from an earlier
    // load never names a new object.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The clock value is masked to 22 bits and spaced by 16, so the first handle lies between
    // 0x1000 and 0x1000 + 0x3FFFFF0; a value of 3 gives 0x1030. Add counts up by one from there.
    next_handle_ =
        0x1000u + static_cast<uint32_t>((now.tv_nsec / 64 + now.tv_sec * 7919) & 0x3FFFFFu) * 16;
  }
  // Runs when the library is unloaded or the process exits, ending any connection and joining a
  // delayed signaller first.
  ~Link() {
    std::unique_lock<std::mutex> hold(mutex_);
    EndConnection(hold);
#ifdef RAPI_WITH_FAULTS
    // Saves the counters under the current spec so the next load in this process resumes them.
    if (read_faults_)
      setenv(kStateVariable, platform::FormatFaultState(spec_, counters_).c_str(), 1);
#endif
  }

  // The return value only says whether an attempt began; the connection result arrives in
  // hrRapiInit, which is valid once the eventfd handed back as the event is readable.
  int32_t InitEx(RapiInit* init) {
    std::unique_lock<std::mutex> hold(mutex_);
    if (init == nullptr || init->cbSize != sizeof(RapiInit)) return kCeInvalidArgument;
    // A second InitEx without Uninit is refused, also while the first attempt is pending or has
    // failed.
    if (state_ != kIdle) return kCeFail;
#ifdef RAPI_WITH_FAULTS
    ReadFaults();
    if (!fault_error_.empty() || faults_.refuse) return kCeFail;
#endif
    event_fd_ = eventfd(0, EFD_CLOEXEC);
    if (event_fd_ < 0) return kCeFail;
    init->heRapiInit = static_cast<uint32_t>(event_fd_);
    // Preset so a caller that reads it before the event is signalled sees a failure.
    init->hrRapiInit = kCeFail;
    state_ = kPending;

    // An unset or empty variable, or a folder that does not open, leaves device_ null and the
    // outcome kCeNotReady.
    const char* folder = std::getenv("RAPI_DEVICE");
    device_.reset();
    if (folder && *folder) {
      if (auto opened = platform::Device::Open(folder); opened.ok()) device_ = std::move(*opened);
    }
    int32_t outcome = device_ ? kCeOk : kCeNotReady;
#ifdef RAPI_WITH_FAULTS
    // Counts the attempt as a call; a cut cable turns the outcome into a lost connection even
    // though the device was opened.
    if (counters_.cut || !CountCall()) outcome = kCeConnectionLost;
    // The event is never written, so a waiter returns only on its timeout, and the state stays
    // pending until Uninit.
    if (faults_.no_signal) return kCeOk;
    if (faults_.init_delay_ms > 0) {
      const auto delay = std::chrono::milliseconds(faults_.init_delay_ms);
      // The thread waits on cancel_ under the same mutex and calls Finish only if the delay passes
      // before EndConnection sets cancelled_; `init` must stay valid until then.
      signaller_ = std::thread([this, init, outcome, delay] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cancel_.wait_for(lock, delay, [this] { return cancelled_; })) Finish(init, outcome);
      });
      return kCeOk;
    }
#endif
    Finish(init, outcome);
    return kCeOk;
  }

  // Only an idle link refuses; a pending or failed attempt is ended like a connection.
  int32_t Uninit() {
    std::unique_lock<std::mutex> hold(mutex_);
    if (state_ == kIdle) return kCeFail;
    EndConnection(hold);
    return kCeOk;
  }

  // These two only read what the last remote call left; they do not pass Admit, so they neither
  // reset the values nor count as calls.
  int32_t TransportError() {
    std::lock_guard<std::mutex> hold(mutex_);
    return transport_error_;
  }
  uint32_t LastError() {
    std::lock_guard<std::mutex> hold(mutex_);
    return last_error_;
  }

  CeHandle FindFirst(const char16_t* pattern, CeFindData* data) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Admit() || !Valid(pattern) || !Valid(data)) return kCeInvalidHandle;
    OpenObject find(OpenObject::kFind);
    // The listing is taken once here; FindNext walks the stored copy, so later changes on the
    // device are not seen through this handle.
    const FsStatus status = device_->Find(Rooted(pattern), &find.entries);
    if (status != FsStatus::kOk) return Fail(ErrorCode(status)), kCeInvalidHandle;
    // An empty listing, or one whose names are all too long for a find record, fails as file not
    // found and takes no handle.
    if (!NextEntry(find, data)) return Fail(kCeErrorFileNotFound), kCeInvalidHandle;
    return Add(std::move(find));
  }

  int32_t FindNext(CeHandle handle, CeFindData* data) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Admit() || !Valid(data)) return 0;
    OpenObject* find = Lookup(handle, OpenObject::kFind);
    if (find == nullptr) return 0;
    if (!NextEntry(*find, data)) return Fail(kCeErrorNoMoreFiles), 0;
    return 1;
  }

  // CeFindClose passes find_only and so rejects file and process handles; CeCloseHandle closes any
  // kind. Erasing the entry destroys its File.
  int32_t Close(CeHandle handle, bool find_only) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Admit()) return 0;
    auto it = objects_.find(handle);
    if (it == objects_.end() || (find_only && it->second.kind != OpenObject::kFind)) {
      return Fail(kCeErrorInvalidHandle), 0;
    }
    objects_.erase(it);
    return 1;
  }

  uint32_t Attributes(const char16_t* path) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Admit() || !Valid(path)) return kCeInvalidAttributes;
    uint32_t attributes = 0;
    const FsStatus status = device_->GetAttributes(Rooted(path), &attributes);
    if (status != FsStatus::kOk) return Fail(ErrorCode(status)), kCeInvalidAttributes;
    return attributes;
  }

  CeHandle CreateFile(const char16_t* path, uint32_t access, uint32_t disposition) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Admit() || !Valid(path)) return kCeInvalidHandle;
    platform::OpenOptions options;
    // Only the write bit of `access` is looked at; reading needs no bit.
    options.write = (access & kCeGenericWrite) != 0;
    options.sequential = true;
    switch (disposition) {
      case kCeCreateNew:
        options.disposition = platform::Disposition::kCreateNew;
        break;
      case kCeCreateAlways:
        options.disposition = platform::Disposition::kCreateAlways;
        break;
      case kCeOpenExisting:
      case kCeTruncateExisting:
        options.disposition = platform::Disposition::kOpenExisting;
        break;
      case kCeOpenAlways:
        options.disposition = platform::Disposition::kOpenAlways;
        break;
      default:
        return Fail(kCeErrorInvalidParameter), kCeInvalidHandle;
    }
    // Every disposition that may create a file needs write access; opening or truncating an
    // existing file is checked after the open instead.
    const bool creates = disposition != kCeOpenExisting && disposition != kCeTruncateExisting;
    if (creates && !options.write) return Fail(kCeErrorAccessDenied), kCeInvalidHandle;
    platform::Result<std::unique_ptr<platform::File>> opened = device_->Open(Rooted(path), options);
    if (!opened.ok()) return Fail(ErrorCode(opened.status())), kCeInvalidHandle;
    std::unique_ptr<platform::File> file = std::move(*opened);
    // Truncation is done after opening by setting the size to 0; on failure the opened file is
    // dropped and no handle is made.
    if (disposition == kCeTruncateExisting && (!options.write || !file->SetSize(0))) {
      return Fail(options.write ? ErrorCode(file->status()) : kCeErrorAccessDenied),
             kCeInvalidHandle;
    }
    OpenObject object(OpenObject::kFile);
    object.file = std::move(file);
    return Add(std::move(object));
  }

  // Writes at the handle's own position and advances it by what was written; *written is cleared
  // first so it reads 0 on the failure paths.
  int32_t Write(CeHandle handle, const void* buffer, uint32_t count, uint32_t* written) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (written) *written = 0;
    if (!Admit() || !Valid(written) || (count > 0 && !Valid(buffer))) return 0;
    OpenObject* file = Lookup(handle, OpenObject::kFile);
    if (file == nullptr) return 0;
    uint32_t allowed = count;
#ifdef RAPI_WITH_FAULTS
    ++counters_.writes;
    // Counts write calls over the whole library, so an entry n in reset_writes breaks the
    // connection on the nth write call, handles included.
    for (int64_t n : faults_.reset_writes) {
      if (n == counters_.writes) {
        Log({"rapi", "fault", "reset-write", std::to_string(n)});
        Break(kCeConnectionReset);
        return 0;
      }
    }
    if (faults_.full_after >= 0) {
      // full_after caps the total bytes written: with full_after 100, 80 already written and a
      // count of 50, 20 bytes are written and the call then fails as disk full.
      const int64_t room = faults_.full_after - counters_.bytes;
      if (room < static_cast<int64_t>(count)) allowed = room > 0 ? static_cast<uint32_t>(room) : 0;
    }
#endif
    // A zero-byte write touches no file and succeeds.
    if (allowed > 0 && !file->file->WriteAt(buffer, allowed, file->position)) {
      return Fail(ErrorCode(file->file->status())), 0;
    }
    file->position += allowed;
    *written = allowed;
#ifdef RAPI_WITH_FAULTS
    counters_.bytes += allowed;
    if (allowed < count) {
      Log({"rapi", "fault", "full-after", std::to_string(faults_.full_after)});
      return Fail(kCeErrorDiskFull), 0;
    }
#endif
    return 1;
  }

  // Only the stored position moves; nothing reaches the file, so a position past its end is
  // accepted.
  uint32_t Seek(CeHandle handle, int32_t distance, int32_t* distance_high, uint32_t method) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Admit()) return kCeInvalidAttributes;
    OpenObject* file = Lookup(handle, OpenObject::kFile);
    if (file == nullptr) return kCeInvalidAttributes;
    int64_t move = distance;
    if (distance_high) {
      // Without distance_high the 32-bit distance is sign-extended; with it the two halves form
      // one signed 64-bit move, so high -1 and low 0xFFFFFFF0 give -16.
      move = static_cast<int64_t>(
          (static_cast<uint64_t>(static_cast<uint32_t>(*distance_high)) << 32) |
          static_cast<uint32_t>(distance));
    }
    int64_t base = 0;
    if (method == kCeFileCurrent) {
      base = file->position;
    } else if (method == kCeFileEnd) {
      base = file->file->Size();
      if (base < 0) return Fail(ErrorCode(file->file->status())), kCeInvalidAttributes;
    } else if (method != kCeFileBegin) {
      return Fail(kCeErrorInvalidParameter), kCeInvalidAttributes;
    }
    // Rejects a result below zero or above INT64_MAX before it is computed, so base + move never
    // overflows.
    if ((move < 0 && base + move < 0) || (move > 0 && base > INT64_MAX - move)) {
      return Fail(kCeErrorInvalidParameter), kCeInvalidAttributes;
    }
    file->position = base + move;
    if (distance_high)
      *distance_high = static_cast<int32_t>(static_cast<uint64_t>(file->position) >> 32);
    // A position whose low half is 0xFFFFFFFF looks like the failure value; Admit cleared the last
    // error, so CeGetLastError tells the two apart.
    return static_cast<uint32_t>(file->position);
  }

  int32_t Delete(const char16_t* path) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Admit() || !Valid(path)) return 0;
    return Outcome(device_->DeleteFile(Rooted(path)));
  }

  int32_t Move(const char16_t* from, const char16_t* to) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Admit() || !Valid(from) || !Valid(to)) return 0;
    return Outcome(device_->MoveFile(Rooted(from), Rooted(to)));
  }

  int32_t MakeDirectory(const char16_t* path) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Admit() || !Valid(path)) return 0;
    return Outcome(device_->CreateDirectory(Rooted(path)));
  }

  uint32_t SpecialFolder(int32_t number, uint32_t length, char16_t* buffer) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Admit() || !Valid(buffer)) return 0;
    std::u16string path;
    if (!device_->SpecialFolder(number, &path)) return Fail(kCeErrorInvalidParameter), 0;
    // Succeeds only when the path and its terminating zero fit in `length` characters; the return
    // counts the characters without the zero.
    if (path.size() >= length) return Fail(kCeErrorInsufficientBuffer), 0;
    std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    return static_cast<uint32_t>(path.size());
  }

  uint32_t CreateShortcut(const char16_t* shortcut, const char16_t* target) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Admit() || !Valid(shortcut) || !Valid(target)) return 0;
    // The target is passed as given, without a leading backslash added; Outcome gives 1 or 0.
    return static_cast<uint32_t>(Outcome(device_->CreateShortcut(Rooted(shortcut), target)));
  }

  int32_t ShortcutTarget(const char16_t* shortcut, char16_t* buffer, int32_t length) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Admit() || !Valid(shortcut) || !Valid(buffer)) return 0;
    std::u16string target;
    const FsStatus status = device_->ReadShortcut(Rooted(shortcut), &target);
    if (status != FsStatus::kOk) return Fail(ErrorCode(status)), 0;
    // `length` counts characters including the terminating zero, so a 5-character target needs a
    // length of 6.
    if (length < 1 || target.size() >= static_cast<size_t>(length)) {
      return Fail(kCeErrorInsufficientBuffer), 0;
    }
    std::memcpy(buffer, target.c_str(), (target.size() + 1) * sizeof(char16_t));
    return 1;
  }

  int32_t StartProgram(const char16_t* program, const char16_t* command_line,
                       CeProcessInformation* info) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Admit() || !Valid(program)) return 0;
    // The program is started detached and not tracked afterwards.
    const platform::Result<int> started = platform::StartDetachedDeviceProgram(
        *device_, Rooted(program), command_line ? command_line : u"");
    if (!started.ok()) return Fail(ErrorCode(started.status())), 0;
    const int pid = *started;
    if (info) {
      *info = CeProcessInformation();
      // Placeholder handles: only CeCloseHandle accepts them, and the process and thread ids are
      // both the pid.
      info->hProcess = Add(OpenObject(OpenObject::kProcess));
      info->hThread = Add(OpenObject(OpenObject::kProcess));
      info->dwProcessId = static_cast<uint32_t>(pid);
      info->dwThreadId = static_cast<uint32_t>(pid);
    }
    return 1;
  }

 private:
  // kFailed comes only from Finish with a failed outcome, kBroken only from Break; both refuse
  // calls until Uninit.
  enum State { kIdle, kPending, kConnected, kFailed, kBroken };

  static bool Valid(const void* pointer) { return pointer != nullptr; }

  // Logs only while a device is open, so nothing is logged for an attempt without one.
  void Log(std::initializer_list<std::string_view> fields) {
    if (device_) device_->Log(fields);
  }

  // Called with the lock held: the attempt has ended with `outcome`.
  void Finish(RapiInit* init, int32_t outcome) {
    init->hrRapiInit = outcome;
    state_ = outcome == kCeOk ? kConnected : kFailed;
    if (state_ == kConnected) Log({"rapi", "connect"});
    const uint64_t one = 1;
    // Adding 1 to the eventfd makes the descriptor readable, which is what WaitForEvent waits for.
    if (::write(event_fd_, &one, sizeof one) < 0) {
      // An eventfd write fails only on overflow; it is signalled either way.
    }
  }

  // Entered with the lock held; it is dropped while joining because the signaller needs the mutex
  // to wake. Joining before the state is cleared keeps a late Finish from marking the new idle
  // link connected.
  void EndConnection(std::unique_lock<std::mutex>& hold) {
    if (signaller_.joinable()) {
      cancelled_ = true;
      cancel_.notify_all();
      hold.unlock();
      signaller_.join();
      hold.lock();
      cancelled_ = false;
    }
    // Logged only for a link that had connected, and before device_ is reset, since Log needs the
    // device.
    if (state_ == kConnected || state_ == kBroken) Log({"rapi", "disconnect"});
    objects_.clear();
    device_.reset();
    if (event_fd_ >= 0) ::close(event_fd_);
    event_fd_ = -1;
    state_ = kIdle;
    // The device-side last error is kept; only the transport error is cleared.
    transport_error_ = kCeOk;
  }

  // Every remote call starts here: true when the connection serves it.
  bool Admit() {
    // Every call starts with a cleared last error, and a refused call reports kCeErrorIo.
    last_error_ = 0;
    if (state_ != kConnected) {
      // A link that was never connected reports kCeNotConnected, while a broken one keeps the
      // error Break recorded.
      if (state_ != kBroken) transport_error_ = kCeNotConnected;
      last_error_ = kCeErrorIo;
      return false;
    }
#ifdef RAPI_WITH_FAULTS
    // In the test variant each admitted call counts toward the cut, and the call that reaches it
    // breaks the link as a lost connection.
    if (!CountCall()) {
      Break(kCeConnectionLost);
      last_error_ = kCeErrorIo;
      return false;
    }
#endif
    transport_error_ = kCeOk;
    return true;
  }

#ifdef RAPI_WITH_FAULTS
  // RAPI_FAULT as it is now; counts made under the same value carry on.
  void ReadFaults() {
    const char* spec = std::getenv("RAPI_FAULT");
    // The same spec as the last read keeps the parsed faults and the running counts; a new spec is
    // parsed again and its counters reloaded from the state variable.
    if (read_faults_ && spec_ == (spec ? spec : "")) return;
    read_faults_ = true;
    spec_ = spec ? spec : "";
    fault_error_.clear();
    // A spec that fails to parse is reported on stderr and left in fault_error_, which makes every
    // later InitEx refuse.
    if (!platform::ParseRapiFaults(spec_, &faults_, &fault_error_)) {
      std::fprintf(stderr, "librapi: RAPI_FAULT: %s\n", fault_error_.c_str());
    }
    const char* state = std::getenv(kStateVariable);
    counters_ = platform::ParseFaultState(state ? state : "", spec_);
  }

  // Counts a call; false once the cable is cut.
  bool CountCall() {
    if (counters_.cut) return false;
    // With cut_after 3 the first three calls pass and raise the count to 3, the fourth cuts, and
    // every later call fails on the cut flag.
    if (faults_.cut_after >= 0 && counters_.calls >= faults_.cut_after) {
      counters_.cut = true;
      Log({"rapi", "fault", "cut-after", std::to_string(faults_.cut_after)});
      return false;
    }
    ++counters_.calls;
    return true;
  }
#endif

  // The connection is gone: its handles die with it.
  void Break(int32_t transport_error) {
    // Admit refuses every call from here until Uninit; the device stays open until then.
    state_ = kBroken;
    transport_error_ = transport_error;
    last_error_ = kCeErrorIo;
    objects_.clear();
  }

  void Fail(uint32_t error) { last_error_ = error; }
  int32_t Outcome(FsStatus status) {
    if (status == FsStatus::kOk) return 1;
    Fail(ErrorCode(status));
    return 0;
  }

  // Skips 0, the invalid handle and numbers in use, so a count that wraps past 0xFFFFFFFF never
  // hands out either of the first two.
  CeHandle Add(OpenObject object) {
    CeHandle handle;
    do {
      handle = next_handle_++;
    } while (handle == kCeInvalidHandle || handle == 0 || objects_.count(handle) != 0);
    objects_.emplace(handle, std::move(object));
    return handle;
  }

  // A handle of another kind fails the same way as an unknown one.
  OpenObject* Lookup(CeHandle handle, OpenObject::Kind kind) {
    auto it = objects_.find(handle);
    if (it == objects_.end() || it->second.kind != kind) {
      Fail(kCeErrorInvalidHandle);
      return nullptr;
    }
    return &it->second;
  }

  // Fills `data` with the next entry that fits a find record.
  static bool NextEntry(OpenObject& find, CeFindData* data) {
    while (find.next < find.entries.size()) {
      const platform::FindEntry& entry = find.entries[find.next++];
      // A name needs its terminating zero to fit, so names of 260 or more characters are skipped;
      // the times and dwOID stay zero.
      if (entry.name.size() >= std::size(data->cFileName)) continue;
      *data = CeFindData();
      data->dwFileAttributes = entry.attributes;
      data->nFileSizeHigh = static_cast<uint32_t>(static_cast<uint64_t>(entry.size) >> 32);
      data->nFileSizeLow = static_cast<uint32_t>(entry.size);
      std::memcpy(data->cFileName, entry.name.c_str(), (entry.name.size() + 1) * sizeof(char16_t));
      return true;
    }
    return false;
  }

  // Guards every field below, including for the signaller thread.
  std::mutex mutex_;
  std::condition_variable cancel_;
  bool cancelled_ = false;
  std::thread signaller_;
  State state_ = kIdle;
  // -1 while no attempt is open; owned here and closed by EndConnection.
  int event_fd_ = -1;
  int32_t transport_error_ = kCeOk;
  uint32_t last_error_ = 0;
  std::unique_ptr<platform::Device> device_;
  std::map<CeHandle, OpenObject> objects_;
  // The constructor replaces this with its clock-derived start.
  CeHandle next_handle_ = 0x1000;
#ifdef RAPI_WITH_FAULTS
  bool read_faults_ = false;
  std::string spec_;
  std::string fault_error_;
  platform::RapiFaults faults_;
  platform::RapiFaultCounters counters_;
#endif
};

// Built on the first call into the library and destroyed by ~Link at unload or exit, so one
// connection serves the whole process.
Link& TheLink() {
  static Link link;
  return link;
}

}  // namespace

extern "C" {

// Each export forwards to the one Link; arguments the header marks as ignored are left unnamed.
RAPI_EXPORT int32_t CeRapiInitEx(RapiInit* init) { return TheLink().InitEx(init); }
RAPI_EXPORT int32_t CeRapiUninit() { return TheLink().Uninit(); }
RAPI_EXPORT int32_t CeRapiGetError() { return TheLink().TransportError(); }
RAPI_EXPORT uint32_t CeGetLastError() { return TheLink().LastError(); }

RAPI_EXPORT CeHandle CeFindFirstFile(const char16_t* pattern, CeFindData* data) {
  return TheLink().FindFirst(pattern, data);
}
RAPI_EXPORT int32_t CeFindNextFile(CeHandle find, CeFindData* data) {
  return TheLink().FindNext(find, data);
}
RAPI_EXPORT int32_t CeFindClose(CeHandle find) { return TheLink().Close(find, true); }
RAPI_EXPORT uint32_t CeGetFileAttributes(const char16_t* path) {
  return TheLink().Attributes(path);
}

RAPI_EXPORT CeHandle CeCreateFile(const char16_t* path, uint32_t access, uint32_t /*share*/,
                                  void* /*security*/, uint32_t disposition, uint32_t /*attributes*/,
                                  CeHandle /*template_file*/) {
  return TheLink().CreateFile(path, access, disposition);
}
RAPI_EXPORT int32_t CeWriteFile(CeHandle file, const void* buffer, uint32_t count,
                                uint32_t* written, void* /*overlapped*/) {
  return TheLink().Write(file, buffer, count, written);
}
RAPI_EXPORT uint32_t CeSetFilePointer(CeHandle file, int32_t distance, int32_t* distance_high,
                                      uint32_t method) {
  return TheLink().Seek(file, distance, distance_high, method);
}
RAPI_EXPORT int32_t CeCloseHandle(CeHandle handle) { return TheLink().Close(handle, false); }
RAPI_EXPORT int32_t CeDeleteFile(const char16_t* path) { return TheLink().Delete(path); }
RAPI_EXPORT int32_t CeMoveFile(const char16_t* from, const char16_t* to) {
  return TheLink().Move(from, to);
}
RAPI_EXPORT int32_t CeCreateDirectory(const char16_t* path, void* /*security*/) {
  return TheLink().MakeDirectory(path);
}
RAPI_EXPORT uint32_t CeGetSpecialFolderPath(int32_t folder, uint32_t length, char16_t* buffer) {
  return TheLink().SpecialFolder(folder, length, buffer);
}
RAPI_EXPORT uint32_t CeSHCreateShortcut(const char16_t* shortcut, const char16_t* target) {
  return TheLink().CreateShortcut(shortcut, target);
}
RAPI_EXPORT int32_t CeSHGetShortcutTarget(const char16_t* shortcut, char16_t* target,
                                          int32_t length) {
  return TheLink().ShortcutTarget(shortcut, target, length);
}
RAPI_EXPORT int32_t CeCreateProcess(const char16_t* program, const char16_t* command_line,
                                    void* /*process_security*/, void* /*thread_security*/,
                                    int32_t /*inherit*/, uint32_t /*flags*/, void* /*environment*/,
                                    const char16_t* /*folder*/, void* /*startup*/,
                                    CeProcessInformation* info) {
  return TheLink().StartProgram(program, command_line, info);
}

}  // extern "C"

// The exported functions must have the types programs look them up as.
static_assert(std::is_same_v<decltype(&CeRapiInitEx), CeRapiInitExFunction>);
static_assert(std::is_same_v<decltype(&CeRapiUninit), CeRapiUninitFunction>);
static_assert(std::is_same_v<decltype(&CeRapiGetError), CeRapiGetErrorFunction>);
static_assert(std::is_same_v<decltype(&CeGetLastError), CeGetLastErrorFunction>);
static_assert(std::is_same_v<decltype(&CeFindFirstFile), CeFindFirstFileFunction>);
static_assert(std::is_same_v<decltype(&CeFindNextFile), CeFindNextFileFunction>);
static_assert(std::is_same_v<decltype(&CeFindClose), CeFindCloseFunction>);
static_assert(std::is_same_v<decltype(&CeGetFileAttributes), CeGetFileAttributesFunction>);
static_assert(std::is_same_v<decltype(&CeCreateFile), CeCreateFileFunction>);
static_assert(std::is_same_v<decltype(&CeWriteFile), CeWriteFileFunction>);
static_assert(std::is_same_v<decltype(&CeSetFilePointer), CeSetFilePointerFunction>);
static_assert(std::is_same_v<decltype(&CeCloseHandle), CeCloseHandleFunction>);
static_assert(std::is_same_v<decltype(&CeDeleteFile), CeDeleteFileFunction>);
static_assert(std::is_same_v<decltype(&CeMoveFile), CeMoveFileFunction>);
static_assert(std::is_same_v<decltype(&CeCreateDirectory), CeCreateDirectoryFunction>);
static_assert(std::is_same_v<decltype(&CeGetSpecialFolderPath), CeGetSpecialFolderPathFunction>);
static_assert(std::is_same_v<decltype(&CeSHCreateShortcut), CeSHCreateShortcutFunction>);
static_assert(std::is_same_v<decltype(&CeSHGetShortcutTarget), CeSHGetShortcutTargetFunction>);
static_assert(std::is_same_v<decltype(&CeCreateProcess), CeCreateProcessFunction>);
