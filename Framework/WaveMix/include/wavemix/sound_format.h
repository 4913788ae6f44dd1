// Layout of voice sample files (.snd) and of the WAV files the installer
// writes from them and plays. sound_format.md beside this file describes the
// bytes and what the readers refuse.
#pragma once

#include <cstdint>

namespace fw::sound_format {

// Voice sample file: u32 coding, u32 (not used), u32 sample count n, then the
// coded samples.
inline constexpr int32_t kSampleHeaderSize = 12;
inline constexpr uint32_t kCodingPcm16 = 0;     // n signed 16-bit samples
inline constexpr uint32_t kCodingImaAdpcm = 1;  // ceil(n / 2) bytes, high nibble first

// The WAV file the conversion writes: RIFF, a 16-byte fmt chunk, a fact
// chunk holding n, the data chunk; mono 16-bit at 16000 Hz whatever the
// sample file says.
inline constexpr int32_t kConvertedHeaderSize = 56;
inline constexpr int32_t kConvertedRate = 16000;
static_assert(kConvertedHeaderSize == 12 + (8 + 16) + (8 + 4) + 8);

// Chunk walking of WAV files: every chunk is a 4-byte tag and a u32 length,
// its data padded to an even length.
inline constexpr int32_t kRiffHeaderSize = 12;  // "RIFF", u32 size, "WAVE"
inline constexpr int32_t kChunkHeaderSize = 8;
inline constexpr int32_t kFmtMinimumSize = 16;
inline constexpr uint16_t kFormatPcm = 1;

// The IMA ADPCM tables: how a code moves the step index, and the step sizes.
inline constexpr int8_t kImaIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8,
                                              -1, -1, -1, -1, 2, 4, 6, 8};
inline constexpr int16_t kImaStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// The IMA ADPCM decoder state: predictor 0, step index 0 at the start.
struct ImaState {
  int32_t predictor = 0;
  int32_t index = 0;
};

// Decodes one 4-bit code and advances the state.
inline int16_t DecodeImaCode(ImaState& state, uint8_t code) {
  const int32_t step = kImaStepTable[state.index];
  state.index += kImaIndexTable[code & 15];
  if (state.index < 0) state.index = 0;
  if (state.index > 88) state.index = 88;
  int32_t diff = step >> 3;
  if (code & 4) diff += step;
  if (code & 2) diff += step >> 1;
  if (code & 1) diff += step >> 2;
  state.predictor += (code & 8) ? -diff : diff;
  if (state.predictor < -32768) state.predictor = -32768;
  if (state.predictor > 32767) state.predictor = 32767;
  return static_cast<int16_t>(state.predictor);
}

}  // namespace fw::sound_format
