// The choice of wave output from the environment, and the wave volume.
#include "platform/wave_output.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/device.h"

namespace platform {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The volume as last set or read: the audio thread asks for it at every
// fill and must not read the device's state file each time.
std::atomic<uint32_t> g_volume{0xFFFFFFFF};
std::atomic<bool> g_volume_known{false};

}  // namespace

std::unique_ptr<WaveOutput> OpenWaveOutputFromEnvironment(const WaveFormat& format,
                                                          BufferDone done) {
  const std::string wav_path = Environment("CEDEV_AUDIO_OUT");
  if (!wav_path.empty()) {
    auto sink = OpenRealTimeSink(format, done, wav_path);
    if (sink.ok()) return std::move(*sink);
    std::fprintf(stderr, "CEDEV_AUDIO_OUT: %s; the sound plays into nothing\n",
                 sink.status().message().c_str());
  } else {
    const std::string display = Environment("CEDEV_DISPLAY");
    const bool have_screen =
        !Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty();
    if (display == "sdl" || (display.empty() && have_screen)) {
      auto output = OpenSdlWaveOutput(format, done);
      if (output.ok()) return std::move(*output);
    }
  }
  // Fails only for a format no output plays.
  auto sink = OpenRealTimeSink(format, std::move(done), "");
  return sink.ok() ? std::move(*sink) : nullptr;
}

bool SetWaveOutVolume(uint32_t volume) {
  if (Device* device = CurrentDevice()) device->SetWaveVolume(volume);
  g_volume = volume;
  g_volume_known = true;
  return true;
}

uint32_t GetWaveOutVolume() {
  if (!g_volume_known.exchange(true)) {
    if (Device* device = CurrentDevice()) g_volume = device->WaveVolume();
  }
  return g_volume;
}

}  // namespace platform
