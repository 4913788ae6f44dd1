// Wave output through SDL2 audio. SDL pulls samples on its audio thread; a
// buffer is handed back once its last byte went to SDL.
#include <SDL.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/wave_output.h"

namespace platform {
namespace {

// SDL pulls queued copies through Fill in fixed-size blocks that need not line up with buffers.
// offset_ remembers how far into the front buffer the last pull got.
class SdlWaveOutput final : public WaveOutput {
 public:
  SdlWaveOutput(const WaveFormat& format, BufferDone done)
      : format_(format), done_(std::move(done)) {}
  // SDL audio is quit only if Open started it, and only after Close has closed the device.
  ~SdlWaveOutput() override {
    Close();
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  Status Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SdlFailure();
    started_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = format_.rate;
    wanted.format = format_.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(format_.channels);
    wanted.samples = 512;
    wanted.callback = &SdlWaveOutput::Callback;
    wanted.userdata = this;
    // SDL converts to whatever the hardware takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained_, 0);
    if (device_ == 0) return SdlFailure();
    SDL_PauseAudioDevice(device_, 0);
    return Status();
  }

  bool Write(const void* data, int32_t bytes) override {
    if (bytes <= 0 || bytes % format_.FrameBytes() != 0) return false;
    std::lock_guard lock(mutex_);
    // device_ is zero before Open succeeds and after Close, so writes are refused in both cases.
    if (device_ == 0) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    queue_.emplace_back(p, p + bytes);
    return true;
  }

  void Close() override {
    SDL_AudioDeviceID device;
    {
      std::lock_guard lock(mutex_);
      device = device_;
      // The queue is cleared under the lock, so queued buffers are dropped without their
      // callbacks.
      device_ = 0;
      queue_.clear();
    }
    // Returns once the callback has ended for good.
    if (device != 0) SDL_CloseAudioDevice(device);
  }

  const char* name() const override { return "sdl"; }

 private:
  static Status SdlFailure() { return Status(StatusCode::kUnavailable, SDL_GetError()); }

  static void Callback(void* self, Uint8* stream, int length) {
    static_cast<SdlWaveOutput*>(self)->Fill(stream, length);
  }

  void Fill(Uint8* stream, int length) {
    // Only the low 16 bits, the left channel, are used, and they scale both channels.
    const uint32_t volume = GetWaveOutVolume() & 0xFFFF;
    int handed_back = 0;
    {
      std::lock_guard lock(mutex_);
      int done = 0;
      while (done < length && !queue_.empty()) {
        std::vector<uint8_t>& front = queue_.front();
        // Takes whichever is smaller: what the request still needs or what the front buffer still
        // holds. For 1024 bytes asked with 600 left in the front, it copies 600 and moves on to
        // the next buffer.
        const int take = std::min<int>(length - done, static_cast<int>(front.size()) - offset_);
        std::memcpy(stream + done, front.data() + offset_, take);
        done += take;
        offset_ += take;
        if (offset_ == static_cast<int>(front.size())) {
          queue_.pop_front();
          offset_ = 0;
          ++handed_back;
        }
      }
      // The rest is silence: 0x80 is the middle of unsigned 8-bit samples, and 0 the middle of
      // signed 16-bit ones.
      std::memset(stream + done, format_.bits == 8 ? 0x80 : 0, length - done);
    }
    if (format_.bits == 16 && volume != 0xFFFF) {
      for (int i = 0; i + 1 < length; i += 2) {
        const int16_t s = static_cast<int16_t>(stream[i] | stream[i + 1] << 8);
        // Each sample is scaled by volume/65535; 1000 at volume 0x8000 gives 1000*32768/65535 =
        // 500, and the product fits in 32 bits.
        const int32_t scaled = s * static_cast<int32_t>(volume) / 0xFFFF;
        stream[i] = static_cast<Uint8>(scaled);
        stream[i + 1] = static_cast<Uint8>(scaled >> 8);
      }
    }
    // One callback runs for each buffer finished in this pull, after the lock is released, so the
    // callbacks may call Write.
    for (int i = 0; i < handed_back; ++i) {
      if (done_) done_();
    }
  }

  const WaveFormat format_;
  const BufferDone done_;
  bool started_ = false;
  SDL_AudioSpec obtained_{};
  std::mutex mutex_;
  SDL_AudioDeviceID device_ = 0;
  std::deque<std::vector<uint8_t>> queue_;
  int offset_ = 0;
};

}  // namespace

Result<std::unique_ptr<WaveOutput>> OpenSdlWaveOutput(const WaveFormat& format, BufferDone done) {
  if (!format.Valid())
    return Status(StatusCode::kInvalidArgument, "not a wave format the output plays");
  auto output = std::make_unique<SdlWaveOutput>(format, std::move(done));
  if (Status opened = output->Open(); !opened.ok()) return opened;
  return std::unique_ptr<WaveOutput>(std::move(output));
}

}  // namespace platform
