// Built without SDL2: there is no SDL audio.
#include "platform/wave_output.h"

namespace platform {

std::unique_ptr<WaveOutput> OpenSdlWaveOutput(const WaveFormat&, BufferDone, std::string* why) {
  *why = "built without SDL2";
  return nullptr;
}

}  // namespace platform
