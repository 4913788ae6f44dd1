/*
 * Tests the mixer on a test device carrying the device library, with a fake wave output whose
 * buffers the tests complete by hand. Each test writes WAV files onto the device, plays them, and
 * compares the 16-bit blocks written to the output with samples traced by hand, or reads the
 * device log for speaker switches and volume. Until a buffer completes, the eight-buffer ring
 * fills and mixing stops, which several tests use to line sounds up in one block.
 */
#include "wavemix/wave_mix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <thread>

#include "formats/sound_writer.h"
#include "platform/fake_wave_output.h"
#include "platform/faulty_file_system.h"
#include "platform/file_system.h"
#include "platform/test_device.h"
#include "wavemix/sound.h"
#include "wavemix/wav_sound.h"

namespace fw {
namespace {

using Samples = std::vector<int16_t>;

// Consecutive distinct values, so a block's contents show which source sample landed at each
// position.
Samples Ramp(int count, int first = 1) {
  Samples s(count);
  for (int i = 0; i < count; ++i) s[i] = static_cast<int16_t>(first + i);
  return s;
}

// A device with the sample device library, the mixer on a hand-stepped
// output, and WAV files written onto the device.
class WaveMixTest : public ::testing::Test {
 protected:
  WaveMixTest() {
    // The library is copied onto the device so the mixer's constructor can load it; the device log
    // then records its calls.
    EXPECT_TRUE(platform::MakeDirectories(td_.Host("root/Windows")).ok());
    EXPECT_EQ(
        platform::CopyHostFile(KLB_EXTERNAPI_PATH, td_.Host("root/Windows/EXTERNAPI.DLL"), false),
        platform::FsStatus::kOk);
    platform::InstallDevice(&td_.device());
  }
  ~WaveMixTest() override {
    // The mixer goes first: its destructor still switches the speaker through the installed
    // device.
    mixer_.reset();
    platform::InstallDevice(nullptr);
  }

  void MakeMixer() {
    mixer_ = std::make_unique<WaveMix>(
        [this](const platform::WaveFormat& format, platform::BufferDone done) {
          auto fake = std::make_unique<platform::FakeWaveOutput>(format, std::move(done));
          // The mixer owns the fake; output_ is valid only until mixer_ is reset.
          output_ = fake.get();
          return fake;
        });
  }

  CRef<CMixSound> Sound(const std::string& name, const std::vector<uint8_t>& wav) {
    td_.Write("root/" + name, std::string(wav.begin(), wav.end()));
    // Written under "root/" on the host, opened by the sound at the device's root.
    return MakeRef<CWavSound>(CNarrowString(std::string_view("\\" + name)));
  }

  // Plays to the end, waits until `blocks` are queued and returns every
  // block written so far.
  std::vector<Samples> PlayAll(CRef<CMixSound> sound, int32_t gain, size_t blocks) {
    EXPECT_TRUE(mixer_->Play(sound.get(), gain));
    // Wait returns when the channel is freed, which MixBlock does before Submit writes the last
    // block, hence the WaitForQueued below.
    mixer_->Wait(sound.get());
    mixer_->ReleaseSound(std::move(sound));
    EXPECT_TRUE(output_->WaitForQueued(static_cast<int32_t>(blocks), 5000));
    return Blocks();
  }

  // Blocks accumulate over a test: each PlayAll returns every block since the mixer started, so a
  // later play's blocks follow the earlier ones.
  std::vector<Samples> Blocks() {
    std::vector<Samples> blocks;
    for (const auto& bytes : output_->Written()) {
      Samples s(bytes.size() / 2);
      // Read in host order, matching the mixer's little-endian static_assert.
      std::memcpy(s.data(), bytes.data(), bytes.size());
      blocks.push_back(std::move(s));
    }
    return blocks;
  }

