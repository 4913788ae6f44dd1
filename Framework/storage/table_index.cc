#include "storage/table_index.h"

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

CTableIndex::~CTableIndex() { MemoryRelease(memo_); }

int CTableIndex::Compare(uint64_t k, std::string_view key) {
  ++comparisons_;
  return CompareIndexKeys(kind_, keys_->View(k, buffer_), key);
}

int CTableIndex::CompareAt(uint32_t slot, uint64_t k, std::string_view key) {
  if (slot >= kMemoSlots) return Compare(k, key);
  MemoKey& memo = memo_[slot];
  if (memo.number == k) {
    ++comparisons_;
    return CompareIndexKeys(kind_, std::string_view(memo.bytes, memo.length), key);
  }
  const std::string_view probed = keys_->View(k, buffer_);
  if (probed.size() <= kMemoKeyBytes) {
    memo.number = k;
    memo.length = static_cast<uint32_t>(probed.size());
    if (!probed.empty()) std::memcpy(memo.bytes, probed.data(), probed.size());
  }
  ++comparisons_;
  return CompareIndexKeys(kind_, probed, key);
}

uint32_t CTableIndex::Record(uint64_t k) { return table_->Integer(k, kIndexRecordColumn); }

int64_t CTableIndex::Find(const CNarrowString& key) {
  if (!table_->Sorted() || keys_->OffsetCount() < 2) return -1;
  if (memo_ == nullptr) {
    memo_ = static_cast<MemoKey*>(MemoryAllocate(sizeof(MemoKey) * kMemoSlots));
    for (uint32_t i = 0; i < kMemoSlots; ++i) memo_[i].number = UINT64_MAX;
  }
  CNarrowString upper;
  if (kind_ == IndexKind::kCatalog) {
    upper = key;
    upper.ToUpper();
  }
  const std::string_view q = kind_ == IndexKind::kCatalog ? upper.View() : key.View();

  uint64_t h = keys_->OffsetCount() - 2;
  int64_t found = -1;
  if (CompareAt(0, 0, q) == 0) {
    found = 0;
  } else if (h > 0 && CompareAt(1, h, q) == 0) {
    found = static_cast<int64_t>(h);
  } else {
    uint64_t l = 0;
    uint32_t position =
        1;  // heap position of the bisection node; past the memo once it grows out of it
    while (h - l > 1) {
      uint64_t m = (h + l) / 2;
      const uint32_t slot = position < (1u << kMemoLevels) ? 1 + position : kMemoSlots;
      int c = CompareAt(slot, m, q);
      if (c == 0) {
        found = static_cast<int64_t>(m);
        break;
      }
      (c > 0 ? h : l) = m;
      position = position < (1u << kMemoLevels) ? 2 * position + (c < 0) : position;
    }
  }
  if (found < 0) return -1;
  return Record(static_cast<uint64_t>(found));
}

}  // namespace fw
