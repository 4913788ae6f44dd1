#include "wavemix/voice_sample.h"

#include <cstring>
#include <string>

#include "storage/file_operations.h"
#include "storage/file_stream.h"
#include "wavemix/sound_format.h"

namespace fw {
namespace {

using platform::Status;
using platform::StatusCode;

uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

std::string Name(const CNarrowString& path) { return std::string(path.View()); }

// The converted file's header for `count` samples.
void ConvertedHeader(uint32_t count, uint8_t* h) {
  const uint32_t data_bytes = 2 * count;
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, data_bytes + sound_format::kConvertedHeaderSize - 8);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, sound_format::kFormatPcm);
  Put16(h + 22, 1);
  Put32(h + 24, sound_format::kConvertedRate);
  Put32(h + 28, 2 * sound_format::kConvertedRate);
  Put16(h + 32, 2);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "fact", 4);
  Put32(h + 40, 4);
  Put32(h + 44, count);
  std::memcpy(h + 48, "data", 4);
  Put32(h + 52, data_bytes);
}

// The coded bytes a voice sample of `coding` and `count` samples holds
// after its header; -1 for an unknown coding.
int64_t CodedBytes(uint32_t coding, uint32_t count) {
  if (coding == sound_format::kCodingPcm16) return 2 * int64_t{count};
  if (coding == sound_format::kCodingImaAdpcm) return (int64_t{count} + 1) / 2;
  return -1;
}

// Reads the header and the coded bytes of a sample file, refusing a file
// whose size does not fit its header before reading the rest.
Status ReadSampleFile(const CNarrowString& path, uint32_t* coding, uint32_t* count,
                      std::vector<uint8_t>* coded) {
  auto file = MakeRef<CFileStream>(false);
  file->Open(path, true, true);
  if (!file->IsOpen()) return Status(StatusCode::kNotFound, "cannot be opened", Name(path));
  const int64_t size = file->Size();
  uint8_t header[sound_format::kSampleHeaderSize];
  if (size < sound_format::kSampleHeaderSize) {
    return Status(StatusCode::kCorrupt, "shorter than the 12-byte header", Name(path), 0);
  }
  if (file->Read(header, sizeof header) != sizeof header) {
    return Status(StatusCode::kIoError, "cannot be read", Name(path), 0);
  }
  *coding = Le32(header);
  *count = Le32(header + 8);
  const int64_t needed = CodedBytes(*coding, *count);
  if (needed < 0) {
    return Status(StatusCode::kCorrupt, "unknown coding " + std::to_string(*coding), Name(path), 0);
  }
  if (size - sound_format::kSampleHeaderSize != needed) {
    return Status(StatusCode::kCorrupt,
                  std::to_string(size - sound_format::kSampleHeaderSize) +
                      " bytes of samples where the header asks for " + std::to_string(needed),
                  Name(path), sound_format::kSampleHeaderSize);
  }
  coded->resize(static_cast<size_t>(needed));
  for (int64_t done = 0; done < needed;) {
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(needed - done, 1 << 20));
    if (file->Read(coded->data() + done, want) != want) {
      return Status(StatusCode::kIoError, "cannot be read", Name(path),
                    sound_format::kSampleHeaderSize + done);
    }
    done += want;
  }
  return Status::Ok();
}

Status WriteConverted(const CNarrowString& path, const std::vector<int16_t>& samples) {
  auto file = MakeRef<CFileStream>(false);
  if (!file->Create(path, true)) return Status(StatusCode::kIoError, "cannot be created", Name(path));
  uint8_t header[sound_format::kConvertedHeaderSize];
  ConvertedHeader(static_cast<uint32_t>(samples.size()), header);
  bool ok = file->Write(header, sizeof header) == sizeof header && !file->Failed();
  std::vector<uint8_t> chunk;
  for (size_t at = 0; ok && at < samples.size();) {
    const size_t n = std::min<size_t>(samples.size() - at, 1 << 16);
    chunk.resize(2 * n);
    for (size_t i = 0; i < n; ++i) Put16(&chunk[2 * i], static_cast<uint16_t>(samples[at + i]));
    file->Write(chunk.data(), static_cast<int32_t>(chunk.size()));
    ok = !file->Failed();
    at += n;
  }
  file->Close();
  ok = ok && !file->Failed();
  return ok ? Status::Ok() : Status(StatusCode::kIoError, "cannot be written", Name(path));
}

}  // namespace

Status DecodeVoiceSample(uint32_t coding, uint32_t count, const uint8_t* data, int64_t size,
                         std::vector<int16_t>* samples) {
  samples->clear();
  const int64_t needed = CodedBytes(coding, count);
  if (needed < 0) return Status(StatusCode::kCorrupt, "unknown coding " + std::to_string(coding));
  if (size != needed) {
    return Status(StatusCode::kCorrupt, std::to_string(size) +
                                            " bytes of samples where the header asks for " +
                                            std::to_string(needed));
  }
  samples->resize(count);
  if (coding == sound_format::kCodingPcm16) {
    for (uint32_t i = 0; i < count; ++i) {
      (*samples)[i] = static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
  } else {
    sound_format::ImaState state;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t byte = data[i / 2];
      (*samples)[i] = sound_format::DecodeImaCode(state, i % 2 == 0 ? byte >> 4 : byte & 15);
    }
  }
  return Status::Ok();
}

Status ConvertVoiceSample(const CNarrowString& sample_path, const CNarrowString& wav_path) {
  uint32_t coding = 0, count = 0;
  std::vector<uint8_t> coded;
  Status status = ReadSampleFile(sample_path, &coding, &count, &coded);
  std::vector<int16_t> samples;
  if (status.ok()) {
    status = DecodeVoiceSample(coding, count, coded.data(), static_cast<int64_t>(coded.size()),
                               &samples);
  }
  if (status.ok()) status = WriteConverted(wav_path, samples);
  // No usable WAV file may stay behind a failure, not even an older one.
  if (!status.ok()) DeleteFileIfPresent(wav_path);
  return status;
}

}  // namespace fw
