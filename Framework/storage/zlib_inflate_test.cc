/*
 * Compares InflateZlib with zlib's uncompress over a sound stream and hand-damaged copies of it.
 * For each case only two things are checked: that both agree on success, and that the output is
 * identical when both succeed. The kind of failure is not compared.
 */
#include "storage/zlib_inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace fw {
namespace {

// Compresses into a compressBound-sized buffer and shrinks it to the size compress2 reports. The
// return value of compress2 is not checked.
std::vector<uint8_t> Compressed(const std::string& text, int level = 6) {
  uLongf size = compressBound(text.size());
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, reinterpret_cast<const uint8_t*>(text.data()), text.size(), level);
  out.resize(size);
  return out;
}

// zlib's one-shot decompression, the reference: ok and the output.
bool Reference(const std::vector<uint8_t>& in, size_t capacity, std::string* out) {
  // produced starts at capacity, so output longer than capacity makes uncompress fail even though
  // the buffer has one spare byte.
  std::vector<uint8_t> buffer(capacity + 1);
  uLongf produced = capacity;
  if (uncompress(buffer.data(), &produced, in.data(), in.size()) != Z_OK) return false;
  out->assign(reinterpret_cast<const char*>(buffer.data()), produced);
  return true;
}

TEST(ZlibInflate, AgreesWithZlibOnSoundAndDamagedStreams) {
  const std::string text =
      std::string(3000, 'a') + "Kelbrin road junction exit 12 " + std::string(500, 'z');
  const std::vector<uint8_t> good = Compressed(text);
  struct Case {
    const char* what;
    std::vector<uint8_t> in;
    size_t capacity;
  };
  // The header cases edit the first two bytes. Method 9 changes the low four bits of the first
  // byte. "preset dictionary" and "window over 32 KiB" keep the header check valid, so only the
  // named field differs.
  std::vector<Case> cases = {
      {"sound", good, 32768},
      {"sound, room for exactly the output", good, text.size()},
      {"output one byte too small", good, text.size() - 1},
      {"stored (level 0)", Compressed(text, 0), 32768},
      {"empty text", Compressed(""), 16},
      {"bytes after the stream",
       [&] {
         auto v = good;
         v.insert(v.end(), {1, 2, 3});
         return v;
       }(),
       32768},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 5), 32768},
      {"checksum wrong",
       [&] {
         auto v = good;
         // The last byte belongs to the Adler-32 trailer, so only the checksum is wrong.
         v.back() ^= 1;
         return v;
       }(),
       32768},
      {"not deflate (method 9)",
       [&] {
         auto v = good;
         v[0] = 0x79;
         return v;
       }(),
       32768},
      {"header check wrong",
       [&] {
         auto v = good;
         v[1] ^= 1;
         return v;
       }(),
       32768},
      {"preset dictionary asked for",
       [&] {
         auto v = good;
         v[1] = 0xBB;
         return v;
       }(),
       32768},
      {"window over 32 KiB",
       [&] {
         auto v = good;
         v[0] = 0x88;
         v[1] = 0x1C;
         return v;
       }(),
       32768},
      {"damaged inside",
       [&] {
         auto v = good;
         v[v.size() / 2] ^= 0x55;
         return v;
       }(),
       32768},
      {"empty input", {}, 32768},
      {"two bytes", {0x78, 0x9C}, 32768},
  };
  for (const Case& c : cases) {
    std::string expected;
    const bool ok = Reference(c.in, c.capacity, &expected);
    // The one spare byte keeps data() non-null even when capacity is zero.
    std::vector<uint8_t> out(c.capacity + 1);
    size_t produced = 0;
    const InflateResult result =
        InflateZlib(c.in.data(), c.in.size(), out.data(), c.capacity, &produced);
    // Only success is compared, not which failure code InflateZlib gives.
    EXPECT_EQ(result == InflateResult::kOk, ok) << c.what;
    if (ok && result == InflateResult::kOk) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), produced), expected)
          << c.what;
    }
  }
}

}  // namespace
}  // namespace fw
