// The software mixer: up to 8 sounds mixed into one 16 kHz mono 16-bit
// stream on a thread of its own, fed back by the wave output.
//
// Threads: the user-interface thread plays, waits and stops; the mixing
// thread mixes 64 ms blocks while the output has room; the output's thread
// reports played blocks. The channel lock guards the channel table (and every
// reference count of a playing sound, so a caller drops its own reference
// through ReleaseSound); the ring lock guards the output ring and the speaker
// switch. Neither is taken while the other is held.
//
// The speaker output of the device (the device library's "CDS_OP_EN") is on
// while the mixer exists and output is going: switched on at creation and
// whenever output starts while it is off, off when all output has been
// played and at destruction.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/ref_object.h"
#include "device/device_library.h"
#include "platform/wave_output.h"
#include "wavemix/mix_sound.h"

namespace fw {

class WaveMix {
 public:
  static constexpr int32_t kChannels = 8;
  static constexpr int32_t kRingBuffers = 8;
  static constexpr int32_t kBlockSamples = 1024;  // 64 ms
  static constexpr int32_t kUnityGain = 65536;    // 16.16 fixed point
  static constexpr int32_t kMinimumGain = 11;     // quieter is not played

  // Opens the output for the mixer's format with the mixer's done callback.
  using OutputFactory = std::function<std::unique_ptr<platform::WaveOutput>(
      const platform::WaveFormat&, platform::BufferDone)>;

  // Looks up the speaker switch, opens the output (from the environment by
  // default), starts the mixing thread and switches the speaker on.
  explicit WaveMix(OutputFactory open_output = {});
  // Stops every sound, ends the mixing thread, closes the output (after
  // which no callback runs), switches the speaker off and drops the sounds.
  ~WaveMix();
  WaveMix(const WaveMix&) = delete;
  WaveMix& operator=(const WaveMix&) = delete;

  // Puts `sound` in the highest free channel with `gain` and starts it.
  // Nothing happens when 8 channels are busy or the sound already plays; a
  // gain below kMinimumGain only wakes the waiters. True iff it now plays.
  bool Play(CMixSound* sound, int32_t gain);
  // Returns once `sound` no longer occupies a channel.
  void Wait(CMixSound* sound);
  // Stops `sound` and frees its channel; nothing when it does not play.
  void Stop(CMixSound* sound);
  // Drops the caller's reference under the channel lock.
  void ReleaseSound(CRef<CMixSound> sound);

  int32_t BusyChannels();
  // Waits up to `timeout_ms` until every block given to the output came back.
  bool WaitIdle(int32_t timeout_ms);
  // Milliseconds to wait after switching the speaker on (the part above 500).
  void SetWarmUpDelay(int32_t milliseconds) { warm_up_ms_ = milliseconds; }
  const char* OutputName() const { return output_->name(); }

  static platform::WaveFormat OutputFormat() { return {1, 16000, 16}; }

 private:
  struct Channel {
    CRef<CMixSound> sound;
    int32_t gain = 0;
  };

  void Run();
  // Mixes one block into the accumulators; false when no channel took part.
  bool MixBlock();
  void AddConverted(CMixSound* sound, const SoundFormat& format, const uint8_t* block,
                    int32_t gain);
  void Submit();
  void BufferDone();
  void FreeChannel(Channel& channel);
  bool InChannel(const CMixSound* sound) const;
  // Under the ring lock.
  void SwitchSpeaker(bool on);

  using SpeakerSwitch = void (*)(int32_t);
  std::unique_ptr<CDeviceLibrary> library_;
  SpeakerSwitch speaker_switch_ = nullptr;
  bool speaker_on_ = false;
  int32_t warm_up_ms_ = 0;

  std::mutex channel_lock_;
  std::array<Channel, kChannels> channels_;
  int32_t busy_ = 0;
  std::array<int32_t, kBlockSamples> accumulators_{};
  std::vector<int32_t> conversion_;  // 64 ms at 48000 Hz, stereo
  std::array<int32_t, kBlockSamples> resampled_{};

  std::mutex ring_lock_;
  std::array<std::array<int16_t, kBlockSamples>, kRingBuffers> ring_{};
  int32_t submit_index_ = 0;
  int32_t done_index_ = 0;
  int32_t free_buffers_ = kRingBuffers;

  // The four events share one lock: stop and work reset when taken; idle
  // and channel freed stay until reset.
  std::mutex event_lock_;
  std::condition_variable event_changed_;
  bool stop_event_ = false;
  bool work_event_ = false;
  bool idle_event_ = true;
  bool freed_event_ = false;

  std::unique_ptr<platform::WaveOutput> output_;
  std::thread thread_;
};

}  // namespace fw
