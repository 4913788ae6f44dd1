/*
 * Reads and changes a few settings on the current device, and falls back to the host clock or to
 * fixed answers when no device is installed. The speech folder answer lives in the file-level
 * `g_speech_folder`, so only the first SpeechFolderPresent call looks at the file system, and
 * every later call reuses that answer until ForgetSpeechFolderAnswer resets it.
 */
#include "device/system_settings.h"

#include "platform/device.h"
#include "storage/file_operations.h"

namespace fw {
namespace {

// Three states, so that a kept "no" is distinct from a question that has not been asked yet.
enum class Answer { kUnknown, kNo, kYes };
Answer g_speech_folder = Answer::kUnknown;

}  // namespace

uint32_t DeviceSystemLanguage() {
  platform::Device* device = platform::CurrentDevice();
  return device ? device->SystemInfo().lcid : 0x0409;
}

LocalTimeRecord GetLocalTime(int32_t offset_seconds) {
  platform::Device* device = platform::CurrentDevice();
  const LocalTimeRecord now =
      device ? device->GetLocalTime()
             : platform::LocalTimeFromMilliseconds(platform::HostLocalMilliseconds());
  // A zero offset returns the reading as it is and skips the round trip through milliseconds.
  if (offset_seconds == 0) return now;
  int64_t ms = 0;
  platform::MillisecondsFromLocalTime(now, &ms);
  // The offset is widened to 64 bits before the multiplication, so no int32_t offset can overflow.
  // For example, 7200 seconds adds 7,200,000 ms.
  return platform::LocalTimeFromMilliseconds(ms + int64_t{offset_seconds} * 1000);
}

bool SetLocalTime(const LocalTimeRecord& time) {
  platform::Device* device = platform::CurrentDevice();
  return device != nullptr && device->SetLocalTime(time);
}

void SetBacklight(int32_t percent) {
  platform::Device* device = platform::CurrentDevice();
  if (device == nullptr) return;
  // The mask keeps the level in the range 0 to 22, because 255 × 9 / 100 is 22. Worked through:
  // 100 gives 9, 50 gives 4, 11 gives 99 / 100 = 0, and 356 masks to 100 and so gives 9.
  const uint32_t level = static_cast<uint32_t>(percent & 0xFF) * 9 / 100;
  platform::Registry& registry = device->registry();
  const platform::RegistryRoot root = platform::RegistryRoot::kCurrentUser;
  // CreateKey serves as the open step. If it fails, the function returns before writing any value
  // or signalling the event.
  if (!registry.CreateKey(root, u"ControlPanel\\Backlight").ok()) return;
  const platform::RegistryValue value = platform::RegistryValue::Dword(level);
  // The backlight is a wish: a level not kept leaves the old one.
  static_cast<void>(
      registry.SetValue(root, u"ControlPanel\\Backlight", u"ACBacklightLuminanceLevel", value));
  static_cast<void>(
      registry.SetValue(root, u"ControlPanel\\Backlight", u"BacklightLuminanceLevel", value));
  // The event is signalled even when a SetValue call failed.
  device->OpenEvent(u"BackLightChangeEvent", false, false)->Set();
}

bool SpeechFolderPresent() {
  if (g_speech_folder == Answer::kUnknown) {
    // The "\Orv Data\TTS" folder is tried first, and the card folder is looked at only when that
    // one is missing.
    const bool present = IsFolder("\\Orv Data\\TTS") || IsFolder("\\Storage Card\\TTS");
    g_speech_folder = present ? Answer::kYes : Answer::kNo;
  }
  return g_speech_folder == Answer::kYes;
}

// Forgetting the answer makes the next SpeechFolderPresent call look at the file system again.
void ForgetSpeechFolderAnswer() { g_speech_folder = Answer::kUnknown; }

uint32_t TickCount() { return platform::TickCount(); }

}  // namespace fw