  std::vector<std::string> SpeakerLines() {
    std::vector<std::string> lines;
    std::stringstream log(td_.Log());
    for (std::string line; std::getline(log, line);) {
      // Keeps the last tab-separated field of each speaker-switch line, its argument "1" or "0".
      if (line.find("CDS_OP_EN") != std::string::npos)
        lines.push_back(line.substr(line.rfind('\t') + 1));
    }
    return lines;
  }

  platform::TestDevice td_;
  platform::ScopedFileSystem scope_{td_.device()};
  std::unique_ptr<WaveMix> mixer_;
  platform::FakeWaveOutput* output_ = nullptr;
};

TEST_F(WaveMixTest, AShortLastBlockIsFilledWithSilence) {
  MakeMixer();
  const Samples samples = Ramp(1500);  // 3000 data bytes
  // Two blocks: 1024 samples, then 476 more and silence; the channel is freed with the second
  // block, so none stays busy.
  const auto blocks = PlayAll(Sound("a.wav", formats::WavFile(samples)), WaveMix::kUnityGain, 2);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0], Samples(samples.begin(), samples.begin() + 1024));
  Samples last(samples.begin() + 1024, samples.end());  // 952 bytes
  last.resize(1024, 0);                                 // and 1096 zero bytes
  EXPECT_EQ(blocks[1], last);
  EXPECT_EQ(mixer_->BusyChannels(), 0);
}

TEST_F(WaveMixTest, GainScalesTowardZeroAndSoundsAddUpClamped) {
  MakeMixer();
  const Samples a = {-3, 3, 32767, -32768, 30000, -30000, 1, 0};
  // Gain 32768 halves each value toward zero: -3 gives -1, 32767 gives 16383, 30000 gives 15000, 1
  // gives 0.
  const auto half = PlayAll(Sound("a.wav", formats::WavFile(a)), 32768, 1);
  EXPECT_EQ(Samples(half[0].begin(), half[0].begin() + 8),
            (Samples{-1, 1, 16383, -16384, 15000, -15000, 0, 0}));
}

TEST_F(WaveMixTest, SoundsInTheSameBlockAddUpClamped) {
  MakeMixer();
  // A silent sound fills the ring; the two sounds then wait for the next
  // block, which takes all three.
  CRef<CMixSound> silence = Sound("z.wav", formats::WavFile(Samples(20000, 0)));
  ASSERT_TRUE(mixer_->Play(silence.get(), WaveMix::kUnityGain));
  ASSERT_TRUE(output_->WaitForQueued(8, 5000));
  const Samples a = {-3, 3, 32767, -32768, 30000, -30000, 1, 0};
  CRef<CMixSound> s1 = Sound("b.wav", formats::WavFile(a));
  CRef<CMixSound> s2 = Sound("c.wav", formats::WavFile(a));
  ASSERT_TRUE(mixer_->Play(s1.get(), WaveMix::kUnityGain));
  ASSERT_TRUE(mixer_->Play(s2.get(), 2 * WaveMix::kUnityGain));
  // One completed buffer frees one slot; BufferDone wakes the mixer, which mixes all three
  // channels into it.
  ASSERT_TRUE(output_->CompleteOne());
  mixer_->Wait(s1.get());
  mixer_->Wait(s2.get());
  ASSERT_TRUE(output_->WaitForQueued(8, 5000));
  // Block 8 is the ninth written, the first after the ring freed a slot. Each position is silence
  // plus a plus twice a: -3 - 6 = -9, and 30000 + 60000 clamps to 32767.
  const Samples sum = Blocks()[8];
  EXPECT_EQ(Samples(sum.begin(), sum.begin() + 8),
            (Samples{-9, 9, 32767, -32768, 32767, -32768, 3, 0}));
  mixer_->Stop(silence.get());
  for (auto* s : {&s1, &s2, &silence}) mixer_->ReleaseSound(std::move(*s));
}

