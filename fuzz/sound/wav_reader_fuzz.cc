// Reads arbitrary bytes as a WAV file: the chunk walk either refuses it or
// finds data inside the file, and playing it as a sound delivers blocks until
// it ends, never more than the data holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file_system.h"
#include "storage/memory_stream.h"
#include "wavemix/wav_reader.h"
#include "wavemix/wav_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::ScopedFileSystem host(platform::HostFileSystem());
  static const std::string path = "/tmp/wav-reader-fuzz-" + std::to_string(getpid()) + ".wav";
  auto memory = fw::MakeRef<fw::CMemoryStream>(data, size);
  platform::Result<fw::WavLayout> layout = fw::ReadWavLayout(*memory, "fuzz.wav");
  if (layout.ok()) {
    if (layout->channels < 1 || layout->rate < 1 || layout->bits < 8 || layout->bits % 8 != 0 ||
        layout->data_bytes < 0 ||
        layout->data_offset + layout->data_bytes > static_cast<int64_t>(size)) {
      __builtin_trap();
    }
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  fw::CRef<fw::CWavSound> sound = fw::MakeRef<fw::CWavSound>(path.c_str());
  sound->Start();
  const int32_t block = sound->BlockSize();
  int64_t blocks = 0;
  for (int32_t status = 1; status == 1; ++blocks) {
    if (!sound->GetBufferToMix(&status)) break;
    if (blocks > static_cast<int64_t>(size) / (block > 0 ? block : 1) + 1) __builtin_trap();
  }
  sound->Stop();
  return 0;
}
