/*
 * Implements reference-counted narrow and wide strings whose text lives in shared blocks that hold
 * a count, a length, a capacity and terminated characters. Copies share a block, and every method
 * that writes first gets a block of its own through Detach or through Insert's fresh-block path,
 * so other owners never see the change. Blocks come from a cache singleton, one per character
 * type: Take offers the cache head when it is large enough, ReleaseBlock passes a block to Give
 * when its last owner lets go, and Give keeps at most ten blocks of 32 to 1024 characters. A
 * string without a block reads as the empty text.
 */
#include "core/string.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "core/block_memory.h"
#include "core/ref_object.h"

namespace fw {
namespace {

// Bytes added to each block beyond its characters, used both when allocating and in
// GrownCapacity's size steps.
constexpr int kBlockOverhead = 16;
constexpr int kCacheSlots = 10;
constexpr int kSmallestCached = 32;
constexpr int kLargestCached = 1024;

// Shared terminator that Text returns for a string without a block, so callers always get a
// readable text.
template <typename Ch>
const Ch kEmptyText[1] = {0};

template <typename Ch>
size_t BlockBytes(int capacity) {
  return static_cast<size_t>(capacity) * sizeof(Ch) + kBlockOverhead;
}

// The per-type cache of released blocks. Lives until program end, when the
// cleanup list destroys it.
template <typename Ch>
class CBlockCache final : public CRefObject {
 public:
  using Block = TStringBlock<Ch>;

  // The acquire load returns an existing cache without locking. Otherwise the creation lock makes
  // sure only one cache is built and registered, and the release store publishes it only once it
  // is fully built.
  static CBlockCache& Get() {
    CBlockCache* cache = instance_.load(std::memory_order_acquire);
    if (cache != nullptr) return *cache;
    std::lock_guard<std::mutex> hold(creation_lock_);
    if (instance_.load() == nullptr) {
      cache = new CBlockCache();
      CCleanupList::Register(cache);
      instance_.store(cache, std::memory_order_release);
    }
    return *instance_.load();
  }

  // A block of at least `capacity` characters: the cache head when it fits,
  // else a fresh one. Count 1, length 0.
  Block* Take(int capacity) {
    Block* block = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // Only the head is tested, so a small head means a fresh allocation even when a later block
      // would fit. A handed-out block can be far larger than asked: a cached 1024 block serves a
      // 10-character string.
      if (head_ != nullptr && head_->block->capacity >= capacity) {
        Node* node = head_;
        head_ = node->next;
        node->next = free_nodes_;
        free_nodes_ = node;
        block = node->block;
        --cached_;
      }
    }
    if (block == nullptr) {
      // A fresh block gets exactly the asked capacity; callers that grow have already applied
      // GrownCapacity.
      block = static_cast<Block*>(MemoryAllocate(BlockBytes<Ch>(capacity)));
      block->capacity = capacity;
    }
    // Reused and fresh blocks alike are reset, so the caller becomes the sole owner of an empty,
    // terminated block.
    block->count = 1;
    block->length = 0;
    block->chars[0] = 0;
    return block;
  }

  // Keeps a block of 32 to 1024 characters while a node is free; frees others.
  void Give(Block* block) {
    if (block->capacity >= kSmallestCached && block->capacity <= kLargestCached) {
      std::lock_guard<std::mutex> hold(lock_);
      // When all ten nodes are in use the block is freed instead. A kept block becomes the new
      // head, so the block released most recently is the first one Take offers.
      if (free_nodes_ != nullptr) {
        Node* node = free_nodes_;
        free_nodes_ = node->next;
        node->block = block;
        node->next = head_;
        head_ = node;
        ++cached_;
        return;
      }
    }
    MemoryRelease(block);
  }

  int Cached() {
    std::lock_guard<std::mutex> hold(lock_);
    return cached_;
  }

 protected:
  ~CBlockCache() override {
    // Cached blocks are freed one by one, and the nodes in a single release because they were
    // allocated as one array.
    for (Node* node = head_; node != nullptr; node = node->next) MemoryRelease(node->block);
    MemoryRelease(nodes_);
    // A string made after program end (or after a test's clean-up) starts a new cache.
    instance_.store(nullptr);
  }

 private:
  struct Node {
    Block* block;
    Node* next;
  };