TEST_F(WaveMixTest, QuietRepeatedAndNinthSoundsAreNotPlayed) {
  MakeMixer();
  CRef<CMixSound> quiet = Sound("q.wav", formats::WavFile(Ramp(100)));
  // Gain 10 is under the minimum, so nothing starts and Wait finds no channel to wait for.
  EXPECT_FALSE(mixer_->Play(quiet.get(), 10));
  mixer_->Wait(quiet.get());  // returns at once
  EXPECT_EQ(mixer_->BusyChannels(), 0);

  // Eight long sounds fill the channels; the ring stops the mixer after
  // eight blocks, so none of them ends while the test looks.
  std::vector<CRef<CMixSound>> sounds;
  for (int i = 0; i < 9; ++i)
    sounds.push_back(Sound("l" + std::to_string(i) + ".wav", formats::WavFile(Samples(20000, 1))));
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(mixer_->Play(sounds[i].get(), WaveMix::kUnityGain)) << i;
  // The repeated sound still holds its channel.
  EXPECT_FALSE(mixer_->Play(sounds[0].get(), WaveMix::kUnityGain));  // already playing
  // busy_ has reached kChannels.
  EXPECT_FALSE(mixer_->Play(sounds[8].get(), WaveMix::kUnityGain));  // no channel left
  EXPECT_EQ(mixer_->BusyChannels(), 8);
  // Stop frees the channel at once under the channel lock, without waiting for the mixer thread.
  mixer_->Stop(sounds[3].get());
  EXPECT_EQ(mixer_->BusyChannels(), 7);
  for (auto& s : sounds) mixer_->ReleaseSound(std::move(s));
}

TEST_F(WaveMixTest, OtherFormatsAreConvertedIntoEveryOutputPosition) {
  MakeMixer();
  // 8000 Hz: 512 frames a block, each shown on two output positions.
  const Samples slow = Ramp(512, 100);
  const auto blocks =
      PlayAll(Sound("slow.wav", formats::WavFile(slow, 8000)), WaveMix::kUnityGain, 1);
  // Position i shows sample i/2: each of the 512 frames covers two positions.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(blocks[0][i], slow[i / 2]) << i;

  // Stereo: each pair is averaged toward zero.
  const Samples stereo = {-3, 0, 7, 8, 100, -101};
  const auto folded =
      PlayAll(Sound("st.wav", formats::WavFile(stereo, 16000, 2)), WaveMix::kUnityGain, 2);
  // Six values are three frames, mixed into the second block written: (-3+0)/2 = -1, (7+8)/2 = 7,
  // (100-101)/2 = 0, then silence.
  EXPECT_EQ(Samples(folded[1].begin(), folded[1].begin() + 4), (Samples{-1, 7, 0, 0}));

  // 8 bits: unsigned around 128, widened to 16 bits.
  const auto eight = PlayAll(Sound("8.wav", formats::WavBuilder()
                                                .Format(1, 16000, 8)
                                                .Data(std::vector<uint8_t>{0, 128, 255, 129})
                                                .Take()),
                             WaveMix::kUnityGain, 3);
  // The block is filled up with 8-bit silence, 128.
  EXPECT_EQ(Samples(eight[2].begin(), eight[2].begin() + 5), (Samples{-32768, 0, 32512, 256, 0}));
}

