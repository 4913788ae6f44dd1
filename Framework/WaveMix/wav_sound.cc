#include "wavemix/wav_sound.h"

#include <cstring>

#include "storage/file_operations.h"
#include "wavemix/wav_reader.h"

namespace fw {
namespace {

// The largest block a playable format needs: 64 ms at 48000 Hz, stereo,
// 16 bits. Formats beyond it are never mixed, so they get no block.
constexpr int64_t kLargestBlock = 3072 * 4;

}  // namespace

int32_t BlockBytes(const SoundFormat& format) {
  const int64_t frames = (static_cast<int64_t>(format.rate) * 64 + 999) / 1000;
  const int64_t bytes = frames * format.channels * (format.bits / 8);
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

CWavSound::CWavSound(const CNarrowString& file_name, bool delete_when_destroyed)
    : file_name_(file_name.View()), delete_when_destroyed_(delete_when_destroyed) {
  auto file = MakeRef<CFileStream>(false);
  file->Open(file_name_, false, true);
  if (file->IsOpen()) file_ = file;
}

CWavSound::~CWavSound() {
  CloseFile();
  if (delete_when_destroyed_) DeleteFileIfPresent(file_name_);
}

SoundFormat CWavSound::Format() { return format_; }

int32_t CWavSound::BlockSize() { return block_size_; }

int64_t CWavSound::Remaining() {
  std::lock_guard lock(file_access_);
  return remaining_;
}

void CWavSound::Start() {
  std::lock_guard lock(file_access_);
  if (!file_) return;
  state_ = kSoundPlaying;
  platform::Result<WavLayout> layout = ReadWavLayout(*file_, std::string(file_name_.View()));
  if (!layout.ok()) {
    // Refused: it plays nothing, as a file that did not open.
    file_->Close();
    file_.reset();
    return;
  }
  format_ = {layout->bits, layout->rate, layout->channels};
  remaining_ = layout->data_bytes;
  file_->Seek(layout->data_offset);
  const int64_t block = BlockBytes(format_);
  block_size_ = block <= kLargestBlock ? static_cast<int32_t>(block) : 0;
  block_.assign(block_size_, 0);
}

const uint8_t* CWavSound::GetBufferToMix(int32_t* status) {
  if (state_ != kSoundPlaying) {
    *status = state_;
    return nullptr;
  }
  std::lock_guard lock(file_access_);
  if (!file_ || block_size_ == 0) {
    remaining_ = 0;
    *status = 0;
    return nullptr;
  }
  // 8-bit samples are unsigned: their silence is 128.
  const uint8_t silence = format_.bits == 8 ? 0x80 : 0;
  int32_t count = block_size_;
  if (remaining_ < count) {
    count = static_cast<int32_t>(remaining_);
    std::memset(block_.data() + count, silence, block_size_ - count);
  }
  const int32_t got = count > 0 ? file_->Read(block_.data(), count) : 0;
  if (got != count) {
    // A short read ends the sound: what did arrive plays, then silence.
    std::memset(block_.data() + (got > 0 ? got : 0), silence, count - (got > 0 ? got : 0));
    remaining_ = 0;
  } else {
    remaining_ -= count;
  }
  *status = remaining_ > 0 ? 1 : 0;
  return block_.data();
}

void CWavSound::Stop() {
  state_ = kSoundStopped;
  CloseFile();
}

void CWavSound::CloseFile() {
  std::lock_guard lock(file_access_);
  if (file_) {
    file_->Close();
    file_.reset();
  }
  block_.clear();
  block_.shrink_to_fit();
  block_size_ = 0;
}

}  // namespace fw
