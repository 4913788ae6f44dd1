/*
 * Builds sound test data in memory: an IMA ADPCM encoder that runs the shared decoder step so its
 * state matches playback, voice sample files in PCM or ADPCM, and WAV files put together chunk by
 * chunk. WavBuilder keeps one growing byte buffer. The constructor writes the RIFF header with a
 * zero size, Chunk and its Format and Data wrappers append to it, and Take patches the size and
 * moves the buffer out, so Take comes last. WriteFileBytes stores any of these buffers on the
 * host.
 */
#include "formats/sound_writer.h"

#include <cstdio>
#include <cstring>

#include "formats/byte_writer.h"
#include "wavemix/sound_format.h"

namespace formats {

namespace sf = fw::sound_format;

std::vector<uint8_t> EncodeImaAdpcm(const std::vector<int16_t>& samples) {
  // Two codes go in each byte, rounded up, so 5 samples give 3 bytes and the last low nibble stays
  // zero.
  std::vector<uint8_t> codes((samples.size() + 1) / 2, 0);
  sf::ImaState state;
  for (size_t i = 0; i < samples.size(); ++i) {
    const int32_t step = sf::kImaStepTable[state.index];
    int32_t diff = samples[i] - state.predictor;
    uint8_t code = 0;
    // Bit 3 holds the sign, and bits 2 to 0 quantise the magnitude against step, step/2 and
    // step/4. With step 16 and diff 27: 27 >= 16 sets 4 and leaves 11, 11 >= 8 sets 2 and leaves
    // 3, and 3 < 4 leaves the code at 6.
    if (diff < 0) {
      code = 8;
      diff = -diff;
    }
    if (diff >= step) {
      code |= 4;
      diff -= step;
    }
    if (diff >= step >> 1) {
      code |= 2;
      diff -= step >> 1;
    }
    if (diff >= step >> 2) code |= 1;
    // Follow the decoder so both sides keep the same state.
    sf::DecodeImaCode(state, code);
    // Even samples fill the high nibble and odd ones the low nibble, so codes 0x6 then 0xA make
    // the byte 0x6A.
    codes[i / 2] |= i % 2 == 0 ? code << 4 : code;
  }
  return codes;
}

std::vector<uint8_t> VoiceSampleFile(uint32_t coding, const std::vector<int16_t>& samples,
                                     uint32_t rate) {
  ByteWriter w;
  w.U32(coding);
  w.U32(rate);
  // The count is in samples, not bytes, so an odd-length ADPCM body ends in one unused nibble.
  w.U32(static_cast<uint32_t>(samples.size()));
  if (coding == sf::kCodingImaAdpcm) {
    const std::vector<uint8_t> codes = EncodeImaAdpcm(samples);
    w.Bytes(codes.data(), codes.size());
  } else {
    // Any coding other than IMA ADPCM stores the raw 16-bit samples, whatever its value.
    for (int16_t s : samples) w.U16(static_cast<uint16_t>(s));
  }
  return w.Take();
}

WavBuilder::WavBuilder() {
  const uint8_t header[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  bytes_.assign(header, header + sizeof header);
}

WavBuilder& WavBuilder::Chunk(const std::string& tag, const std::vector<uint8_t>& data,
                              int64_t length) {
  ByteWriter w;
  char name[4] = {' ', ' ', ' ', ' '};
  // Tags are cut to four bytes or padded with spaces, so "ab" is written as "ab  ".
  std::memcpy(name, tag.data(), std::min<size_t>(tag.size(), 4));
  w.Bytes(name, 4);
  // A negative length writes the true size. A given length lets a test write a length field that
  // disagrees with the data.
  w.U32(static_cast<uint32_t>(length >= 0 ? length : static_cast<int64_t>(data.size())));
  w.Bytes(data.data(), data.size());
  // The pad byte is not counted in the length field.
  if (data.size() % 2 == 1) w.U8(0);
  bytes_.insert(bytes_.end(), w.Buffer().begin(), w.Buffer().end());
  return *this;
}

WavBuilder& WavBuilder::Format(int channels, int rate, int bits) {
  ByteWriter w;
  // For 2 channels of 16 bits the frame is 4 bytes, so at 16000 Hz the byte rate is 64000.
  const int frame = channels * bits / 8;
  w.U16(1);
  w.U16(static_cast<uint16_t>(channels));
  w.U32(static_cast<uint32_t>(rate));
  w.U32(static_cast<uint32_t>(rate * frame));
  w.U16(static_cast<uint16_t>(frame));
  w.U16(static_cast<uint16_t>(bits));
  return Chunk("fmt ", w.Take());
}

WavBuilder& WavBuilder::Data(const std::vector<uint8_t>& samples, int64_t length) {
  return Chunk("data", samples, length);
}

WavBuilder& WavBuilder::Data(const std::vector<int16_t>& samples) {
  ByteWriter w;
  for (int16_t s : samples) w.U16(static_cast<uint16_t>(s));
  return Chunk("data", w.Take());
}

std::vector<uint8_t> WavBuilder::Take(int64_t riff_size) {
  const uint32_t size =
      static_cast<uint32_t>(riff_size >= 0 ? riff_size : static_cast<int64_t>(bytes_.size()) - 8);
  for (int i = 0; i < 4; ++i) bytes_[4 + i] = static_cast<uint8_t>(size >> (8 * i));
  return std::move(bytes_);
}

std::vector<uint8_t> WavFile(const std::vector<int16_t>& samples, int rate, int channels) {
  return WavBuilder().Format(channels, rate, 16).Data(samples).Take();
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    *why = path + ": cannot be created";
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // A write error may only show when fclose flushes, so both results are checked.
  if (std::fclose(file) != 0 || !ok) {
    *why = path + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace formats
