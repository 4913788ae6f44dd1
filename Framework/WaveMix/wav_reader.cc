/*
 * Reads the RIFF header, then walks the chunk headers one by one. Unknown chunks are skipped, the
 * format is taken from "fmt ", and the walk ends at the first "data". Every read goes through
 * ReadAt, which refuses any range past the stream's size. A length that points past the end
 * therefore ends the walk as a missing chunk, and the RIFF size field is never consulted.
 */
#include "wavemix/wav_reader.h"

#include <cstring>

#include "platform/byte_order.h"
#include "wavemix/sound_format.h"

namespace fw {
namespace {

using platform::Status;
using platform::StatusCode;

using platform::LoadU16;
using platform::LoadU32;

// Reads exactly `count` bytes at `offset`.
bool ReadAt(CStream& stream, int64_t offset, void* buffer, int32_t count) {
  // Bounds are checked against Size before seeking, so an oversized chunk length never leads to a
  // read past the stream.
  if (offset < 0 || offset + count > stream.Size()) return false;
  stream.Seek(offset);
  return stream.Read(buffer, count) == count;
}

}  // namespace

platform::Result<WavLayout> ReadWavLayout(CStream& stream, const std::string& name) {
  auto corrupt = [&](const std::string& why, int64_t offset) {
    return Status(StatusCode::kCorrupt, why, name, offset);
  };
  const int64_t size = stream.Size();
  uint8_t riff[sound_format::kRiffHeaderSize];
  if (!ReadAt(stream, 0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return corrupt("not a WAV file (no RIFF/WAVE header)", 0);
  }
  WavLayout layout;
  bool have_format = false;
  for (int64_t at = sound_format::kRiffHeaderSize;;) {
    uint8_t chunk[sound_format::kChunkHeaderSize];
    if (!ReadAt(stream, at, chunk, sizeof chunk)) {
      return corrupt(have_format ? "no data chunk" : "no fmt chunk", at);
    }
    const uint32_t length = LoadU32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t fmt[sound_format::kFmtMinimumSize];
      if (length < sizeof fmt) return corrupt("fmt chunk shorter than 16 bytes", at);
      if (!ReadAt(stream, at + 8, fmt, sizeof fmt)) return corrupt("fmt chunk cut short", at);
      layout.channels = LoadU16(fmt + 2);
      layout.rate =
          static_cast<int32_t>(LoadU32(fmt + 4) > 0x7FFFFFFF ? 0x7FFFFFFF : LoadU32(fmt + 4));
      layout.bits = LoadU16(fmt + 14);
      if (layout.channels == 0) return corrupt("no channels", at + 10);
      if (layout.rate == 0) return corrupt("a sample rate of 0", at + 12);
      // 4 bits fails the minimum check and 12 bits fails the whole-byte check.
      if (layout.bits < 8 || layout.bits % 8 != 0) {
        return corrupt("samples of " + std::to_string(layout.bits) + " bits", at + 22);
      }
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) return corrupt("data chunk before the fmt chunk", at);
      layout.data_offset = at + sound_format::kChunkHeaderSize;
      // A declared length of 0x7FFFFFF0 with 10 bytes after offset 44 gives a data_bytes of 10.
      layout.data_bytes = std::min<int64_t>(length, size - layout.data_offset);
      return layout;
    }
    // Odd lengths are padded, so a 3-byte chunk advances 8 + 3 + 1 = 12. Each step moves at least
    // 8 bytes, so the walk always ends at the stream's end.
    at += sound_format::kChunkHeaderSize + static_cast<int64_t>(length) + (length & 1);
  }
}

}  // namespace fw
