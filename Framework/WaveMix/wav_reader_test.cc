/*
 * Table-driven tests of ReadWavLayout. Each case builds a file with WavBuilder and reads it from a
 * memory stream. It then expects either the given layout or an error whose text contains the
 * reason and the name "t.wav".
 */
#include "wavemix/wav_reader.h"

#include <gtest/gtest.h>

#include "formats/sound_writer.h"
#include "storage/memory_stream.h"

namespace fw {
namespace {

using formats::WavBuilder;

std::vector<uint8_t> Bytes(size_t n) { return std::vector<uint8_t>(n, 0x11); }

TEST(WavReader, WalksTheChunksAndRefusesWhatItCannotPlay) {
  // The data offsets in the cases are worked out chunk by chunk. In the case with odd chunks: RIFF
  // 12, LIST 8 + 3 + 1 pad, fmt 8 + 16, fact 8 + 5 + 1, then the data header 8, which makes 70. An
  // 18-byte fmt puts data at 12 + 26 + 8. A LIST declared as 1000 bytes makes the walk jump past
  // the fmt chunk, so that case reports no fmt chunk.
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    const char* error;  // null: reads
    WavLayout layout;
  } cases[] = {
      {"plain",
       WavBuilder().Format(1, 16000, 16).Data(Bytes(100)).Take(),
       nullptr,
       {1, 16000, 16, 44, 100}},
      {"odd chunks before and between",
       WavBuilder()
           .Chunk("LIST", Bytes(3))
           .Format(2, 22050, 8)
           .Chunk("fact", Bytes(5))
           .Data(Bytes(10))
           .Take(),
       nullptr,
       {2, 22050, 8, 12 + 12 + 24 + 14 + 8, 10}},
      {"a longer fmt",
       WavBuilder()
           .Chunk("fmt ", {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0, 0, 0, 0, 2, 0, 16, 0, 0, 0})
           .Data(Bytes(4))
           .Take(),
       nullptr,
       {1, 8000, 16, 12 + 26 + 8, 4}},
      {"data longer than the file",
       WavBuilder().Format(1, 16000, 16).Data(Bytes(10), 0x7FFFFFF0).Take(),
       nullptr,
       {1, 16000, 16, 44, 10}},
      {"the riff size is not trusted",
       WavBuilder().Format(1, 16000, 16).Data(Bytes(8)).Take(4),
       nullptr,
       {1, 16000, 16, 44, 8}},
      {"no RIFF",
       [] {
         auto f = WavBuilder().Format(1, 16000, 16).Take();
         // Only the RIFF tag is spoiled, and the refusal comes at the header check.
         f[0] = 'X';
         return f;
       }(),
       "no RIFF/WAVE header",
       {}},
      {"no WAVE",
       [] {
         auto f = WavBuilder().Format(1, 16000, 16).Take();
         // Only the WAVE tag at byte 8 is spoiled.
         f[8] = 'X';
         return f;
       }(),
       "no RIFF/WAVE header",
       {}},
      {"shorter than a RIFF header", {'R', 'I', 'F', 'F'}, "no RIFF/WAVE header", {}},
      {"no fmt", WavBuilder().Data(Bytes(4)).Take(), "data chunk before the fmt chunk", {}},
      {"nothing after the header", WavBuilder().Take(), "no fmt chunk", {}},
      {"no data", WavBuilder().Format(1, 16000, 16).Take(), "no data chunk", {}},
      {"a chunk that runs past the end",
       WavBuilder().Chunk("LIST", Bytes(2), 1000).Format(1, 16000, 16).Take(),
       "no fmt chunk",
       {}},
      {"fmt too short",
       WavBuilder().Chunk("fmt ", Bytes(14)).Data(Bytes(2)).Take(),
       "shorter than 16 bytes",
       {}},
      {"fmt cut by the file end",
       WavBuilder().Chunk("fmt ", Bytes(6), 16).Take(),
       "fmt chunk cut short",
       {}},
      {"zero channels", WavBuilder().Format(0, 16000, 16).Data(Bytes(2)).Take(), "no channels", {}},
      {"zero rate", WavBuilder().Format(1, 0, 16).Data(Bytes(2)).Take(), "a sample rate of 0", {}},
      {"four bits",
       WavBuilder().Format(1, 16000, 4).Data(Bytes(2)).Take(),
       "samples of 4 bits",
       {}},
      {"twelve bits",
       WavBuilder().Format(1, 16000, 12).Data(Bytes(2)).Take(),
       "samples of 12 bits",
       {}},
  };
  for (const auto& c : cases) {
    auto stream = MakeRef<CMemoryStream>(c.file.data(), c.file.size());
    platform::Result<WavLayout> layout = ReadWavLayout(*stream, "t.wav");
    if (c.error) {
      ASSERT_FALSE(layout.ok()) << c.what;
      EXPECT_NE(layout.status().ToString().find(c.error), std::string::npos)
          << c.what << ": " << layout.status().ToString();
      // Every refusal must name the file it came from.
      EXPECT_NE(layout.status().ToString().find("t.wav"), std::string::npos);
      continue;
    }
    // A refusal here prints the status text, so an unexpected error shows its reason.
    ASSERT_TRUE(layout.ok()) << c.what << ": " << layout.status().ToString();
    EXPECT_EQ(layout->channels, c.layout.channels) << c.what;
    EXPECT_EQ(layout->rate, c.layout.rate) << c.what;
    EXPECT_EQ(layout->bits, c.layout.bits) << c.what;
    EXPECT_EQ(layout->data_offset, c.layout.data_offset) << c.what;
    EXPECT_EQ(layout->data_bytes, c.layout.data_bytes) << c.what;
  }
}

}  // namespace
}  // namespace fw
