// A key index over a data table: itself a record table whose string pool
// holds the keys in ascending order; row k belongs to key k, and its column
// 1 is the data record that carries the key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ref_object.h"
#include "core/string.h"
#include "platform/status.h"
#include "storage/record_table.h"

namespace fw {

enum class IndexKind {
  kCatalog,      // entry names, compared without regard to case
  kStringTable,  // keys, compared byte by byte
};

// The order of keys in an index of `kind`: compares the zero-terminated
// texts as unsigned bytes, through the narrow upper-case map for the
// catalog. Negative, 0 or positive.
int CompareIndexKeys(IndexKind kind, const char* a, const char* b);
// The same on bytes: each text ends at its end or at its first zero.
int CompareIndexKeys(IndexKind kind, std::string_view a, std::string_view b);

class CTableIndex final : public CRefObject {
 public:
  // Loads the index record table at `at`. Fails with kCorrupt when it has no
  // key pool or no integer column 1, or when the record table does not load.
  static platform::Result<CRef<CTableIndex>> Load(CSegmentStore* store, const CLocation& at,
                                                  IndexKind kind);

  // The data record that carries `key`, or -1. An unsorted index finds
  // nothing: it would need a search tree, which no accepted file has.
  //
  // Every search compares the same first keys (string 0, the last string,
  // then the upper levels of the bisection), so those keys are kept in
  // memory once probed (keys of up to kMemoKeyBytes bytes, as big-endian
  // words compared a word at a time): a search then reads only its last few
  // probes through the pages. The memo is made by the second search (an
  // index searched once never needs it), keeps kFirstMemoLevels levels (about
  // 6 KB) and grows to kMemoLevels (about 25 KB) once the index has been
  // searched kDeepMemoAfter times, so that only indexes in steady use pay
  // for the deeper levels. The probes and their order are unchanged.
  int64_t Find(const CNarrowString& key);

  uint64_t KeyCount() const { return keys_->StringCount(); }
  CNarrowString Key(uint64_t k) { return keys_->String(k); }
  // Data record of key k.
  uint32_t Record(uint64_t k);
  // Comparisons made so far, for tests.
  uint64_t Comparisons() const { return comparisons_; }

 private:
  static constexpr uint32_t kFirstMemoLevels = 7;
  static constexpr uint32_t kMemoLevels = 9;
  static constexpr uint64_t kDeepMemoAfter = 256;
  static constexpr uint32_t kMemoKeyBytes = 40;
  // Slot 0: string 0; slot 1: the last string; slot 1 + p: the bisection
  // node at heap position p (root 1, children 2p and 2p + 1), so a deeper
  // memo keeps the slots of a shallower one.
  static constexpr uint32_t MemoSlots(uint32_t levels) { return 1u << levels | 1; }
  static constexpr uint32_t kMemoWords = kMemoKeyBytes / 8;
  // A text as the comparison sees it (through the catalog's upper-case map,
  // ending at its first zero), in big-endian words padded with zeros: two
  // such texts order as their first unequal words do.
  struct Words {
    uint64_t w[kMemoWords];
    bool longer;  // the text goes on past kMemoKeyBytes
  };

  CTableIndex() = default;
  ~CTableIndex() override;
  int Compare(uint64_t k, std::string_view key);
  // Compares key k, probed at memo slot `slot` (past the memo: none), with `key`,
  // whose words are `words`.
  int CompareAt(uint32_t slot, uint64_t k, std::string_view key, const Words& words);
  void ToWords(std::string_view text, Words* words) const;
  // Keeps key k at memo slot `slot`; false when it is too long to keep.
  [[gnu::noinline]] bool Keep(uint32_t slot, uint64_t k);

  CRef<CRecordTable> table_;
  CStringPool* keys_ = nullptr;
  IndexKind kind_ = IndexKind::kStringTable;
  std::string buffer_;
  uint64_t comparisons_ = 0;
  // Made on the second search. Only the numbers are set then: a slot's words
  // are written when its key is first kept.
  void GrowMemo(uint32_t levels);
  uint32_t memo_levels_ = 0;
  uint32_t memo_slots_ = 0;
  uint64_t* memo_numbers_ = nullptr;  // the key probed at each slot; UINT64_MAX while empty
  uint64_t (*memo_words_)[kMemoWords] = nullptr;
  uint64_t searches_ = 0;
};

}  // namespace fw
