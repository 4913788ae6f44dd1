/*
 * Mixes up to kChannels sounds into fixed blocks of 16-bit samples and feeds them to a wave output
 * through a ring of kRingBuffers buffers. Play puts a sound in a channel and wakes the worker
 * thread, whose Run loop calls MixBlock and Submit while a ring slot is free. The output's
 * completion callback, BufferDone, returns slots and wakes Run again. channel_lock_ guards
 * channels and busy_, ring_lock_ guards the ring counters and speaker state, and event_lock_
 * guards the flags behind the one condition variable; event_lock_ is only ever taken last. A
 * speaker switch from the device library goes on while output is queued and off when the ring
 * drains.
 */
#include "wavemix/wave_mix.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "platform/externapi.h"

namespace fw {
namespace {

// The conversion buffer holds 64 ms at the highest rate and channel count
// the mixer takes.
constexpr int32_t kMaxBits = 16;
constexpr int32_t kMaxChannels = 2;
constexpr int32_t kMaxRate = 48000;
constexpr int32_t kConversionValues = 6144;
// 48000 Hz for 64 ms is 3072 frames; two channels make 6144 values, the most one block of the
// largest playable format holds.
static_assert(kConversionValues == kMaxRate * 64 / 1000 * kMaxChannels);

// The product is taken in 64 bits so a full-scale sample times a large gain cannot overflow; the
// division truncates toward zero, so in the tests a gain of 32768 turns -3 into -1 and 1 into 0.
// Unity gain skips the multiply.
int32_t Scaled(int32_t value, int32_t gain) {
  if (gain == WaveMix::kUnityGain) return value;
  return static_cast<int32_t>(int64_t{value} * gain / WaveMix::kUnityGain);
}

}  // namespace

// conversion_ is sized once here; AddConverted caps every block it reads at this many values.
WaveMix::WaveMix(OutputFactory open_output) : conversion_(kConversionValues) {
  library_ = std::make_unique<CDeviceLibrary>("ExternAPI.dll");
  speaker_switch_ = library_->Function<SpeakerSwitch>("CDS_OP_EN");
  static_assert(std::is_same_v<SpeakerSwitch, CdsOpEnFunction>);
  auto done = [this] { BufferDone(); };
  // Either output gets BufferDone as its completion callback, so every finished buffer gives its
  // ring slot back; a factory passed in (the tests pass a fake) replaces the environment's output.
  output_ = open_output ? open_output(OutputFormat(), done)
                        : platform::OpenWaveOutputFromEnvironment(OutputFormat(), done);
  thread_ = std::thread([this] { Run(); });
  // speaker_on_ changes only under ring_lock_, here as in Submit, BufferDone and the destructor,
  // so on and off calls cannot interleave; the speaker is on before any sound plays.
  std::lock_guard ring(ring_lock_);
  SwitchSpeaker(true);
}

// Sounds are stopped first, then stop_event_ makes Run return at its next wait; joining the thread
// means no MixBlock or Submit runs while the output, speaker switch and library are torn down.
WaveMix::~WaveMix() {
  {
    std::lock_guard lock(channel_lock_);
    for (Channel& channel : channels_) {
      if (channel.sound) channel.sound->Stop();
    }
  }
  {
    std::lock_guard lock(event_lock_);
    stop_event_ = true;
    event_changed_.notify_all();
  }
  thread_.join();
  // The output goes first: its callback reaches the ring until Close returns.
  output_->Close();
  {
    std::lock_guard ring(ring_lock_);
    // Switched off after Close whatever the callbacks left, so the speaker ends off even when
    // buffers were still queued.
    SwitchSpeaker(false);
  }
  output_.reset();
  // The function pointer is cleared before the library that holds it is unloaded.
  speaker_switch_ = nullptr;
  library_.reset();
  std::lock_guard lock(channel_lock_);
  for (Channel& channel : channels_) channel.sound.reset();
}

// Linear search over the channels; callers hold channel_lock_.
bool WaveMix::InChannel(const CMixSound* sound) const {
  return std::any_of(channels_.begin(), channels_.end(),
                     [&](const Channel& c) { return c.sound.get() == sound; });
}

// Refuses a null sound, a full set of channels, a sound already playing, and a gain under
// kMinimumGain; the quiet case also raises freed_event_ so waiters recheck. idle_event_ is cleared
// before Start, and only BufferDone sets it again.
bool WaveMix::Play(CMixSound* sound, int32_t gain) {
  if (!sound) return false;
  std::lock_guard lock(channel_lock_);
  if (busy_ >= kChannels || InChannel(sound)) return false;
  if (gain < kMinimumGain) {
    std::lock_guard events(event_lock_);
    freed_event_ = true;
    event_changed_.notify_all();
    return false;
  }
  // Channels are taken from the highest index down; busy_ below kChannels guarantees one is empty.
  for (int32_t c = kChannels - 1; c >= 0; --c) {
    if (channels_[c].sound) continue;
    channels_[c].sound = sound;
    channels_[c].gain = gain;
    ++busy_;
    break;
  }
  {
    std::lock_guard events(event_lock_);
    idle_event_ = false;
  }
  // Start runs under channel_lock_, so MixBlock cannot ask for a block before the sound has read
  // its format and data position.
  sound->Start();
  std::lock_guard events(event_lock_);
  work_event_ = true;
  event_changed_.notify_all();
  return true;
}

// Returns once the sound holds no channel, at once if it never did. channel_lock_ is dropped while
// waiting so the mixer thread can free the channel; a wake for another channel just loops.
void WaveMix::Wait(CMixSound* sound) {
  std::unique_lock lock(channel_lock_);
  while (InChannel(sound)) {
    lock.unlock();
    {
      std::unique_lock events(event_lock_);
      event_changed_.wait(events, [&] { return freed_event_; });
      freed_event_ = false;
    }
    lock.lock();
  }
}

void WaveMix::Stop(CMixSound* sound) {
  std::lock_guard lock(channel_lock_);
  for (Channel& channel : channels_) {
    // The null test keeps a null pointer from matching the empty channels.
    if (channel.sound.get() == sound && sound) FreeChannel(channel);
  }
}

void WaveMix::ReleaseSound(CRef<CMixSound> sound) {
  std::lock_guard lock(channel_lock_);
  // The last reference goes under channel_lock_, which MixBlock holds while it uses a channel's
  // sound, so the drop cannot overlap a mix.
  sound.reset();
}

int32_t WaveMix::BusyChannels() {
  std::lock_guard lock(channel_lock_);
  return busy_;
}

// True once every ring buffer has come back since the last successful Play, false on timeout.
bool WaveMix::WaitIdle(int32_t timeout_ms) {
  std::unique_lock events(event_lock_);
  return event_changed_.wait_for(events, std::chrono::milliseconds(timeout_ms),
                                 [&] { return idle_event_; });
}

// Under the channel lock.
void WaveMix::FreeChannel(Channel& channel) {
  channel.sound->Stop();
  channel.sound.reset();
  --busy_;
  std::lock_guard events(event_lock_);
  freed_event_ = true;
  event_changed_.notify_all();
}

// Clearing work_event_ before mixing means a wake arriving during a mix causes one more pass. When
// MixBlock reports nothing, the thread sleeps until Play or BufferDone raises the flag again.
void WaveMix::Run() {
  for (;;) {
    {
      std::unique_lock events(event_lock_);
      event_changed_.wait(events, [&] { return stop_event_ || work_event_; });
      if (stop_event_) return;
      work_event_ = false;
    }
    std::this_thread::yield();
    for (;;) {
      {
        std::lock_guard ring(ring_lock_);
        // The lock is dropped before mixing; only Submit, on this thread, takes a slot, so the
        // free count can only grow meanwhile.
        if (free_buffers_ == 0) break;
      }
      if (!MixBlock()) break;
      Submit();
    }
  }
}

// A status of 0 frees the channel after its last block was added, so a final partial block still
// plays. Any status from 0 to 2 makes the block count as mixed, so a sound that ends unheard still
// yields one silent block.
bool WaveMix::MixBlock() {
  std::lock_guard lock(channel_lock_);
  accumulators_.fill(0);
  bool contributed = false;
  for (Channel& channel : channels_) {
    if (!channel.sound) continue;
    CMixSound* sound = channel.sound.get();
    const SoundFormat format = sound->Format();
    int32_t status = 0;
    // Formats other than 8 or 16 bits, one or two channels and 1 to 48000 Hz are never read:
    // status stays 0 and the channel is freed this pass.
    const bool playable = format.bits >= 8 && format.bits <= kMaxBits && format.bits % 8 == 0 &&
                          format.channels >= 1 && format.channels <= kMaxChannels &&
                          format.rate >= 1 && format.rate <= kMaxRate;
    if (playable) {
      if (const uint8_t* block = sound->GetBufferToMix(&status)) {
        const platform::WaveFormat out = OutputFormat();
        // The direct path needs the output's exact format and exactly kBlockSamples 16-bit
        // samples; the same format with another block size still goes through AddConverted.
        if (format.bits == out.bits && format.rate == out.rate && format.channels == out.channels &&
            sound->BlockSize() == 2 * kBlockSamples) {
          for (int32_t i = 0; i < kBlockSamples; ++i) {
            const int16_t sample = static_cast<int16_t>(block[2 * i] | block[2 * i + 1] << 8);
            accumulators_[i] += Scaled(sample, channel.gain);
          }
        } else {
          AddConverted(sound, format, block, channel.gain);
        }
        sound->ReleaseBlock(block);
      }
    }
    if (status == 0) FreeChannel(channel);
    if (status >= 0 && status <= 2) contributed = true;
  }
  return contributed;
}

// Brings one block of any playable format to kBlockSamples mono samples: widen to 16 bits, fold
// stereo, then give each output position the nearest lower source frame. At 8000 Hz a block holds
// 512 frames, so with 1024 positions position i takes frame i*512/1024 = i/2.
void WaveMix::AddConverted(CMixSound* sound, const SoundFormat& format, const uint8_t* block,
                           int32_t gain) {
  const int32_t bytes = format.bits / 8;
  const int32_t count = std::min(sound->BlockSize() / bytes, kConversionValues);
  for (int32_t i = 0; i < count; ++i) {
    // 8-bit data is unsigned around 128; it is widened to the 16-bit range.
    conversion_[i] = bytes == 2 ? static_cast<int16_t>(block[2 * i] | block[2 * i + 1] << 8)
                                : (block[i] - 128) * 256;
  }
  int32_t frames = count;
  if (format.channels == 2) {
    frames = count / 2;
    for (int32_t i = 0; i < frames; ++i) {
      // Division truncates toward zero: -3 and 0 give -1, 100 and -101 give 0. Index i is written
      // after reading 2i and 2i+1, both at or past i, so later pairs are still intact.
      conversion_[i] = (conversion_[2 * i] + conversion_[2 * i + 1]) / 2;
    }
  }
  if (format.rate != OutputFormat().rate && frames > 0) {
    // Every output position takes the source frame that falls on it.
    for (int32_t i = 0; i < kBlockSamples; ++i) {
      resampled_[i] = conversion_[static_cast<int64_t>(i) * frames / kBlockSamples];
    }
  } else {
    // Same rate: positions past the block's frames get 0, and frames past kBlockSamples are
    // dropped.
    for (int32_t i = 0; i < kBlockSamples; ++i) resampled_[i] = i < frames ? conversion_[i] : 0;
  }
  for (int32_t i = 0; i < kBlockSamples; ++i) accumulators_[i] += Scaled(resampled_[i], gain);
}

// A ring that was entirely free means output starts from idle: the speaker goes on and, when
// warm_up_ms_ exceeds 500, the thread sleeps the difference outside the lock before writing, e.g.
// 300 ms for a warm-up of 800.
void WaveMix::Submit() {
  int32_t index;
  bool started;
  {
    std::lock_guard ring(ring_lock_);
    index = submit_index_;
    submit_index_ = (submit_index_ + 1) % kRingBuffers;
    started = free_buffers_ == kRingBuffers;
    --free_buffers_;
    if (started) SwitchSpeaker(true);
  }
  if (started && warm_up_ms_ > 500) {
    std::this_thread::sleep_for(std::chrono::milliseconds(warm_up_ms_ - 500));
  }
  std::array<int16_t, kBlockSamples>& buffer = ring_[index];
  for (int32_t i = 0; i < kBlockSamples; ++i) {
    // Sums beyond 16 bits saturate: 30000 plus twice 30000 is 90000, written as 32767.
    buffer[i] = static_cast<int16_t>(std::clamp(accumulators_[i], -32768, 32767));
  }
  static_assert(std::endian::native == std::endian::little,
                "the output takes little-endian samples");
  // A refused write never gets a callback, so its slot is given back here.
  if (!output_->Write(buffer.data(), sizeof buffer)) BufferDone();
}

// Runs on the output's callback per finished buffer and from Submit on a refused write. The last
// slot back turns the speaker off and sets idle_event_; every call raises work_event_ so Run can
// fill the freed slot.
void WaveMix::BufferDone() {
  {
    std::lock_guard ring(ring_lock_);
    done_index_ = (done_index_ + 1) % kRingBuffers;
    ++free_buffers_;
    if (free_buffers_ == kRingBuffers) {
      SwitchSpeaker(false);
      std::lock_guard events(event_lock_);
      idle_event_ = true;
    }
  }
  std::lock_guard events(event_lock_);
  work_event_ = true;
  event_changed_.notify_all();
}

// Callers hold ring_lock_. The device function is called only on a change, so the log shows one
// line per switch.
void WaveMix::SwitchSpeaker(bool on) {
  if (!speaker_switch_ || speaker_on_ == on) return;
  speaker_switch_(on ? 1 : 0);
  speaker_on_ = on;
}

}  // namespace fw