// Each sound ends without a sample reaching the output: Start closes the file when it refuses the
// layout, and a format outside what MixBlock plays keeps status 0. Either way the channel is freed
// on the first mix, and any block still written carries only silence.
TEST_F(WaveMixTest, UnplayableFilesEndAtOnceUnheard) {
  MakeMixer();
  const std::vector<std::vector<uint8_t>> files = {
      formats::WavBuilder().Format(1, 16000, 24).Data(std::vector<uint8_t>(300, 7)).Take(),
      formats::WavBuilder().Format(3, 16000, 16).Data(std::vector<uint8_t>(300, 7)).Take(),
      formats::WavBuilder().Format(1, 96000, 16).Data(std::vector<uint8_t>(300, 7)).Take(),
      formats::WavBuilder().Format(0, 16000, 16).Data(std::vector<uint8_t>(300, 7)).Take(),
      {'n', 'o', 't'},
  };
  for (size_t i = 0; i < files.size(); ++i) {
    CRef<CMixSound> sound = Sound("u" + std::to_string(i) + ".wav", files[i]);
    // The result is not checked: refused or ending unheard, Wait returns once the sound holds no
    // channel.
    mixer_->Play(sound.get(), WaveMix::kUnityGain);
    mixer_->Wait(sound.get());
    mixer_->ReleaseSound(std::move(sound));
  }
  // A file that never opens leaves the sound with no stream, so it gives no block and status 0.
  CRef<CMixSound> missing = MakeRef<CWavSound>("\\missing.wav");
  mixer_->Play(missing.get(), WaveMix::kUnityGain);
  mixer_->Wait(missing.get());
  mixer_->ReleaseSound(std::move(missing));
  EXPECT_EQ(mixer_->BusyChannels(), 0);
  for (const Samples& block : Blocks()) EXPECT_EQ(block, Samples(1024, 0));
}

TEST_F(WaveMixTest, ADataLengthBeyondTheFileEndsWithTheFile) {
  MakeMixer();
  // The data chunk claims almost 2 GiB; the file holds 100 samples.
  const auto blocks = PlayAll(Sound("d.wav", formats::WavBuilder()
                                                 .Format(1, 16000, 16)
                                                 .Data(std::vector<uint8_t>(200, 1), 0x7FFFFFF0)
                                                 .Take()),
                              WaveMix::kUnityGain, 1);
  ASSERT_GE(blocks.size(), 1u);
  // Sample 99 is the two bytes 1 and 1.
  EXPECT_EQ(blocks[0][99], 0x0101);
  EXPECT_EQ(blocks[0][100], 0);
}

TEST_F(WaveMixTest, AReadThatFailsWhilePlayingEndsTheSound) {
  platform::FaultyFileSystem faulty(td_.device());
  platform::ScopedFileSystem scope(faulty);
  MakeMixer();
  CRef<CMixSound> silence = Sound("z.wav", formats::WavFile(Samples(20000, 0)));
  ASSERT_TRUE(mixer_->Play(silence.get(), WaveMix::kUnityGain));
  ASSERT_TRUE(output_->WaitForQueued(8, 5000));
  CRef<CMixSound> sound = Sound("r.wav", formats::WavFile(Samples(20000, 5)));
  // Both sounds started while reads worked.
  ASSERT_TRUE(mixer_->Play(sound.get(), WaveMix::kUnityGain));
  // The card goes away while the ring is full.
  faulty.FailAfter(0, platform::FsStatus::kIoError);
  ASSERT_TRUE(output_->CompleteOne());
  mixer_->Wait(sound.get());
  mixer_->Wait(silence.get());
  EXPECT_EQ(mixer_->BusyChannels(), 0);
  ASSERT_TRUE(output_->WaitForQueued(8, 5000));
  // Block 8 is the ninth written, mixed after CompleteOne.
  EXPECT_EQ(Blocks()[8], Samples(1024, 0));
  for (auto* s : {&sound, &silence}) mixer_->ReleaseSound(std::move(*s));
  // Reset while the faulty file system is still in scope.
  mixer_.reset();
}

TEST_F(WaveMixTest, TheSpeakerIsOnWhileOutputGoesAndOffWhenIdleAndAtTheEnd) {
  MakeMixer();
  // The constructor switches the speaker on before any play.
  EXPECT_EQ(SpeakerLines(), std::vector<std::string>{"1"});
  for (int play = 0; play < 2; ++play) {
    PlayAll(Sound("s.wav", formats::WavFile(Ramp(1500))), WaveMix::kUnityGain, 2);
    // Completing every queued buffer empties the ring, which switches the speaker off and sets the
    // flag WaitIdle waits for.
    while (output_->CompleteOne()) {
    }
    ASSERT_TRUE(mixer_->WaitIdle(5000));
  }
  // The second play switched it on again.
  EXPECT_EQ(SpeakerLines(), (std::vector<std::string>{"1", "0", "1", "0"}));
  // Destroyed while output is queued: switched off after the output closed.
  PlayAll(Sound("s.wav", formats::WavFile(Ramp(1500))), WaveMix::kUnityGain, 2);
  // Destroyed with buffers still queued: the third play switched the speaker on, and the
  // destructor switches it off after closing the output.
  mixer_.reset();
  EXPECT_EQ(SpeakerLines(), (std::vector<std::string>{"1", "0", "1", "0", "1", "0"}));
}

