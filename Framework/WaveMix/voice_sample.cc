/*
 * Reads a voice sample file's 12-byte header and refuses it unless the bytes after the header
 * match exactly what the coding and the sample count need. The coded bytes are then streamed in 64
 * KiB chunks through DecodeChunk into a WAV file, after a fixed 56-byte header written by
 * ConvertedHeader. DecodeVoiceSample decodes an in-memory buffer in one call. The ADPCM state and
 * the count of samples still to come carry across chunks, so chunked and whole decoding give the
 * same samples. Any failure deletes the WAV path.
 */
#include "wavemix/voice_sample.h"

#include <bit>
#include <cstring>
#include <string>

#include "platform/byte_order.h"
#include "storage/file_operations.h"
#include "storage/file_stream.h"
#include "wavemix/sound_format.h"

namespace fw {
namespace {

using platform::Status;
using platform::StatusCode;

// PCM samples are copied with memcpy straight from the file bytes into int16_t. That matches the
// little-endian file order only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "samples are copied as they lie");

// Coded bytes read at a time: the conversion holds one chunk and its samples.
constexpr int32_t kChunkBytes = 1 << 16;

using platform::LoadU32;
using platform::StoreU16;
using platform::StoreU32;

std::string Name(const CNarrowString& path) { return std::string(path.View()); }

// The converted file's header for `count` samples.
void ConvertedHeader(uint32_t count, uint8_t* h) {
  // Each sample takes 2 bytes. The RIFF size field is the file size less 8, so 3 samples give 6 +
  // 56 - 8 = 54.
  const uint32_t data_bytes = 2 * count;
  std::memcpy(h, "RIFF", 4);
  StoreU32(h + 4, data_bytes + sound_format::kConvertedHeaderSize - 8);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  StoreU32(h + 16, 16);
  StoreU16(h + 20, sound_format::kFormatPcm);
  StoreU16(h + 22, 1);
  StoreU32(h + 24, sound_format::kConvertedRate);
  // The byte rate is 16000 frames times 2 bytes per mono 16-bit frame, which is 32000. The block
  // align that follows is 2.
  StoreU32(h + 28, 2 * sound_format::kConvertedRate);
  StoreU16(h + 32, 2);
  StoreU16(h + 34, 16);
  std::memcpy(h + 36, "fact", 4);
  StoreU32(h + 40, 4);
  StoreU32(h + 44, count);
  std::memcpy(h + 48, "data", 4);
  StoreU32(h + 52, data_bytes);
}

// The coded bytes a voice sample of `coding` and `count` samples holds
// after its header; -1 for an unknown coding.
int64_t CodedBytes(uint32_t coding, uint32_t count) {
  if (coding == sound_format::kCodingPcm16) return 2 * int64_t{count};
  // The division rounds up, because each byte holds two codes: 5 samples need 3 bytes. int64
  // arithmetic keeps a count near 2^32 from overflowing.
  if (coding == sound_format::kCodingImaAdpcm) return (int64_t{count} + 1) / 2;
  return -1;
}

Status WrongSize(int64_t size, int64_t needed) {
  return Status(StatusCode::kCorrupt, std::to_string(size) +
                                          " bytes of samples where the header asks for " +
                                          std::to_string(needed));
}

// Turns coded bytes into samples, a chunk at a time: `state` carries the
// ADPCM decoder from one chunk to the next, `left` counts the samples still
// to come (an odd count leaves the last low nibble undecoded).
size_t DecodeChunk(uint32_t coding, const uint8_t* data, size_t bytes,
                   sound_format::ImaState& state, uint32_t& left, int16_t* out) {
  if (coding == sound_format::kCodingPcm16) {
    const size_t count = bytes / 2;
    std::memcpy(out, data, 2 * count);
    left -= static_cast<uint32_t>(count);
    return count;
  }
  size_t count = 0;
  for (size_t i = 0; i < bytes && left > 0; ++i) {
    out[count++] = sound_format::DecodeImaCode(state, data[i] >> 4);
    // When the count is odd, the loop stops after the high nibble of the last byte, so that byte's
    // low nibble never affects the output.
    if (--left == 0) break;
    out[count++] = sound_format::DecodeImaCode(state, data[i] & 15);
    --left;
  }
  return count;
}

// Converts an open sample file whose header said `coding` and `count`.
Status Convert(CFileStream& in, uint32_t coding, uint32_t count, const CNarrowString& sample_path,
               const CNarrowString& wav_path) {
  auto out = MakeRef<CFileStream>(false);
  if (!out->Create(wav_path, true))
    return Status(StatusCode::kIoError, "cannot be created", Name(wav_path));
  uint8_t header[sound_format::kConvertedHeaderSize];
  ConvertedHeader(count, header);
  // Write failures are collected in `written`. The loop stops at the first one, but the file is
  // still closed before the error is returned.
  bool written = out->Write(header, sizeof header) == sizeof header && !out->Failed();
  std::vector<uint8_t> coded(kChunkBytes);
  // The buffer holds two samples per coded byte, which covers ADPCM. PCM needs only half a sample
  // per byte.
  std::vector<int16_t> samples(2 * kChunkBytes);
  sound_format::ImaState state;
  uint32_t left = count;
  // The loop is driven by the file size, not by the sample count. OpenAndConvert has already
  // checked that the two agree.
  for (int64_t at = sound_format::kSampleHeaderSize, end = in.Size(); written && at < end;) {
    // The last chunk is shorter: 200000 coded bytes are read as 65536, 65536, 65536 and then 3392.
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(end - at, kChunkBytes));
    if (in.Read(coded.data(), want) != want) {
      out->Close();
      return Status(StatusCode::kIoError, "cannot be read", Name(sample_path), at);
    }
    at += want;
    const size_t n =
        DecodeChunk(coding, coded.data(), static_cast<size_t>(want), state, left, samples.data());
    out->Write(samples.data(), static_cast<int32_t>(2 * n));
    written = !out->Failed();
  }
  // Closing can fail on its own, so Failed is checked again after Close and not only after each
  // write.
  out->Close();
  written = written && !out->Failed();
  return written ? Status::Ok() : Status(StatusCode::kIoError, "cannot be written", Name(wav_path));
}

Status OpenAndConvert(const CNarrowString& sample_path, const CNarrowString& wav_path) {
  auto in = MakeRef<CFileStream>(false);
  in->Open(sample_path, true, true);
  if (!in->IsOpen()) return Status(StatusCode::kNotFound, "cannot be opened", Name(sample_path));
  const int64_t size = in->Size();
  uint8_t header[sound_format::kSampleHeaderSize];
  // A file shorter than 12 bytes is refused before any read, with offset 0.
  if (size < sound_format::kSampleHeaderSize) {
    return Status(StatusCode::kCorrupt, "shorter than the 12-byte header", Name(sample_path), 0);
  }
  if (in->Read(header, sizeof header) != sizeof header) {
    return Status(StatusCode::kIoError, "cannot be read", Name(sample_path), 0);
  }
  const uint32_t coding = LoadU32(header);
  // The middle header word is never read; the WAV always says 16000 Hz whatever that word holds.
  const uint32_t count = LoadU32(header + 8);
  const int64_t needed = CodedBytes(coding, count);
  if (needed < 0) {
    return Status(StatusCode::kCorrupt, "unknown coding " + std::to_string(coding),
                  Name(sample_path), 0);
  }
  // Only an exact byte count passes: one byte more or one byte less are both refused.
  if (size - sound_format::kSampleHeaderSize != needed) {
    const Status wrong = WrongSize(size - sound_format::kSampleHeaderSize, needed);
    // The status is rebuilt so that it carries the sample path and offset 12, where the coded
    // bytes begin.
    return Status(wrong.code(), wrong.message(), Name(sample_path),
                  sound_format::kSampleHeaderSize);
  }
  return Convert(*in, coding, count, sample_path, wav_path);
}

}  // namespace

Status DecodeVoiceSample(uint32_t coding, uint32_t count, const uint8_t* data, int64_t size,
                         std::vector<int16_t>* samples) {
  // The vector is cleared first, so a refused input leaves `samples` empty.
  samples->clear();
  const int64_t needed = CodedBytes(coding, count);
  if (needed < 0) return Status(StatusCode::kCorrupt, "unknown coding " + std::to_string(coding));
  if (size != needed) return WrongSize(size, needed);
  // After the size check DecodeChunk writes exactly `count` samples, which fills the resized
  // vector.
  samples->resize(count);
  sound_format::ImaState state;
  uint32_t left = count;
  DecodeChunk(coding, data, static_cast<size_t>(size), state, left, samples->data());
  return Status::Ok();
}

Status ConvertVoiceSample(const CNarrowString& sample_path, const CNarrowString& wav_path) {
  const Status status = OpenAndConvert(sample_path, wav_path);
  // No usable WAV file may stay behind a failure, not even an older one.
  if (!status.ok()) DeleteFileIfPresent(wav_path);
  return status;
}

}  // namespace fw
