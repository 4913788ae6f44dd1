// Finds the format and the samples of a WAV file by walking its chunks
// (sound_format.md): what the player needs before it plays a file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"
#include "storage/stream.h"

namespace fw {

struct WavLayout {
  int32_t channels = 0;
  int32_t rate = 0;  // frames per second
  int32_t bits = 0;  // per sample
  int64_t data_offset = 0;
  int64_t data_bytes = 0;  // cut to what the file holds
};

// Reads the layout of the WAV file in `stream` (positioned anywhere; left
// anywhere). Refuses, as kCorrupt with `name` and the offset: a file without
// "RIFF"/"WAVE", "fmt " or "data", a "fmt " shorter than 16 bytes or after
// "data", zero channels, a zero rate, fewer than 8 bits or bits that are not
// whole bytes.
platform::Result<WavLayout> ReadWavLayout(CStream& stream, const std::string& name);

}  // namespace fw
