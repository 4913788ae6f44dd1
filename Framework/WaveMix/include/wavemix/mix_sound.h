// What the mixer plays: a sound that hands out its samples a block at a time.
//
// The mixer calls Format, GetBufferToMix and ReleaseBlock on its own thread
// under its channel lock; Start and Stop come from the mixer (play, stop,
// end of data). The state may be read from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/ref_object.h"

namespace fw {

enum SoundState : int32_t {
  kSoundStopped = 0,
  kSoundPlaying = 1,
  kSoundPaused = 2,
};

struct SoundFormat {
  int32_t bits = 0;  // per sample
  int32_t rate = 0;  // frames per second
  int32_t channels = 0;
};

class CMixSound : public CRefObject {
 public:
  virtual SoundFormat Format() = 0;
  // The next block of BlockSize() bytes, or null. *status: 0 the sound has
  // ended or is stopped, 1 more blocks follow, 2 paused.
  virtual const uint8_t* GetBufferToMix(int32_t* status) = 0;
  virtual void ReleaseBlock(const uint8_t* block) = 0;
  // Bytes of every block; 0 before Start.
  virtual int32_t BlockSize() = 0;

  virtual void Start() { state_ = kSoundPlaying; }
  virtual void Stop() { state_ = kSoundStopped; }
  virtual void Pause() { state_ = kSoundPaused; }
  // A paused sound plays on; any other starts.
  virtual void Resume() {
    if (state_ == kSoundPaused) {
      state_ = kSoundPlaying;
    } else {
      Start();
    }
  }

  int32_t State() const { return state_; }

 protected:
  CMixSound() = default;
  ~CMixSound() override = default;

  std::atomic<int32_t> state_{kSoundStopped};
};

}  // namespace fw
