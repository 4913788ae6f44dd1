// The few system settings the installer reads or changes: the local clock,
// the display backlight, the presence of the speech engine's folder, and the
// tick count. They act on the process's device (platform::CurrentDevice);
// on the host the clock is the host's and the rest does nothing.
#pragma once

#include <cstdint>

#include "platform/device_clock.h"

namespace fw {

// year, month, day of week, day, hour, minute, second, milliseconds.
using LocalTimeRecord = platform::LocalTime;

// The current local time plus `offset_seconds`.
LocalTimeRecord GetLocalTime(int32_t offset_seconds);
// Sets the device's clock; false for a record that names no real moment or
// when there is no device.
bool SetLocalTime(const LocalTimeRecord& time);

// Writes the backlight level (percent AND 0xFF) * 9 / 100 to both luminance
// values of "ControlPanel\Backlight" (current user) and signals
// "BackLightChangeEvent"; nothing when the key cannot be opened.
void SetBacklight(int32_t percent);

// Whether "\Orv Data\TTS", or else "\Storage Card\TTS", is a folder; asked
// once and kept.
bool SpeechFolderPresent();
// Drops the kept answer (tests).
void ForgetSpeechFolderAnswer();

// The device's default language identifier (device.ini lcid), or US English
// (0x0409) without a device. Device programs install it as the system
// language source of the language files.
uint32_t DeviceSystemLanguage();

// Milliseconds of the system's monotonic counter, wrapping at 2^32.
uint32_t TickCount();

}  // namespace fw
