#include "storage/table_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/block_memory.h"
#include "storage/data_error.h"
#include "storage/resource_db_format.h"

namespace fw {

using namespace resource_db;

namespace {

// Eight bytes of `s` from `at`, zeros past its end: a text reads as if it
// were followed by its terminator.
inline uint64_t WordAt(std::string_view s, size_t at) {
  if (at >= s.size()) return 0;
  uint64_t w = 0;
  const size_t left = s.size() - at;
  if (left >= 8) {
    std::memcpy(&w, s.data() + at, 8);
  } else if (s.size() >= 8) {
    // The last eight bytes, shifted so that byte `at` comes first.
    std::memcpy(&w, s.data() + s.size() - 8, 8);
    w >>= 8 * (8 - left);
  } else {
    for (size_t i = 0; i < left; ++i) w |= uint64_t{static_cast<uint8_t>(s[at + i])} << (8 * i);
  }
  return w;
}

// Byte order of the texts a word at a time: the first byte where they
// differ decides, unless both end (a zero byte) before it.
int CompareBytes(std::string_view a, std::string_view b) {
  static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; i += 8) {
    const uint64_t x = WordAt(a, i), y = WordAt(b, i);
    const uint64_t differ = x ^ y;
    // The lowest set bit marks the first zero byte of x (bits above it may be wrong).
    const uint64_t zero = (x - 0x0101010101010101u) & ~x & 0x8080808080808080u;
    const int d = differ ? __builtin_ctzll(differ) / 8 : 8;
    const int z = zero ? __builtin_ctzll(zero) / 8 : 8;
    if (d < 8 && d <= z)
      return static_cast<uint8_t>(x >> (8 * d)) < static_cast<uint8_t>(y >> (8 * d)) ? -1 : 1;
    if (z < 8) return 0;
  }
  return 0;
}

}  // namespace

