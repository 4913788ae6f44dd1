#include "bit_lz_encoder.h"

#include <algorithm>
#include <cassert>

#include "storage/bit_lz.h"

namespace formats {
namespace {

using fw::bit_lz::kFarOffset;
using fw::bit_lz::kLowOffsetBits;
using fw::bit_lz::kRepeatCode;

// The decoder's offset loop turns u into 2u + high and stops on a set stop
// bit, else goes on from 2(u' - 1) + low. Walking that back from `code`
// (>= 2) gives the steps; `high`/`low` are filled first step first.
int OffsetSteps(uint32_t code, uint8_t* high, uint8_t* low) {
  uint8_t h[32], l[32];
  int n = 0;
  uint32_t u = code;
  h[n] = u & 1;
  l[n++] = 0;
  for (uint32_t v = u >> 1; v != 1; v = u >> 1) {
    l[n] = v & 1;
    u = (v >> 1) + 1;
    h[n++] = u & 1;
  }
  for (int i = 0; i < n; ++i) {
    high[i] = h[n - 1 - i];
    low[i] = l[n - 1 - i];
  }
  return n;
}

int OffsetCodeBits(uint32_t code) {
  uint8_t high[32], low[32];
  return OffsetSteps(code, high, low) * 3 - 1;
}

int BitLength(uint32_t v) {
  int n = 0;
  for (; v; v >>= 1) ++n;
  return n;
}

// Bits of a length after its flag.
int LengthBits(uint32_t len) {
  if (len <= 2) return 1;
  if (len <= 4) return 2;
  return 2 * BitLength(len - 3) - 1;
}

uint32_t OffsetCodeOf(uint32_t offset) { return ((offset - 1) >> kLowOffsetBits) + 3; }

// Bits a copy costs, or -1 when it cannot be coded.
int CopyBits(uint32_t offset, uint32_t count, uint32_t last_offset) {
  uint32_t extra = offset > kFarOffset ? 1 : 0;
  if (count < 2 + extra) return -1;
  uint32_t len = count - 1 - extra;
  if (offset == last_offset) return 1 + 2 + 1 + LengthBits(len);
  return 1 + OffsetCodeBits(OffsetCodeOf(offset)) + 8 + LengthBits(len);
}

}  // namespace

void BitLzWriter::Bit(uint32_t b) {
  // The decoder fetches a new bit byte the moment it needs a bit and has none
  // left, so the byte is reserved at the end of the output at that moment.
  if (bits_left_ == 0) {
    bit_byte_ = out_.size();
    out_.push_back(0);
    bits_left_ = 8;
  }
  --bits_left_;
  if (b) out_[bit_byte_] |= static_cast<uint8_t>(1u << bits_left_);
}

void BitLzWriter::Literal(uint8_t byte) {
  Bit(1);
  out_.push_back(byte);
  if (stats_) ++stats_->literals;
}

void BitLzWriter::OffsetCode(uint32_t code) {
  uint8_t high[32], low[32];
  int n = OffsetSteps(code, high, low);
  for (int i = 0; i < n; ++i) {
    bool last = i == n - 1;
    Bit(high[i]);
    Bit(last ? 1 : 0);
    if (!last) Bit(low[i]);
  }
}

void BitLzWriter::Length(uint32_t len) {
  if (len <= 2) {
    Bit(len - 1);
    if (stats_) ++stats_->short_lengths;
    return;
  }
  if (stats_) ++stats_->long_lengths;
  if (len <= 4) {
    Bit(1);
    Bit(len - 3);
    return;
  }
  uint32_t v = len - 3;
  int digits = BitLength(v);
  Bit(0);
  Bit((v >> (digits - 2)) & 1);
  for (int i = digits - 3; i >= 0; --i) {
    Bit(0);
    Bit((v >> i) & 1);
  }
  Bit(1);
}

void BitLzWriter::Copy(uint32_t offset, uint32_t count) {
  uint32_t extra = offset > kFarOffset ? 1 : 0;
  assert(offset >= 1 && count >= 2 + extra && "copy not codable");
  uint32_t len = count - 1 - extra;
  uint32_t short_flag = len <= 2 ? 1 : 0;
  Bit(0);
  if (offset == last_offset_) {
    OffsetCode(kRepeatCode);
    Bit(short_flag);
    if (stats_) ++stats_->repeat_offsets;
  } else {
    OffsetCode(OffsetCodeOf(offset));
    uint32_t low = (offset - 1) & ((1u << kLowOffsetBits) - 1);
    out_.push_back(static_cast<uint8_t>(low << 1 | short_flag));
    last_offset_ = offset;
    if (stats_) {
      ++stats_->new_offsets;
      if (extra) ++stats_->far_offsets;
    }
  }
  Length(len);
}

namespace {

constexpr int kHashBits = 15;
constexpr int kMaxChain = 48;
constexpr size_t kMaxMatch = 1u << 16;

uint32_t Hash3(const uint8_t* p) {
  uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  return (v * 2654435761u) >> (32 - kHashBits);
}

size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t n = 0;
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

struct Choice {
  uint32_t offset = 0;
  uint32_t count = 0;
  int saving = 0;  // bits saved against literals of 9 bits each
};

void Consider(Choice& best, uint32_t offset, uint32_t count, uint32_t last_offset) {
  int bits = CopyBits(offset, count, last_offset);
  if (bits < 0) return;
  int saving = static_cast<int>(count) * 9 - bits;
  if (saving > best.saving) best = {offset, count, saving};
}

}  // namespace

std::vector<uint8_t> BitLzEncode(const uint8_t* data, size_t size, BitLzStats* stats) {
  BitLzWriter w(stats);
  std::vector<int32_t> head(size_t{1} << kHashBits, -1);
  std::vector<int32_t> chain(size, -1);
  uint32_t last_offset = 1;

  auto insert = [&](size_t pos) {
    if (pos + 3 > size) return;
    uint32_t h = Hash3(data + pos);
    chain[pos] = head[h];
    head[h] = static_cast<int32_t>(pos);
  };
  auto find = [&](size_t pos) {
    Choice best;
    size_t limit = std::min(size - pos, kMaxMatch);
    if (last_offset <= pos) {
      size_t n = MatchLength(data + pos, data + pos - last_offset, limit);
      Consider(best, last_offset, static_cast<uint32_t>(n), last_offset);
    }
    if (pos + 3 <= size) {
      int32_t cand = head[Hash3(data + pos)];
      for (int depth = 0; cand >= 0 && depth < kMaxChain; ++depth, cand = chain[cand]) {
        size_t n = MatchLength(data + pos, data + cand, limit);
        if (n >= 2)
          Consider(best, static_cast<uint32_t>(pos - cand), static_cast<uint32_t>(n), last_offset);
        if (n == limit) break;
      }
    }
    return best;
  };

  size_t pos = 0;
  while (pos < size) {
    Choice here = find(pos);
    insert(pos);
    if (here.saving <= 0) {
      w.Literal(data[pos++]);
      continue;
    }
    if (pos + 1 < size) {
      // One step of lazy matching: a clearly better copy one byte later wins.
      Choice next = find(pos + 1);
      if (next.saving > here.saving + 9) {
        w.Literal(data[pos++]);
        insert(pos);
        here = next;
      }
    }
    w.Copy(here.offset, here.count);
    last_offset = here.offset;
    for (size_t i = 1; i < here.count; ++i) insert(pos + i);
    pos += here.count;
  }
  return w.Finish();
}

}  // namespace formats