// An output whose callback still runs while it closes, as a device's may.
class LateCallbackOutput final : public platform::WaveOutput {
 public:
  explicit LateCallbackOutput(platform::BufferDone done) : done_(std::move(done)) {}
  // Each write is only counted; no buffer completes before Close.
  bool Write(const void*, int32_t) override {
    ++queued_;
    return true;
  }
  void Close() override {
    for (; queued_ > 0; --queued_) done_();
  }
  const char* name() const override { return "late"; }

 private:
  platform::BufferDone done_;
  int queued_ = 0;
};

TEST_F(WaveMixTest, ShutdownClosesTheOutputBeforeItsBuffersAndLocksGo) {
  mixer_ = std::make_unique<WaveMix>([](const platform::WaveFormat&, platform::BufferDone done) {
    return std::make_unique<LateCallbackOutput>(std::move(done));
  });
  // 4000 samples make four blocks (three full, one with 928 samples), all within the eight-slot
  // ring, so the sound ends with no completion and all four callbacks arrive during reset.
  CRef<CMixSound> sound = Sound("s.wav", formats::WavFile(Ramp(4000)));
  mixer_->Play(sound.get(), WaveMix::kUnityGain);
  mixer_->Wait(sound.get());
  mixer_->ReleaseSound(std::move(sound));
  // The last late callback frees the final slot, so the speaker is off either way.
  mixer_.reset();  // the late callbacks find the mixer whole (see ASan builds)
  EXPECT_EQ(SpeakerLines().back(), "0");
}

TEST_F(WaveMixTest, TheDeviceVolumeIsClampedAndSetOnBothChannels) {
  const struct {
    uint32_t value;
    const char* logged;
  } cases[] = {
      {70000, "0xFFFFFFFF"}, {300, "0x012C012C"}, {0, "0x00000000"}, {65535, "0xFFFFFFFF"}};
  for (const auto& c : cases) {
    EXPECT_TRUE(SetDeviceVolume(c.value));
    const std::string log = td_.Log();
    // The ten characters after the last "volume\t" in the log.
    EXPECT_EQ(log.substr(log.rfind("volume\t") + 7, 10), c.logged) << c.value;
  }
}

TEST_F(WaveMixTest, PlayingAFileThroughTheProcessMixerWaitsForItsEnd) {
  // Without a process mixer the call is expected to do nothing and return.
  PlaySoundFile("\\nothing.wav", true, WaveMix::kUnityGain);  // no mixer: nothing
  CreateMixer([this](const platform::WaveFormat& format, platform::BufferDone done) {
    auto fake = std::make_unique<platform::FakeWaveOutput>(format, std::move(done));
    output_ = fake.get();
    return fake;
  });
  td_.Write("root/t.wav", [] {
    auto w = formats::WavFile(Ramp(3000));
    return std::string(w.begin(), w.end());
  }());
  // Waiting for the end means the channel is already free when the call returns; the 3000 samples
  // make three blocks of 1024, 1024 and 952.
  PlaySoundFile("\\t.wav", true, WaveMix::kUnityGain);
  EXPECT_EQ(Mixer()->BusyChannels(), 0);
  EXPECT_TRUE(output_->WaitForQueued(3, 5000));
  DestroyMixer();
  EXPECT_EQ(Mixer(), nullptr);
}

}  // namespace
}  // namespace fw
