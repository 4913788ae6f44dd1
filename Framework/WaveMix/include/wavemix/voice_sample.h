// Voice sample files (.snd) turned into WAV files the mixer plays
// (sound_format.md).
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"
#include "platform/status.h"

namespace fw {

// Decodes the coded part of a voice sample (the bytes after its 12-byte
// header) into `samples`. Fails (kCorrupt) for an unknown coding or a byte
// count other than what `coding` and `count` ask for.
platform::Status DecodeVoiceSample(uint32_t coding, uint32_t count, const uint8_t* data,
                                   int64_t size, std::vector<int16_t>* samples);

// Converts the voice sample file `sample_path` into the WAV file `wav_path`
// (created or replaced), a chunk at a time. On failure no WAV file is left
// at `wav_path`: what was written is deleted, so nothing half-written is
// ever played.
platform::Status ConvertVoiceSample(const CNarrowString& sample_path,
                                    const CNarrowString& wav_path);

}  // namespace fw
