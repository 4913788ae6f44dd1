// The device's clock, volume, kernel requests, storage-card volumes and
// named events.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <map>

#include "platform/device.h"
#include "platform/ini_file.h"
#include "platform/unicode.h"

namespace platform {
namespace {

// Pads to eight upper-case hex digits after "0x". For example, 255 becomes "0x000000FF". These
// strings go into state.ini and the log, and WaveVolume reads them back with base 0, which accepts
// the 0x prefix.
std::string Hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, v);
  return text;
}

// Named events live in the process, by device folder and folded name.
std::mutex g_events_mutex;
// The key holds the device folder, so devices in one process keep separate events, and the folded
// name, so names differing only in case meet. Each entry is a weak_ptr: once every holder drops
// the event, the next open of that name makes a fresh one in the same slot.
std::map<std::pair<std::string, std::u16string>, std::weak_ptr<DeviceEvent>> g_events;

}  // namespace

// Returns an empty string when state.ini is missing, cannot be read, does not parse or lacks the
// key. Callers take empty to mean the value was never set.
std::string Device::ReadState(const char* section, const char* key) {
  const Result<std::string> text = files_.load()->Read(folder_ + "/state.ini");
  IniFile ini;
  if (!text.ok() || !ini.Parse(*text).ok()) return {};
  const std::string* value = ini.Get(section, key);
  return value ? *value : std::string();
}

// The exclusive flock on run/state.lock keeps read, change and write of state.ini whole across
// processes. Closing the descriptor releases it. Returns false when the lock file cannot be opened
// or the write fails.
bool Device::WriteState(const char* section, const char* key, const std::string& value) {
  const std::string lock = folder_ + "/run/state.lock";
  MakeDirectories(folder_ + "/run");
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  DeviceFiles& files = *files_.load();
  const std::string path = folder_ + "/state.ini";
  const Result<std::string> text = files.Read(path);
  IniFile ini;
  // A state.ini that cannot be read is not written over: what it keeps
  // besides this value would be lost. A missing one is started afresh.
  bool ok = text.ok() || text.status().code() == StatusCode::kNotFound;
  if (ok) {
    // A state.ini that reads but does not parse starts afresh too.
    if (!text.ok() || !ini.Parse(*text).ok()) static_cast<void>(ini.Parse(""));
    ini.Set(section, key, value);
    // Replace writes the whole text, and the tests expect state.ini to hold either the old content
    // or the new after a failure.
    ok = files.Replace(path, ini.Text()).ok();
  }
  ::close(fd);
  return ok;
}

// The device clock is the host clock plus a stored offset in milliseconds. An unset offset reads
// as empty, which strtoll turns into 0, so an unset clock follows the host.
LocalTime Device::GetLocalTime() {
  const std::string offset = ReadState("clock", "offset_ms");
  return LocalTimeFromMilliseconds(HostLocalMilliseconds() +
                                   std::strtoll(offset.c_str(), nullptr, 10));
}

// Only the difference from the host is stored, so the set clock keeps running afterwards. A time
// that MillisecondsFromLocalTime rejects (the tests use a February 29 in a non-leap year and month
// 13) writes and logs nothing. The log line follows only a kept write.
bool Device::SetLocalTime(const LocalTime& time) {
  int64_t ms = 0;
  if (!MillisecondsFromLocalTime(time, &ms)) return false;
  if (!WriteState("clock", "offset_ms", std::to_string(ms - HostLocalMilliseconds()))) return false;
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  Log({"clock", text});
  return true;
}

// A volume never set reads as 0xFFFFFFFF.
uint32_t Device::WaveVolume() {
  const std::string value = ReadState("wave", "volume");
  return value.empty() ? 0xFFFFFFFFu
                       : static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
}

bool Device::SetWaveVolume(uint32_t volume) {
  if (!WriteState("wave", "volume", Hex32(volume))) return false;
  Log({"volume", Hex32(volume)});
  return true;
}

// Only kKernelReboot is accepted. Every other code is logged in hex and refused.
bool Device::KernelIoControl(uint32_t code) {
  if (code == kKernelReboot) {
    Log({"reboot"});
    return true;
  }
  Log({"kernel", Hex32(code)});
  return false;
}

Result<std::unique_ptr<VolumeDevice>> Device::OpenVolume(std::u16string_view path) {
  ResolvedPath r;
  FsStatus status = Resolve(path, &r);
  // A path that resolves to something other than a card volume is reported as path-not-found, and
  // the message and file carry the device path.
  if (status == FsStatus::kOk && r.kind != ResolvedPath::kVolume) status = FsStatus::kPathNotFound;
  if (status != FsStatus::kOk) {
    return ToStatus(status, "no card volume " + Utf16ToUtf8(path), Utf16ToUtf8(path));
  }
  return std::unique_ptr<VolumeDevice>(new VolumeDevice(*this, r.card));
}

// The card's volume path is resolved again on each call, so a card gone since opening refuses.
// Acceptance also needs the configuration's rule for this card and code. Each call is logged with
// 1 or 0.
bool VolumeDevice::Control(uint32_t code) {
  ResolvedPath r;
  const std::u16string path = u"\\" + card_ + u"\\Vol:";
  const bool present =
      device_.Resolve(path, &r) == FsStatus::kOk && r.kind == ResolvedPath::kVolume;
  const bool accepted = present && device_.config()->VolumeAccepts(card_, code);
  device_.Log({"ioctl", Utf16ToUtf8(path), Hex32(code), accepted ? "1" : "0"});
  return accepted;
}

std::shared_ptr<DeviceEvent> Device::OpenEvent(std::u16string_view name, bool manual_reset,
                                               bool initially_signalled) {
  // An unnamed event is private to its caller. Its null device means Set logs nothing.
  if (name.empty()) {
    return std::make_shared<DeviceEvent>(nullptr, std::u16string(), manual_reset,
                                         initially_signalled);
  }
  std::lock_guard<std::mutex> hold(g_events_mutex);
  auto& slot = g_events[{folder_, FoldedCopy(name)}];
  // A live event of this name is returned as it is, and the flags of this call are ignored.
  if (std::shared_ptr<DeviceEvent> existing = slot.lock()) return existing;
  auto event =
      std::make_shared<DeviceEvent>(this, std::u16string(name), manual_reset, initially_signalled);
  slot = event;
  return event;
}

void DeviceEvent::Set() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    signalled_ = true;
  }
  // Notifying after the lock is released lets woken waiters take the mutex at once.
  changed_.notify_all();
  if (device_) device_->Log({"event", Utf16ToUtf8(name_), "set"});
}

void DeviceEvent::Reset() {
  std::lock_guard<std::mutex> hold(mutex_);
  signalled_ = false;
}

bool DeviceEvent::Wait(int64_t timeout_ms) {
  std::unique_lock<std::mutex> hold(mutex_);
  const auto ready = [this] { return signalled_; };
  // A negative timeout waits without limit, and zero only polls.
  const bool got = timeout_ms < 0
                       ? (changed_.wait(hold, ready), true)
                       : changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), ready);
  // For an auto-reset event, the first waiter to see the signal clears it under the mutex. Any
  // other woken waiter finds the predicate false and keeps waiting, so one Set releases one
  // waiter.
  if (got && !manual_reset_) signalled_ = false;
  return got;
}

}  // namespace platform
