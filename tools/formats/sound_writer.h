// Writes voice sample files (.snd) and WAV files (wavemix/sound_format.md),
// for tests, benchmarks, fuzz seeds and the sample card.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace formats {

// 4-bit IMA ADPCM codes for `samples`, two to a byte, the high nibble first;
// the decoder of the installer gives back an approximation of the samples.
std::vector<uint8_t> EncodeImaAdpcm(const std::vector<int16_t>& samples);

// A whole voice sample file: coding 0 (16-bit PCM) or 1 (IMA ADPCM). The
// unused second word holds `rate`.
std::vector<uint8_t> VoiceSampleFile(uint32_t coding, const std::vector<int16_t>& samples,
                                     uint32_t rate = 16000);

// WAV files chunk by chunk, so tests can make odd and damaged ones too.
class WavBuilder {
 public:
  // "RIFF", a size patched at Take (unless `riff_size` is given), "WAVE".
  WavBuilder();
  // A chunk with `tag` and `data`, padded to an even length; the length
  // field says `length` when given, else the data's size.
  WavBuilder& Chunk(const std::string& tag, const std::vector<uint8_t>& data, int64_t length = -1);
  // A 16-byte PCM "fmt " chunk.
  WavBuilder& Format(int channels, int rate, int bits);
  WavBuilder& Data(const std::vector<uint8_t>& samples, int64_t length = -1);
  WavBuilder& Data(const std::vector<int16_t>& samples);
  std::vector<uint8_t> Take(int64_t riff_size = -1);

 private:
  std::vector<uint8_t> bytes_;
};

// A plain mono 16-bit WAV file at `rate`.
std::vector<uint8_t> WavFile(const std::vector<int16_t>& samples, int rate = 16000,
                             int channels = 1);

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why);

}  // namespace formats
