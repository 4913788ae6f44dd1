/*
 * Tests the real-time sink against the clock and a temporary WAV file, the fake output stepped by
 * hand, and the volume on a test device. The sink tests read the file back while the sink is still
 * open, to check that the header already covers the data. They count done callbacks in an atomic
 * because the sink calls them on its own thread.
 */
#include "platform/wave_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/fake_wave_output.h"
#include "platform/test_device.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The top byte is widened to 32 bits before the shift, so a byte of 0x80 or more does not shift
// into an int's sign bit.
uint32_t Le32(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
         static_cast<uint8_t>(bytes[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

class RealTimeSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test runs that happen at the same time from sharing one
    // file.
    path_ = fs::temp_directory_path() / ("sink-" + std::to_string(getpid()) + ".wav");
  }
  void TearDown() override { fs::remove(path_); }

  // A buffer of `frames` 16-bit samples counting up from `first`.
  static std::vector<int16_t> Ramp(int frames, int first) {
    std::vector<int16_t> samples(frames);
    for (int i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>(first + i);
    return samples;
  }

  fs::path path_;
  std::atomic<int> done_{0};
};

TEST_F(RealTimeSinkTest, PlaysInRealTimeHandsEveryBufferBackAndWritesAValidWavFile) {
  const auto start = std::chrono::steady_clock::now();
  // The default format is mono 16-bit at 16000 per second, so each 2048-byte ramp is 1024 frames,
  // or 64 ms.
  auto opened = OpenRealTimeSink(
      {}, [&] { ++done_; }, path_.string());
  ASSERT_TRUE(opened.ok()) << opened.status().ToString();
  std::unique_ptr<WaveOutput> sink = std::move(*opened);
  EXPECT_STREQ(sink->name(), "wav file");
  std::string expected;
  for (int b = 0; b < 3; ++b) {
    const std::vector<int16_t> ramp = Ramp(1024, b * 1024);
    ASSERT_TRUE(sink->Write(ramp.data(), 2048));
    expected.append(reinterpret_cast<const char*>(ramp.data()), 2048);
  }
  while (done_ < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Three blocks of 64 ms cannot be played in less than 192 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
  // The header stays valid while the sink runs.
  std::string bytes = ReadAll(path_);
  ASSERT_EQ(bytes.size(), 44u + expected.size());
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The RIFF size counts everything after its first 8 bytes. Offset 24 holds the rate, and offset
  // 28 the bytes per second (16000 frames of 2 bytes).
  EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(bytes, 24), 16000u);
  EXPECT_EQ(Le32(bytes, 28), 32000u);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(Le32(bytes, 40), expected.size());
  EXPECT_EQ(bytes.substr(44), expected);
  sink->Close();
  EXPECT_EQ(done_, 3);
}

TEST_F(RealTimeSinkTest, CloseDropsQueuedBuffersWithoutCallbacksButTheFileKeepsThem) {
  auto opened = OpenRealTimeSink(
      {}, [&] { ++done_; }, path_.string());
  ASSERT_TRUE(opened.ok()) << opened.status().ToString();
  std::unique_ptr<WaveOutput> sink = std::move(*opened);
  const std::vector<int16_t> ramp = Ramp(16000, 0);  // one second each
  ASSERT_TRUE(sink->Write(ramp.data(), 32000));
  ASSERT_TRUE(sink->Write(ramp.data(), 32000));
  // Close comes while Play still waits out the first second, so no buffer is handed back, but both
  // reach the file. The second Close must change nothing.
  sink->Close();
  sink->Close();
  EXPECT_EQ(done_, 0);
  EXPECT_FALSE(sink->Write(ramp.data(), 2));
  EXPECT_EQ(ReadAll(path_).size(), 44u + 64000u);
}

TEST_F(RealTimeSinkTest, RefusesPartialFramesAndAFileItCannotCreate) {
  auto opened = OpenRealTimeSink({}, {}, "");
  ASSERT_TRUE(opened.ok()) << opened.status().ToString();
  std::unique_ptr<WaveOutput> sink = std::move(*opened);
  EXPECT_STREQ(sink->name(), "null");
  const int16_t sample = 0;
  // One byte is half of a 2-byte frame and zero bytes is no frame, so both are refused.
  EXPECT_FALSE(sink->Write(&sample, 1));
  EXPECT_FALSE(sink->Write(&sample, 0));
  EXPECT_TRUE(sink->Write(&sample, 2));
  const auto uncreatable = OpenRealTimeSink({}, {}, "/nonexistent-folder/x.wav");
  ASSERT_FALSE(uncreatable.ok());
  // ENOENT maps to kNotFound, and ToString leaves out the file because the message already names
  // it.
  EXPECT_EQ(uncreatable.status().code(), StatusCode::kNotFound);
  EXPECT_EQ(uncreatable.status().ToString(),
            "/nonexistent-folder/x.wav: cannot be created (No such file or directory)");
  const WaveFormat three_channels{3, 16000, 16};
  // Three channels fail Valid before any file or thread is made.
  EXPECT_EQ(OpenRealTimeSink(three_channels, {}, "").status().code(), StatusCode::kInvalidArgument);
}

TEST(FakeWaveOutput, HandsBuffersBackOnlyWhenSteppedAndKeepsWhatWasWritten) {
  int done = 0;
  FakeWaveOutput fake({}, [&] { ++done; });
  const int16_t samples[2] = {1, -1};
  EXPECT_FALSE(fake.CompleteOne());
  ASSERT_TRUE(fake.Write(samples, 4));
  ASSERT_TRUE(fake.Write(samples, 2));
  // A zero timeout still succeeds because the predicate already holds.
  EXPECT_TRUE(fake.WaitForQueued(2, 0));
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(fake.CompleteOne());
  EXPECT_EQ(done, 1);
  EXPECT_EQ(fake.Queued(), 1);
  EXPECT_EQ(fake.Written().size(), 2u);
  EXPECT_EQ(fake.Written()[0].size(), 4u);
  fake.Close();
  // Close dropped the buffer still queued, so the callback count stays at 1.
  EXPECT_FALSE(fake.CompleteOne());
  EXPECT_EQ(done, 1);
}

TEST(WaveOutVolume, OnADeviceTheVolumeIsKeptAndLogged) {
  TestDevice test;
  // InstallDevice returns the device it replaces, and that device is put back at the end.
  Device* previous = InstallDevice(&test.device());
  EXPECT_TRUE(SetWaveOutVolume(0x012C012C));
  EXPECT_EQ(GetWaveOutVolume(), 0x012C012Cu);
  EXPECT_EQ(test.device().WaveVolume(), 0x012C012Cu);
  EXPECT_NE(test.Log().find("volume\t0x012C012C"), std::string::npos) << test.Log();
  InstallDevice(previous);
}

}  // namespace
}  // namespace platform
