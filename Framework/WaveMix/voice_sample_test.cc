/*
 * Tests the voice sample conversion on a test device mounted as the file system. The tests write
 * and read files under root/, and the code under test names the same files \s.snd and \w.wav. They
 * cover the exact header bytes, chunked against whole decoding, single ADPCM steps, refused files
 * that leave no WAV, and a write that fails part-way.
 */
#include "wavemix/voice_sample.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formats/byte_writer.h"
#include "formats/sound_writer.h"
#include "platform/faulty_file_system.h"
#include "platform/test_device.h"
#include "wavemix/sound_format.h"

namespace fw {
namespace {

std::string Str(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class VoiceSampleTest : public ::testing::Test {
 protected:
  void Put(const std::string& bytes) { td_.Write("root/s.snd", bytes); }
  bool WavExists() {
    // Any attribute status other than kOk counts as the WAV being absent.
    return td_.device().GetAttributes(u"\\w.wav", &attributes_) == platform::FsStatus::kOk;
  }
  platform::Status Convert() { return ConvertVoiceSample("\\s.snd", "\\w.wav"); }

  platform::TestDevice td_;
  // scope_ is declared after td_, so the device it mounts exists before the scope is built.
  platform::ScopedFileSystem scope_{td_.device()};
  uint32_t attributes_ = 0;
};

TEST_F(VoiceSampleTest, PcmSamplesBecomeTheFixedSixteenKilohertzWav) {
  // The second word says 22050; the WAV says 16000 all the same.
  Put(Str(formats::VoiceSampleFile(0, {1, -2, 0x1234}, 22050)));
  ASSERT_TRUE(Convert().ok());
  formats::ByteWriter expected;
  expected.Bytes("RIFF", 4);
  // 48 is the 56-byte header less the 8 bytes that the RIFF size field does not count.
  expected.U32(2 * 3 + 48);
  expected.Bytes("WAVEfmt ", 8);
  for (uint32_t v : {16u}) expected.U32(v);
  expected.U16(1);
  expected.U16(1);
  expected.U32(16000);
  expected.U32(32000);
  expected.U16(2);
  expected.U16(16);
  expected.Bytes("fact", 4);
  expected.U32(4);
  expected.U32(3);
  expected.Bytes("data", 4);
  expected.U32(6);
  // The samples are expected raw, in little-endian order, after the header.
  for (int16_t s : {1, -2, 0x1234}) expected.U16(static_cast<uint16_t>(s));
  EXPECT_EQ(td_.Read("root/w.wav"), Str(expected.Take()));
}

TEST_F(VoiceSampleTest, LongSamplesConvertChunkByChunkAsTheyDecodeWhole) {
  // More codes than one chunk of the conversion holds, and an odd count.
  std::vector<int16_t> wave(3 * 65536 * 2 + 3);
  for (size_t i = 0; i < wave.size(); ++i)
    wave[i] = static_cast<int16_t>((i * 7919) % 30000 - 15000);
  for (uint32_t coding : {0u, 1u}) {
    const std::vector<uint8_t> file = formats::VoiceSampleFile(coding, wave);
    Put(Str(file));
    ASSERT_TRUE(Convert().ok()) << coding;
    std::vector<int16_t> whole;
    ASSERT_TRUE(DecodeVoiceSample(coding, static_cast<uint32_t>(wave.size()), file.data() + 12,
                                  static_cast<int64_t>(file.size()) - 12, &whole)
                    .ok());
    const std::string wav = td_.Read("root/w.wav");
    ASSERT_EQ(wav.size(), 56 + 2 * wave.size()) << coding;
    // A byte-for-byte match with the whole decode shows that decoder state and the remaining count
    // survive each chunk boundary.
    EXPECT_EQ(std::memcmp(wav.data() + 56, whole.data(), 2 * whole.size()), 0) << coding;
    if (coding == 0) {
      // Only PCM is lossless, so only PCM is compared with the original wave.
      EXPECT_EQ(whole, wave);
    }
  }
}

TEST(ImaAdpcm, DecodesFromTheInitialStateAsTheStandardSays) {
  // 0x7 from the start: 0 + 7 + 3 + 1 = 11, and the step index moves to 8.
  sound_format::ImaState state;
  EXPECT_EQ(sound_format::DecodeImaCode(state, 0x7), 11);
  EXPECT_EQ(state.index, 8);
  EXPECT_EQ(sound_format::DecodeImaCode(state, 0x8), 11 - (16 >> 3));  // step 16, sign only
  // The index drops by one because code 8 moves it by -1, from 8 to 7.
  EXPECT_EQ(state.index, 7);
  // Five samples take three bytes; the low nibble of the last is not decoded.
  std::vector<int16_t> a, b;
  // The two inputs differ only in the low nibble of the last byte, which is never decoded for 5
  // samples.
  const uint8_t codes[3] = {0x77, 0x77, 0x70};
  const uint8_t other[3] = {0x77, 0x77, 0x7F};
  ASSERT_TRUE(DecodeVoiceSample(1, 5, codes, 3, &a).ok());
  ASSERT_TRUE(DecodeVoiceSample(1, 5, other, 3, &b).ok());
  EXPECT_EQ(a.size(), 5u);
  EXPECT_EQ(a, b);
}

TEST(ImaAdpcm, TheTestWriterEncodesWhatTheDecoderFollows) {
  std::vector<int16_t> wave(2000);
  for (size_t i = 0; i < wave.size(); ++i)
    wave[i] = static_cast<int16_t>(((i * 37) % 200) * 100 - 10000);
  // ADPCM is lossy, so the test checks only that the writer's encoding decodes to a mean absolute
  // error below 2000 per sample.
  const std::vector<uint8_t> codes = formats::EncodeImaAdpcm(wave);
  std::vector<int16_t> decoded;
  ASSERT_TRUE(DecodeVoiceSample(1, static_cast<uint32_t>(wave.size()), codes.data(),
                                static_cast<int64_t>(codes.size()), &decoded)
                  .ok());
  int64_t error = 0;
  for (size_t i = 0; i < wave.size(); ++i) error += std::abs(decoded[i] - wave[i]);
  EXPECT_LT(error / static_cast<int64_t>(wave.size()), 2000);
}

TEST_F(VoiceSampleTest, RefusesFilesThatDoNotMatchTheirHeaderAndLeavesNoWav) {
  const std::string pcm = Str(formats::VoiceSampleFile(0, {1, 2, 3}));
  const std::string ima = Str(formats::VoiceSampleFile(1, {1, 2, 3, 4, 5}));
  // Each case gives a file and a piece of the expected status text. The short PCM and ADPCM cases
  // match only the byte count that was found.
  const struct {
    const char* what;
    std::string file;
    const char* why;
  } cases[] = {
      {"shorter than a header", pcm.substr(0, 11), "shorter than the 12-byte header"},
      {"PCM with a byte more", pcm + "x", "7 bytes of samples where the header asks for 6"},
      {"PCM with a byte less", pcm.substr(0, pcm.size() - 1), "5 bytes"},
      {"ADPCM with a byte more", ima + "x", "4 bytes of samples where the header asks for 3"},
      {"ADPCM with a byte less", ima.substr(0, ima.size() - 1), "2 bytes"},
      {"coding 2", std::string("\2\0\0\0\0\0\0\0\0\0\0\0", 12), "unknown coding 2"},
  };
  for (const auto& c : cases) {
    // An earlier WAV must not survive a failed conversion either.
    td_.Write("root/w.wav", "old");
    Put(c.file);
    const platform::Status status = Convert();
    EXPECT_FALSE(status.ok()) << c.what;
    EXPECT_NE(status.ToString().find(c.why), std::string::npos)
        << c.what << ": " << status.ToString();
    EXPECT_FALSE(WavExists()) << c.what;
  }
  // A sample file that does not exist fails as well, through the path that cannot open it.
  EXPECT_FALSE(ConvertVoiceSample("\\missing.snd", "\\w.wav").ok());
}

TEST_F(VoiceSampleTest, AWriteThatFailsPartWayDeletesTheHalfWrittenWav) {
  std::vector<int16_t> samples(40000, 7);
  Put(Str(formats::VoiceSampleFile(0, samples)));
  platform::FaultyFileSystem faulty(td_.device());
  // The WAV for 40000 samples needs 56 + 80000 bytes, and the faulty file system is given a write
  // limit of 10000, so the conversion fails part-way.
  faulty.SetWriteLimit(10000);
  {
    // The faulty file system applies only inside these braces. The later conversion uses the plain
    // device again, which shows that a failure does not block a retry.
    platform::ScopedFileSystem scope(faulty);
    EXPECT_FALSE(Convert().ok());
  }
  EXPECT_FALSE(WavExists());
  EXPECT_TRUE(Convert().ok());
  EXPECT_EQ(td_.Read("root/w.wav").size(), 56u + 80000u);
}

}  // namespace
}  // namespace fw
