// The installer's sound services: the device volume, the process's mixer and
// playing a WAV file through it.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "wavemix/wave_mix.h"

namespace fw {

// The largest device volume, also the range of the voice page.
inline constexpr uint32_t kMaxDeviceVolume = 65535;

// Sets the wave-output volume to min(value, 65535) on both channels (the
// value in the low and the high 16 bits). True iff the platform took it.
bool SetDeviceVolume(uint32_t value);

// The process's mixer, made at application start and destroyed at its end
// (user-interface thread). CreateMixer replaces none that exists.
WaveMix* CreateMixer(WaveMix::OutputFactory open_output = {});
void DestroyMixer();
// Null when there is none: playing then does nothing.
WaveMix* Mixer();

// Plays the WAV file `file_name` through the process's mixer with `gain`
// (WaveMix::kUnityGain plays it unchanged) and, with `wait`, returns once it
// has been mixed to its end.
void PlaySoundFile(const CNarrowString& file_name, bool wait, int32_t gain);

}  // namespace fw
