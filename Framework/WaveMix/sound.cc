/*
 * Holds the process's one mixer in a file-level pointer and builds device volume and one-shot WAV
 * playback on top of it. Once DestroyMixer has cleared that pointer, playback calls do nothing.
 */
#include "wavemix/sound.h"

#include <algorithm>

#include "platform/wave_output.h"
#include "wavemix/wav_sound.h"

namespace fw {
namespace {

WaveMix* g_mixer = nullptr;

}  // namespace

bool SetDeviceVolume(uint32_t value) {
  uint32_t volume = std::min(value, kMaxDeviceVolume);
  // The clamped value is copied into the high half, so 0x1234 becomes 0x12341234 and both channels
  // get the same level.
  volume |= volume << 16;
  return platform::SetWaveOutVolume(volume);
}

WaveMix* CreateMixer(WaveMix::OutputFactory open_output) {
  if (!g_mixer) g_mixer = new WaveMix(std::move(open_output));
  return g_mixer;
}

void DestroyMixer() {
  delete g_mixer;
  g_mixer = nullptr;
}

WaveMix* Mixer() { return g_mixer; }

void PlaySoundFile(const CNarrowString& file_name, bool wait, int32_t gain) {
  WaveMix* mixer = Mixer();
  if (!mixer) return;
  CRef<CMixSound> sound = MakeRef<CWavSound>(file_name);
  mixer->Play(sound.get(), gain);
  if (wait) mixer->Wait(sound.get());
  // The sound is released through the mixer, so its reference count drops under the channel lock
  // while the mixing thread may still hold it.
  mixer->ReleaseSound(std::move(sound));
}

}  // namespace fw
