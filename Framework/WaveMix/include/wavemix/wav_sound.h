// A WAV file played by the mixer.
//
// The file is opened for reading when the sound is made (a file that cannot
// be opened plays nothing). Start finds the format and the samples by walking
// the chunks (wav_reader.h); a file the walk refuses plays nothing either.
// Each block holds 64 ms of audio; the last one is filled up with silence. A
// read that comes back short ends the sound.
#pragma once

#include <mutex>
#include <vector>

#include "core/string.h"
#include "storage/file_stream.h"
#include "wavemix/mix_sound.h"

namespace fw {

class CWavSound final : public CMixSound {
 public:
  // The name is copied, so the sound shares no string with its maker's
  // thread. With `delete_when_destroyed` the file goes with the sound.
  explicit CWavSound(const CNarrowString& file_name, bool delete_when_destroyed = false);

  SoundFormat Format() override;
  const uint8_t* GetBufferToMix(int32_t* status) override;
  void ReleaseBlock(const uint8_t*) override {}
  int32_t BlockSize() override;
  // Under the file lock: finds the layout and makes the block.
  void Start() override;
  // Under the file lock: closes the file and frees the block.
  void Stop() override;

  // Bytes of sample data not delivered yet.
  int64_t Remaining();

 protected:
  ~CWavSound() override;

 private:
  void CloseFile();

  std::mutex file_access_;  // file reads against the file's closing
  CRef<CFileStream> file_;
  SoundFormat format_;
  CNarrowString file_name_;
  int64_t remaining_ = 0;
  std::vector<uint8_t> block_;
  int32_t block_size_ = 0;
  const bool delete_when_destroyed_;
};

// Bytes of 64 ms of audio in whole frames: (bits / 8) * channels * rate *
// 0.064, rounded up to a whole byte and then to a whole frame.
int32_t BlockBytes(const SoundFormat& format);

}  // namespace fw
