// Copy-on-write strings.
//
// CNarrowString holds 8-bit characters of the installer character set (code
// page 1252 with extra letters in control positions); CWideString holds
// UTF-16 units. Both are one pointer to a shared block
//
//   int32 count     strings sharing the block
//   int32 capacity  characters that fit, not counting the terminating zero
//   int32 length    characters in use
//   chars           capacity + 1 characters, a zero at index length
//
// occupying capacity + 16 bytes (narrow) or 2 * capacity + 16 bytes (wide).
// A null pointer is the empty string. Copies share the block; every change
// detaches a shared block first. Released blocks of 32 to 1024 characters go
// to a small per-type cache (10 blocks, most recent first) and are handed out
// again when the cache head is large enough. Counts are not atomic: a string
// is used by one thread at a time; only the caches are locked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

template <typename Ch>
struct TStringBlock {
  int32_t count;
  int32_t capacity;
  int32_t length;
  Ch chars[1];
};

template <typename Ch>
class TString {
 public:
  using Block = TStringBlock<Ch>;

  TString() = default;
  // From a zero-terminated text; null or empty gives the empty string.
  TString(const Ch* text);
  // From `length` characters; length < 1 gives the empty string.
  TString(const Ch* buffer, int length);
  TString(std::basic_string_view<Ch> text) : TString(text.data(), static_cast<int>(text.size())) {}
  TString(const TString& other);
  TString(TString&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  ~TString();
  TString& operator=(const TString& other);
  TString& operator=(TString&& other) noexcept;

  // A string of length n; its characters are blanks when `fill_blanks`, else undefined.
  static TString OfLength(int n, bool fill_blanks);
  static TString OfChar(Ch c);
  // Decimal text, with a minus sign before negative values.
  static TString FromInteger(int32_t value);
  static TString Concatenate(const TString& a, const TString& b);

  // A shared block is dropped (the string becomes null); a sole-owned block
  // is kept with length 0.
  void Clear();
  int Length() const { return block_ ? block_->length : 0; }
  bool IsEmpty() const { return Length() == 0; }
  // Never null; the empty text for a null string.
  const Ch* Text() const;
  Ch operator[](int index) const { return Text()[index]; }
  std::basic_string_view<Ch> View() const { return {Text(), static_cast<size_t>(Length())}; }

  // Same block, or same length and characters (no case folding).
  bool Equals(const TString& other) const;
  // Character-wise comparison of the zero-terminated texts as unsigned
  // values: the difference of the first differing characters, 0 when equal.
  // Without `case_sensitive` both sides go through the upper-case map first.
  static int Compare(const TString& a, const TString& b, bool case_sensitive = true);

  void Append(const TString& text);
  void Append(const Ch* text);
  void Append(const Ch* buffer, int count);
  void Append(Ch c);
  // Inserts `count` characters before `position`; 0 changes nothing. The
  // buffer may lie inside this string.
  void Insert(int position, const Ch* buffer, int count);
  // Removes `count` characters from `position`; count <= 0 changes nothing.
  void Erase(int position, int count);
  // `count` -1 takes everything to the end.
  TString Substring(int start, int count = -1) const;
  TString Tail(int start) const { return Substring(start, -1); }
  // Removes characters of the zero-terminated `set` from the right end, then
  // the left end, as the flags ask. A null set changes nothing.
  void Trim(const Ch* set, bool left = true, bool right = true);
  // Replaces every occurrence of `pattern`, scanning left to right without
  // overlaps. An empty pattern changes nothing.
  void ReplaceAll(const TString& pattern, const TString& replacement, bool case_sensitive = true);
  // Upper-cases in place through the upper-case map; sharp s becomes "SS".
  void ToUpper();
  void Fill(Ch c, int start, int count);
  // 0 clears; growing leaves the new characters undefined.
  void Resize(int n);
  // Capacity at least n, sole ownership, text kept.
  void Reserve(int n);
  // Writable characters after detaching; valid until the next change.
  Ch* MutableText();

  // Decimal text with an optional leading minus, at most 10 digits, 32-bit
  // wrap-around. Returns false (leaving *value alone) for anything else.
  bool ToInteger(int32_t* value) const;
  // Index of the first `c` at or after `start`, or -1.
  int Find(Ch c, int start = 0) const;
  // Index of the first occurrence of `pattern` at or after `start`, or -1.
  int Find(const TString& pattern, int start = 0) const;
  int FindLast(Ch c) const;

  // Introspection for tests and the caches.
  int Capacity() const { return block_ ? block_->capacity : 0; }
  int BlockCount() const { return block_ ? block_->count : 0; }
  const void* BlockAddress() const { return block_; }

  friend bool operator==(const TString& a, const TString& b) { return a.Equals(b); }
  friend bool operator<(const TString& a, const TString& b) { return Compare(a, b) < 0; }
  friend TString operator+(const TString& a, const TString& b) { return Concatenate(a, b); }
  TString& operator+=(const TString& text) {
    Append(text);
    return *this;
  }
  TString& operator+=(const Ch* text) {
    Append(text);
    return *this;
  }
  TString& operator+=(Ch c) {
    Append(c);
    return *this;
  }

  // Capacity the growth rule gives when `needed` characters must fit a block
  // of `current` capacity (0 for no block).
  static int GrownCapacity(int current, int needed);

 private:
  // Makes room for `needed` characters with sole ownership, keeping the text.
  void Detach(int needed);
  Block* block_ = nullptr;
};

using CNarrowString = TString<char>;
using CWideString = TString<char16_t>;

// The upper-case maps: the narrow one over the installer character set, the
// wide one for Latin letters of UTF-16 (no Greek or Cyrillic).
char NarrowUpper(char c);
char16_t WideUpper(char16_t c);

// Code page 1252 <-> UTF-16. Characters without a code page 1252 form become "?".
CWideString NarrowToWide(const CNarrowString& text);
CNarrowString WideToNarrow(const CWideString& text);
char16_t Cp1252ToUnicode(unsigned char c);

// UTF-8 (host names and messages) <-> UTF-16. Ill-formed input becomes U+FFFD.
CWideString Utf8ToWide(std::string_view text);
std::string WideToUtf8(const CWideString& text);
std::string WideToUtf8(std::u16string_view text);

// Blocks waiting in the cache of the narrow or the wide type, for tests.
int CachedBlockCount(bool wide);

}  // namespace fw
