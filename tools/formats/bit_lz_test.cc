/*
 * Tests fw::BitLzDecode on encoder output, on streams built code by code with BitLzWriter, on
 * damaged inputs, and against the bit-at-a-time reference decoder. Decodes keeps a guard byte past
 * the output to catch overruns. Sample mixes noise, runs, far repeats and text so that every kind
 * of code is used. The last test feeds both decoders the same intact, flipped, cut, extended and
 * random streams and requires the same verdict and the same bytes.
 */
#include "storage/bit_lz.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/bit_lz_encoder.h"
#include "formats/bit_lz_reference.h"

namespace {

using formats::BitLzEncode;
using formats::BitLzStats;
using formats::BitLzWriter;

// The buffer is one byte longer than the output and filled with 0xEE; the decoder is told only
// out_size, so the extra byte must stay 0xEE. out receives the bytes even when decoding fails.
bool Decodes(const std::vector<uint8_t>& in, size_t out_size, std::vector<uint8_t>* out = nullptr) {
  std::vector<uint8_t> buffer(out_size + 1, 0xEE);
  bool ok = fw::BitLzDecode(in.data(), in.size(), buffer.data(), out_size);
  EXPECT_EQ(buffer[out_size], 0xEE) << "wrote past the output";
  buffer.resize(out_size);
  if (out) *out = buffer;
  return ok;
}

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// Mixed content: text with near and far repeats, runs and noise.
std::vector<uint8_t> Sample(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> data;
  const char* words[] = {"KLB_TEXT_",         "button", "Storage Card", "(255,128,0)",
                         "\xc3\xa9t\xc3\xa9", "\n"};
  while (data.size() < size) {
    switch (rng() % 5) {
      case 0:
        data.push_back(static_cast<uint8_t>(rng()));
        break;
      case 1:
        data.insert(data.end(), 1 + rng() % 40, 'x');
        break;
      case 2:
        // Far repeats start only after 3000 bytes, so from lies 1500 to 2999 bytes back and all 30
        // copied bytes already exist.
        if (data.size() > 3000) {
          size_t from = data.size() - 1500 - rng() % 1500;
          for (size_t i = 0; i < 30; ++i) data.push_back(data[from + i]);
        }
        break;
      default: {
        std::string w = words[rng() % 6];
        data.insert(data.end(), w.begin(), w.end());
      }
    }
  }
  // The last insertion may overshoot; trimming gives exactly size bytes.
  data.resize(size);
  return data;
}

TEST(BitLz, RoundTripsMixedDataOfManySizes) {
  // Includes the empty input and sizes below the three-byte hash window; each size seeds its own
  // sample.
  for (size_t size : {0u, 1u, 2u, 3u, 7u, 100u, 511u, 4096u, 65536u}) {
    std::vector<uint8_t> data = Sample(size, static_cast<uint32_t>(size));
    std::vector<uint8_t> packed = BitLzEncode(data.data(), data.size());
    std::vector<uint8_t> back;
    ASSERT_TRUE(Decodes(packed, data.size(), &back)) << size;
    EXPECT_EQ(back, data) << size;
  }
}

TEST(BitLz, EncoderUsesEveryCodeOnRealData) {
  std::vector<uint8_t> data = Sample(65536, 7);
  BitLzStats stats;
  std::vector<uint8_t> packed = BitLzEncode(data.data(), data.size(), &stats);
  // Sample data must compress to under half its size.
  EXPECT_LT(packed.size(), data.size() / 2);
  EXPECT_GT(stats.literals, 0u);
  EXPECT_GT(stats.far_offsets, 0u);
  EXPECT_GT(stats.repeat_offsets, 0u);
  EXPECT_GT(stats.short_lengths, 0u);
  EXPECT_GT(stats.long_lengths, 0u);
}

TEST(BitLz, RoundTripsIncompressibleAndUniformData) {
  std::mt19937 rng(1);
  std::vector<uint8_t> noise(20000);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> zeros(65536, 0);
  for (const auto& data : {noise, zeros}) {
    std::vector<uint8_t> back;
    ASSERT_TRUE(Decodes(BitLzEncode(data.data(), data.size()), data.size(), &back));
    EXPECT_EQ(back, data);
  }
}

TEST(BitLz, OverlappingCopyRepeatsThePattern) {
  BitLzWriter w;
  w.Literal('a');
  w.Literal('b');
  // Offset 2 with count 7 overlaps what it writes, so "ab" followed by the copy gives "ababababa".
  w.Copy(2, 7);
  std::vector<uint8_t> out;
  ASSERT_TRUE(Decodes(w.Finish(), 9, &out));
  EXPECT_EQ(out, Text("ababababa"));
}

TEST(BitLz, RepeatCodeReusesLastOffsetStartingAtOne) {
  BitLzWriter w;
  w.Literal('z');
  w.Copy(1, 3);  // the initial last offset is 1: the repeat code
  w.Literal('-');
  // At position 5, offset 5 reaches the first 'z', giving "zz". The later Copy(5, 4) at position 8
  // takes "z-zz" from position 3.
  w.Copy(5, 2);
  w.Literal('+');
  w.Copy(5, 4);  // repeat of 5
  std::vector<uint8_t> out;
  ASSERT_TRUE(Decodes(w.Finish(), 12, &out));
  EXPECT_EQ(out, Text("zzzz-zz+z-zz"));
}

TEST(BitLz, FarOffsetCopiesOneByteMore) {
  std::vector<uint8_t> prefix(1281);
  for (size_t i = 0; i < prefix.size(); ++i) prefix[i] = static_cast<uint8_t>(i * 7);
  for (uint32_t offset : {1280u, 1281u}) {
    BitLzWriter w;
    for (uint8_t b : prefix) w.Literal(b);
    // Offset 1281 is past the far limit and 1280 is not. Both copies therefore code length 1, and
    // the far one yields one byte more.
    w.Copy(offset, offset == 1280 ? 2 : 3);  // the same length code
    std::vector<uint8_t> packed = w.Finish();
    size_t expected = prefix.size() + (offset == 1280 ? 2 : 3);
    std::vector<uint8_t> out;
    ASSERT_TRUE(Decodes(packed, expected, &out)) << offset;
    // The first copied byte comes from offset bytes back.
    EXPECT_EQ(out[1281], prefix[1281 - offset]);
    // One byte less of output makes the copy overrun, which must fail.
    EXPECT_FALSE(Decodes(packed, expected - 1)) << offset;
  }
}

TEST(BitLz, RejectsDamagedStreams) {
  BitLzWriter good;
  for (char c : std::string("abcdef")) good.Literal(static_cast<uint8_t>(c));
  // Offset 6 with count 6 repeats "abcdef", giving 12 bytes.
  good.Copy(6, 6);
  std::vector<uint8_t> packed = good.Finish();
  ASSERT_TRUE(Decodes(packed, 12));

  std::vector<uint8_t> extra = packed;
  extra.push_back(0);
  EXPECT_FALSE(Decodes(extra, 12)) << "bytes left over after the output is full";
  EXPECT_FALSE(Decodes(packed, 11)) << "copy overruns the output";
  EXPECT_FALSE(Decodes(packed, 13)) << "input ends before the output is full";
  // Every strict prefix, including the empty one, must fail.
  for (size_t cut = 0; cut < packed.size(); ++cut) {
    std::vector<uint8_t> shorter(packed.begin(), packed.begin() + static_cast<long>(cut));
    EXPECT_FALSE(Decodes(shorter, 12)) << "truncated to " << cut;
  }

  BitLzWriter far;
  far.Literal('a');
  far.Literal('b');
  // Only two bytes are written, so offset 3 reaches before the start.
  far.Copy(3, 2);
  EXPECT_FALSE(Decodes(far.Finish(), 4)) << "offset beyond what was written";

  BitLzWriter at_start;
  at_start.Literal('q');
  at_start.Copy(1, 2);
  // With one byte written, offset 1 is the earliest offset allowed.
  EXPECT_TRUE(Decodes(at_start.Finish(), 3))
      << "an offset equal to the bytes written reaches the first byte";
}

TEST(BitLz, RejectsEndlessCodesWithoutReadingPastTheInput) {
  // Zero bits only: an offset code that never stops.
  std::vector<uint8_t> zeros(64, 0);
  EXPECT_FALSE(Decodes(zeros, 100));
  // Only the continue bits of a long gamma length.
  std::vector<uint8_t> ones(64, 0xFF);
  EXPECT_FALSE(Decodes(ones, 10));
}

// The decoder takes literals a run at a time and copies eight bytes at a
// time; the reference takes one bit and one byte at a time. Both must accept
// the same streams and, when they accept, produce the same bytes: intact
// streams near the output's end, and streams cut, extended, flipped or made
// of noise (long gamma codes, offsets before the start).
TEST(BitLz, DecoderAgreesWithTheReferenceOnIntactAndDamagedStreams) {
  std::mt19937 rng(11);
  auto agree = [&](const std::vector<uint8_t>& in, size_t out_size, const char* what) {
    // The fast decoder gets 16 guard bytes since it copies several bytes at a time; the reference
    // output needs no guard.
    std::vector<uint8_t> fast(out_size + 16, 0xEE), plain(out_size, 0);
    const bool fast_ok = fw::BitLzDecode(in.data(), in.size(), fast.data(), out_size);
    const bool plain_ok =
        formats::BitLzReferenceDecode(in.data(), in.size(), plain.data(), out_size);
    // Both must accept or reject the same stream; bytes are compared only on success.
    ASSERT_EQ(fast_ok, plain_ok) << what << ", " << in.size() << " -> " << out_size;
    for (size_t i = out_size; i < fast.size(); ++i) ASSERT_EQ(fast[i], 0xEE) << "wrote past";
    if (fast_ok) {
      fast.resize(out_size);
      ASSERT_EQ(fast, plain) << what;
    }
  };
  for (int round = 0; round < 300; ++round) {
    const size_t size = rng() % 3000;
    std::vector<uint8_t> data = Sample(size, static_cast<uint32_t>(round));
    // Every third round uses a period of 1 to 5 bytes.
    if (round % 3 == 0) {
      // Short periods: copies with offsets under eight.
      for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>("abcab"[i % (1 + round % 5)]);
    }
    const std::vector<uint8_t> packed = BitLzEncode(data.data(), data.size());
    // Each stream is decoded to its exact size and to one byte more and one byte less, and the two
    // decoders must agree on all three.
    for (size_t out_size : {size, size + 1, size ? size - 1 : 0}) agree(packed, out_size, "intact");

    std::vector<uint8_t> damaged = packed;
    // One to three random bit flips, skipped for an empty stream.
    for (int flips = 1 + rng() % 3; flips > 0 && !damaged.empty(); --flips)
      damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    agree(damaged, size, "flipped");
    std::vector<uint8_t> cut(packed.begin(),
                             packed.begin() + static_cast<long>(rng() % (packed.size() + 1)));
    agree(cut, size, "cut");
    std::vector<uint8_t> longer = packed;
    longer.push_back(static_cast<uint8_t>(rng()));
    agree(longer, size, "extended");
    std::vector<uint8_t> noise(rng() % 64);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    // Random bytes of random length, decoded to a random output size.
    agree(noise, rng() % 512, "noise");
  }
}

}  // namespace
