// Built without SDL2: there is no SDL audio.
#include "platform/wave_output.h"

namespace platform {

Result<std::unique_ptr<WaveOutput>> OpenSdlWaveOutput(const WaveFormat&, BufferDone) {
  return Status(StatusCode::kUnavailable, "built without SDL2");
}

}  // namespace platform