  CBlockCache() {
    nodes_ = static_cast<Node*>(MemoryAllocate(sizeof(Node) * kCacheSlots));
    for (int i = 0; i < kCacheSlots; ++i)
      nodes_[i].next = i + 1 < kCacheSlots ? &nodes_[i + 1] : nullptr;
    free_nodes_ = nodes_;
  }

  static inline std::atomic<CBlockCache*> instance_{nullptr};
  static inline std::mutex creation_lock_;
  std::mutex lock_;
  Node* nodes_ = nullptr;
  // free_nodes_ and head_ split the node array into unused nodes and nodes that hold a cached
  // block; cached_ counts the second list.
  Node* free_nodes_ = nullptr;
  Node* head_ = nullptr;
  int cached_ = 0;
};

template <typename Ch>
CBlockCache<Ch>& Cache() {
  return CBlockCache<Ch>::Get();
}

template <typename Ch>
void ReleaseBlock(TStringBlock<Ch>* block) {
  // The post-decrement sends the block to the cache only when its count was 1, that is, when this
  // was the last owner; a null block is ignored.
  if (block != nullptr && block->count-- == 1) Cache<Ch>().Give(block);
}

template <typename Ch>
int TextLength(const Ch* text) {
  if (text == nullptr) return 0;
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Narrow bytes above 127 are read as 128 to 255 rather than as negative values, so comparisons and
// digit checks see codes in one order.
template <typename Ch>
inline unsigned Unsigned(Ch c) {
  if constexpr (sizeof(Ch) == 1) {
    return static_cast<unsigned char>(c);
  } else {
    return static_cast<char16_t>(c);
  }
}

template <typename Ch>
inline Ch Upper(Ch c) {
  if constexpr (sizeof(Ch) == 1) {
    return NarrowUpper(c);
  } else {
    return WideUpper(c);
  }
}

}  // namespace

// Computes a capacity from block sizes in bytes. Sizes above 512 bytes round up to a multiple of
// 512: narrow needed 497 gives 513 bytes, which rounds to 1024 and leaves 1008 characters. Smaller
// sizes double the current block size until it fits: narrow current 16 (32 bytes) with needed 17
// (33 bytes) gives 64 bytes, which is 48 characters.
template <typename Ch>
int TString<Ch>::GrownCapacity(int current, int needed) {
  const int unit = static_cast<int>(sizeof(Ch));
  const int64_t needed_size = int64_t{needed} * unit + kBlockOverhead;
  if (needed_size > 512) {
    const int64_t size = (needed_size + 511) / 512 * 512;
    return static_cast<int>((size - kBlockOverhead) / unit);
  }
  int64_t size = current > 0 ? int64_t{current} * unit + kBlockOverhead : kBlockOverhead;
  while (size < needed_size) size *= 2;
  if (size < 514) return static_cast<int>((size - kBlockOverhead) / unit);
  // Reached only when the current block is already over 512 bytes but needed is small. The result
  // is then 512 bytes' worth, 496 narrow or 248 wide characters, and callers raise it to needed if
  // that is larger.
  return 496 / unit;
}

template <typename Ch>
TString<Ch>::TString(const Ch* text) : TString(text, TextLength(text)) {}

template <typename Ch>
TString<Ch>::TString(const Ch* buffer, int length) {
  // Zero, negative or null input leaves block_ null, the empty string, without touching the cache.
  if (length < 1 || buffer == nullptr) return;
  block_ = Cache<Ch>().Take(length);
  std::memcpy(block_->chars, buffer, sizeof(Ch) * length);
  block_->chars[length] = 0;
  block_->length = length;
}

template <typename Ch>
TString<Ch>::TString(const TString& other) : block_(other.block_) {
  if (block_) ++block_->count;
}

template <typename Ch>
TString<Ch>::~TString() {
  ReleaseBlock(block_);
}

template <typename Ch>
TString<Ch>& TString<Ch>::operator=(const TString& other) {
  // The count is raised before the old block is released, so assigning a string to itself cannot
  // free the block it keeps.
  if (other.block_) ++other.block_->count;
  ReleaseBlock(block_);
  block_ = other.block_;
  return *this;
}

template <typename Ch>
TString<Ch>& TString<Ch>::operator=(TString&& other) noexcept {
  if (this != &other) {
    ReleaseBlock(block_);
    block_ = other.block_;
    other.block_ = nullptr;
  }
  return *this;
}

template <typename Ch>
TString<Ch> TString<Ch>::OfLength(int n, bool fill_blanks) {
  TString s;
  if (n < 1) return s;
  s.block_ = Cache<Ch>().Take(n);
  if (fill_blanks) std::fill_n(s.block_->chars, n, Ch(' '));
  s.block_->chars[n] = 0;
  s.block_->length = n;
  return s;
}

template <typename Ch>
TString<Ch> TString<Ch>::OfChar(Ch c) {
  return TString(&c, 1);
}

template <typename Ch>
TString<Ch> TString<Ch>::FromInteger(int32_t value) {
  // Twelve slots hold up to ten digits and a sign, written from the end backward. For -7 the
  // magnitude is 7: '7' goes into slot 11 and '-' into slot 10, which gives text of length 2.
  Ch digits[12];
  int n = 12;
  // Work in unsigned so that the most negative value has its full text.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[--n] = static_cast<Ch>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--n] = Ch('-');
  return TString(digits + n, 12 - n);
}

template <typename Ch>
TString<Ch> TString<Ch>::Concatenate(const TString& a, const TString& b) {
  const int total = a.Length() + b.Length();
  TString s;
  if (total < 1) return s;
  s.block_ = Cache<Ch>().Take(total);
  std::memcpy(s.block_->chars, a.Text(), sizeof(Ch) * a.Length());
  std::memcpy(s.block_->chars + a.Length(), b.Text(), sizeof(Ch) * b.Length());
  s.block_->chars[total] = 0;
  s.block_->length = total;
  return s;
}

template <typename Ch>
void TString<Ch>::Clear() {
  if (block_ == nullptr) return;
  // A shared block is only let go, which keeps the other owners' text. A sole block is kept and
  // emptied, so later appends reuse its capacity.
  if (block_->count > 1) {
    --block_->count;
    block_ = nullptr;
  } else {
    block_->length = 0;
    block_->chars[0] = 0;
  }
}

template <typename Ch>
const Ch* TString<Ch>::Text() const {
  return block_ ? block_->chars : kEmptyText<Ch>;
}

template <typename Ch>
bool TString<Ch>::Equals(const TString& other) const {
  if (block_ == other.block_) return true;
  const int n = Length();
  return n == other.Length() && std::memcmp(Text(), other.Text(), sizeof(Ch) * n) == 0;
}

// Walks both texts in step until the codes differ or both end, and returns the difference of the
// unsigned codes. "b" against "a" gives 1, and a prefix sorts first because its terminator 0 is
// the smaller code.
template <typename Ch>
int TString<Ch>::Compare(const TString& a, const TString& b, bool case_sensitive) {
  const Ch* x = a.Text();
  const Ch* y = b.Text();
  for (;; ++x, ++y) {
    unsigned cx = Unsigned(case_sensitive ? *x : Upper(*x));
    unsigned cy = Unsigned(case_sensitive ? *y : Upper(*y));
    if (cx != cy) return static_cast<int>(cx) - static_cast<int>(cy);
    if (cx == 0) return 0;
  }
}

// Leaves block_ sole-owned with room for at least needed characters and keeps the text; it does
// nothing when that already holds. The old block is released only after the copy, so the text
// stays readable while it is copied.
template <typename Ch>
void TString<Ch>::Detach(int needed) {
  if (block_ != nullptr && block_->count == 1 && block_->capacity >= needed) return;
  const int current = block_ ? block_->capacity : 0;
  const int capacity = std::max(GrownCapacity(current, needed), needed);
  Block* fresh = Cache<Ch>().Take(capacity);
  const int keep = Length();
  std::memcpy(fresh->chars, Text(), sizeof(Ch) * keep);
  fresh->chars[keep] = 0;
  fresh->length = keep;
  ReleaseBlock(block_);
  block_ = fresh;
}

template <typename Ch>
void TString<Ch>::Append(const TString& text) {
  // The copy raises the count, so the source block stays alive while Insert swaps in a fresh block
  // and releases the old one.
  if (text.block_ == block_ && block_ != nullptr) {
    // Appending a string to itself: keep the source alive across the detach.
    TString copy(text);
    Append(copy.Text(), copy.Length());
    return;
  }
  Append(text.Text(), text.Length());
}

template <typename Ch>
void TString<Ch>::Append(const Ch* text) {
  Append(text, TextLength(text));
}

template <typename Ch>
void TString<Ch>::Append(const Ch* buffer, int count) {
  if (count < 1 || buffer == nullptr) return;
  Insert(Length(), buffer, count);
}

template <typename Ch>
void TString<Ch>::Append(Ch c) {
  Insert(Length(), &c, 1);
}

template <typename Ch>
void TString<Ch>::Insert(int position, const Ch* buffer, int count) {
  if (count < 1 || buffer == nullptr) return;
  const int length = Length();
  position = std::clamp(position, 0, length);
  const int needed = length + count;
  // True when buffer points into this string's own block, as when a piece of the string is
  // inserted into itself.
  const bool inside =
      block_ != nullptr && buffer >= block_->chars && buffer <= block_->chars + block_->capacity;
  // A fresh block is built when there is none, when it is shared, when it lacks room, or when the
  // source lies inside it. Prefix, new characters and rest are copied into it, so neither the
  // source nor other owners' text changes during the copy.
  if (block_ == nullptr || block_->count > 1 || block_->capacity < needed || inside) {
    const int capacity = std::max(GrownCapacity(Capacity(), needed), needed);
    Block* fresh = Cache<Ch>().Take(capacity);
    std::memcpy(fresh->chars, Text(), sizeof(Ch) * position);
    std::memcpy(fresh->chars + position, buffer, sizeof(Ch) * count);
    std::memcpy(fresh->chars + position + count, Text() + position,
                sizeof(Ch) * (length - position));
    fresh->chars[needed] = 0;
    fresh->length = needed;
    ReleaseBlock(block_);
    block_ = fresh;
    return;
  }
  Ch* chars = block_->chars;
  // Working in place, the tail moves right first with memmove because the ranges overlap, and then
  // the new characters fill the gap.
  std::memmove(chars + position + count, chars + position, sizeof(Ch) * (length - position));
  std::memcpy(chars + position, buffer, sizeof(Ch) * count);
  block_->length = needed;
  chars[needed] = 0;
}

template <typename Ch>
void TString<Ch>::Erase(int position, int count) {
  const int length = Length();
  if (count <= 0 || position < 0 || position >= length) return;
  count = std::min(count, length - position);
  // Detach at the current length only makes the block sole-owned; it adds no room.
  Detach(length);
  Ch* chars = block_->chars;
  std::memmove(chars + position, chars + position + count,
               sizeof(Ch) * (length - position - count));
  block_->length = length - count;
  chars[block_->length] = 0;
}

// A start below 0 counts as 0, and a start at or past the end gives the empty string. A negative
// or too-large count runs to the end: "navigation" from 3 gives "igation".
template <typename Ch>
TString<Ch> TString<Ch>::Substring(int start, int count) const {
  const int length = Length();
  if (start < 0) start = 0;
  if (start >= length) return TString();
  if (count < 0 || count > length - start) count = length - start;
  return TString(Text() + start, count);
}

template <typename Ch>
void TString<Ch>::Trim(const Ch* set, bool left, bool right) {
  if (block_ == nullptr || set == nullptr) return;
  auto in_set = [set](Ch c) {
    for (const Ch* s = set; *s; ++s) {
      if (*s == c) return true;
    }
    return false;
  };
  // The right end is trimmed first, and the left scan stops at the new end. A text made only of
  // set characters therefore ends with begin == end == 0 and is resized to empty.
  const Ch* chars = Text();
  int end = Length();
  if (right) {
    while (end > 0 && in_set(chars[end - 1])) --end;
  }
  int begin = 0;
  if (left) {
    while (begin < end && in_set(chars[begin])) ++begin;
  }
  if (begin == 0 && end == Length()) return;
  if (begin == 0) {
    // Trimming only the right is a Resize, which keeps a sole-owned block; trimming the left needs
    // a new string.
    Resize(end);
  } else {
    *this = Substring(begin, end - begin);
  }
}

template <typename Ch>
void TString<Ch>::ReplaceAll(const TString& pattern, const TString& replacement,
                             bool case_sensitive) {
  const int n = pattern.Length();
  const int length = Length();
  if (n == 0 || length == 0) return;
  const Ch* source = Text();
  const Ch* p = pattern.Text();
  auto matches_at = [&](int i) {
    for (int k = 0; k < n; ++k) {
      Ch a = source[i + k], b = p[k];
      if (case_sensitive ? a != b : Upper(a) != Upper(b)) return false;
    }
    return true;
  };
  TString result;
  int i = 0;
  bool changed = false;
  // Scans left to right without overlap, because a match jumps past itself: "aaa" with "aa"
  // replaced by "b" gives "ba". The scan stops when fewer than n characters remain, and those are
  // appended after the loop. If nothing matched, the original block is kept.
  while (length - i >= n) {
    if (matches_at(i)) {
      result.Append(replacement.Text(), replacement.Length());
      i += n;
      changed = true;
    } else {
      result.Append(source[i]);
      ++i;
    }
  }
  if (!changed) return;
  result.Append(source + i, length - i);
  *this = std::move(result);
}

template <typename Ch>
void TString<Ch>::ToUpper() {
  if (Length() == 0) return;
  Detach(Length());
  for (int i = 0; i < block_->length; ++i) {
    const Ch c = block_->chars[i];
    // Code 223 becomes two 'S': the first overwrites it and Insert adds the second. Insert may
    // move block_ to a new block, so the loop rereads block_ on each step and skips the added 'S'.
    // For example, "stra\xDFe" (6 characters) becomes "STRASSE" (7).
    if (Unsigned(c) == 223) {
      block_->chars[i] = Ch('S');
      const Ch s = Ch('S');
      Insert(i + 1, &s, 1);
      ++i;
    } else {
      block_->chars[i] = Upper(c);
    }
  }
}

template <typename Ch>
void TString<Ch>::Fill(Ch c, int start, int count) {
  const int length = Length();
  if (count <= 0 || start < 0 || start >= length) return;
  count = std::min(count, length - start);
  Detach(length);
  std::fill_n(block_->chars + start, count, c);
}

template <typename Ch>
void TString<Ch>::Resize(int n) {
  if (n <= 0) {
    Clear();
    return;
  }
  const int length = Length();
  // Growing detaches to the new size and writes only the terminator past the old text. Shrinking a
  // shared block makes a private copy through Substring, while shrinking a sole block only moves
  // the terminator.
  if (n > length) {
    Detach(n);
  } else if (block_->count > 1) {
    *this = Substring(0, n);
    return;
  }
  block_->length = n;
  block_->chars[n] = 0;
}

template <typename Ch>
void TString<Ch>::Reserve(int n) {
  // A string without a block stays without one when n is below 1; otherwise the capacity becomes
  // at least n and the text is kept.
  if (n < 1 && block_ == nullptr) return;
  Detach(std::max(n, Length()));
}

// The pointer is into a sole-owned block, so writes never reach other owners.
template <typename Ch>
Ch* TString<Ch>::MutableText() {
  if (block_ == nullptr) return const_cast<Ch*>(kEmptyText<Ch>);
  Detach(Length());
  return block_->chars;
}

template <typename Ch>
bool TString<Ch>::ToInteger(int32_t* value) const {
  const int length = Length();
  if (length == 0) return false;
  const Ch* chars = Text();
  int i = 0;
  const bool negative = chars[0] == Ch('-');
  if (negative) i = 1;
  // More than ten characters after an optional '-' is refused, and '+' and spaces fail the digit
  // check. Digits build up in unsigned 32-bit arithmetic, and value is written only on success, so
  // a failure leaves the caller's value unchanged.
  if (length - i > 10) return false;
  uint32_t result = 0;
  for (; i < length; ++i) {
    const unsigned c = Unsigned(chars[i]);
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  *value = static_cast<int32_t>(negative ? 0u - result : result);
  return true;
}

template <typename Ch>
int TString<Ch>::Find(Ch c, int start) const {
  const int length = Length();
  const Ch* chars = Text();
  for (int i = std::max(start, 0); i < length; ++i) {
    if (chars[i] == c) return i;
  }
  return -1;
}

template <typename Ch>
int TString<Ch>::Find(const TString& pattern, int start) const {
  const int n = pattern.Length();
  const int length = Length();
  // An empty pattern is found at start itself, as long as start lies within 0..length.
  if (n == 0) return start >= 0 && start <= length ? start : -1;
  const auto text = View();
  const size_t at = text.find(pattern.View(), static_cast<size_t>(std::max(start, 0)));
  return at == std::basic_string_view<Ch>::npos ? -1 : static_cast<int>(at);
}

template <typename Ch>
int TString<Ch>::FindLast(Ch c) const {
  const Ch* chars = Text();
  for (int i = Length() - 1; i >= 0; --i) {
    if (chars[i] == c) return i;
  }
  return -1;
}

// Asking for the count creates that cache if it does not exist yet.
int CachedBlockCount(bool wide) {
  return wide ? Cache<char16_t>().Cached() : Cache<char>().Cached();
}

template class TString<char>;
template class TString<char16_t>;

}  // namespace fw