int CompareIndexKeys(IndexKind kind, std::string_view a, std::string_view b) {
  if (kind == IndexKind::kStringTable) return CompareBytes(a, b);
  // Each text ends at its end or at a zero, as its terminated copy would.
  for (size_t i = 0;; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    x = static_cast<unsigned char>(NarrowUpper(static_cast<char>(x)));
    y = static_cast<unsigned char>(NarrowUpper(static_cast<char>(y)));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

int CompareIndexKeys(IndexKind kind, const char* a, const char* b) {
  return CompareIndexKeys(kind, std::string_view(a), std::string_view(b));
}

platform::Result<CRef<CTableIndex>> CTableIndex::Load(CSegmentStore* store, const CLocation& at,
                                                      IndexKind kind) {
  platform::Result<CRef<CRecordTable>> loaded = CRecordTable::Load(store, at);
  if (!loaded.ok()) return loaded.status();
  CRef<CRecordTable> table = std::move(*loaded);
  if (!table->Pool() || table->ColumnCount() <= kIndexRecordColumn ||
      !IsIntegerColumn(table->ColumnType(kIndexRecordColumn)))
    return DataErrorStatus(store->Name(), -1, "index without keys or record column");
  if (table->RecordCount() < table->Pool()->StringCount())
    return DataErrorStatus(store->Name(), -1, "index has fewer rows than keys");
  CRef<CTableIndex> index(new CTableIndex);
  index->keys_ = table->Pool();
  index->table_ = std::move(table);
  index->kind_ = kind;
  return index;
}

CTableIndex::~CTableIndex() { MemoryRelease(memo_numbers_); }

void CTableIndex::GrowMemo(uint32_t levels) {
  const uint32_t slots = MemoSlots(levels);
  auto* numbers = static_cast<uint64_t*>(MemoryAllocate(slots * (8 + sizeof *memo_words_)));
  auto* words = reinterpret_cast<uint64_t(*)[kMemoWords]>(numbers + slots);
  std::fill(numbers, numbers + slots, UINT64_MAX);
  if (memo_numbers_) {
    std::copy(memo_numbers_, memo_numbers_ + memo_slots_, numbers);
    std::memcpy(words, memo_words_, memo_slots_ * sizeof *memo_words_);
    MemoryRelease(memo_numbers_);
  }
  memo_numbers_ = numbers;
  memo_words_ = words;
  memo_levels_ = levels;
  memo_slots_ = slots;
}

int CTableIndex::Compare(uint64_t k, std::string_view key) {
  ++comparisons_;
  return CompareIndexKeys(kind_, keys_->View(k, buffer_), key);
}

void CTableIndex::ToWords(std::string_view text, Words* words) const {
  uint8_t bytes[kMemoKeyBytes + 8] = {};
  const size_t n = text.size() < kMemoKeyBytes + 1 ? text.size() : kMemoKeyBytes + 1;
  if (n) std::memcpy(bytes, text.data(), n);
  if (kind_ == IndexKind::kCatalog) {
    for (size_t i = 0; i < n; ++i)
      bytes[i] = static_cast<uint8_t>(NarrowUpper(static_cast<char>(bytes[i])));
  }
  // The text ends at its first zero: what follows reads as zeros.
  bool ended = false;
  for (uint32_t i = 0; i < kMemoWords; ++i) {
    uint64_t x = 0;
    if (!ended) {
      std::memcpy(&x, bytes + 8 * i, 8);
      // The lowest set bit marks the first zero byte (bits above it may be wrong).
      const uint64_t zero = (x - 0x0101010101010101u) & ~x & 0x8080808080808080u;
      if (zero) {
        const int z = __builtin_ctzll(zero) / 8;
        x = z ? x & (~uint64_t{0} >> (64 - 8 * z)) : 0;
        ended = true;
      }
    }
    words->w[i] = __builtin_bswap64(x);
  }
  words->longer = !ended && bytes[kMemoKeyBytes] != 0;
}

bool CTableIndex::Keep(uint32_t slot, uint64_t k) {
  Words probed;
  ToWords(keys_->View(k, buffer_), &probed);
  if (probed.longer) return false;
  memo_numbers_[slot] = k;
  std::memcpy(memo_words_[slot], probed.w, sizeof probed.w);
  return true;
}

inline int CTableIndex::CompareAt(uint32_t slot, uint64_t k, std::string_view key,
                                  const Words& words) {
  if (slot >= memo_slots_ || (memo_numbers_[slot] != k && !Keep(slot, k))) return Compare(k, key);
  ++comparisons_;
  const uint64_t* kept = memo_words_[slot];
  for (uint32_t i = 0; i < kMemoWords; ++i) {
    if (kept[i] != words.w[i]) return kept[i] < words.w[i] ? -1 : 1;
  }
  // Equal so far: the kept key has ended, the other may go on.
  return words.longer ? -1 : 0;
}

uint32_t CTableIndex::Record(uint64_t k) { return table_->Integer(k, kIndexRecordColumn); }

int64_t CTableIndex::Find(const CNarrowString& key) {
  if (!table_->Sorted() || keys_->OffsetCount() < 2) return -1;
  // The first search goes without a memo: an index opened for one lookup
  // (a cold start) pays for no memo it would never use again.
  const uint64_t search = ++searches_;
  if (search == 2) GrowMemo(kFirstMemoLevels);
  if (search == kDeepMemoAfter) GrowMemo(kMemoLevels);
  CNarrowString upper;
  if (kind_ == IndexKind::kCatalog) {
    upper = key;
    upper.ToUpper();
  }
  const std::string_view q = kind_ == IndexKind::kCatalog ? upper.View() : key.View();
  Words words{};
  if (memo_slots_ != 0) ToWords(q, &words);

  uint64_t h = keys_->OffsetCount() - 2;
  int64_t found = -1;
  if (CompareAt(0, 0, q, words) == 0) {
    found = 0;
  } else if (h > 0 && CompareAt(1, h, q, words) == 0) {
    found = static_cast<int64_t>(h);
  } else {
    uint64_t l = 0;
    uint32_t position =
        1;  // heap position of the bisection node; past the memo once it grows out of it
    while (h - l > 1) {
      uint64_t m = (h + l) / 2;
      const uint32_t slot = 1 + position;
      int c = CompareAt(slot, m, q, words);
      if (c == 0) {
        found = static_cast<int64_t>(m);
        break;
      }
      // Selects rather than branches: which half follows is a coin toss.
      h = c > 0 ? m : h;
      l = c > 0 ? l : m;
      // Past the memo the position stays there (no slot beyond it).
      position = position < (1u << memo_levels_) ? 2 * position + (c < 0) : memo_slots_;
    }
  }
  if (found < 0) return -1;
  return Record(static_cast<uint64_t>(found));
}

}  // namespace fw
