// Converts arbitrary bytes as a voice sample file into a WAV file: either the
// conversion fails and leaves no WAV, or the WAV holds exactly the samples
// the header counts and reads back as a playable file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file_system.h"
#include "storage/file_stream.h"
#include "wavemix/voice_sample.h"
#include "wavemix/wav_reader.h"

namespace {

std::string TempPath(const char* name) {
  static const std::string folder = [] {
    const char* shm = "/dev/shm";
    return std::string(access(shm, W_OK) == 0 ? shm : "/tmp");
  }();
  return folder + "/voice-sample-fuzz-" + std::to_string(getpid()) + name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::ScopedFileSystem host(platform::HostFileSystem());
  static const std::string snd = TempPath(".snd"), wav = TempPath(".wav");
  std::FILE* file = std::fopen(snd.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  const platform::Status status = fw::ConvertVoiceSample(snd.c_str(), wav.c_str());
  auto stream = fw::MakeRef<fw::CFileStream>(false);
  stream->Open(wav.c_str(), false, true);
  if (!status.ok()) {
    if (stream->IsOpen()) __builtin_trap();  // a failed conversion leaves no WAV
    return 0;
  }
  const uint32_t count =
      data[8] | data[9] << 8 | data[10] << 16 | static_cast<uint32_t>(data[11]) << 24;
  if (stream->Size() != 56 + 2 * int64_t{count}) __builtin_trap();
  platform::Result<fw::WavLayout> layout = fw::ReadWavLayout(*stream, wav);
  if (!layout.ok() || layout->rate != 16000 || layout->channels != 1 || layout->bits != 16 ||
      layout->data_offset != 56 || layout->data_bytes != 2 * int64_t{count}) {
    __builtin_trap();
  }
  stream->Close();
  std::remove(wav.c_str());
  return 0;
}
