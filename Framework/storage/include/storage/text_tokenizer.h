// Cuts text from a byte source into tokens at delimiter characters.
//
// A token that begins with a double quote (right after the delimiter that
// ended the previous token) runs to the next double quote and may hold the
// delimiters; the quotes are not part of it. A quote anywhere else is an
// ordinary character. Text is read in 1024-byte chunks.
#pragma once

#include "core/ref_object.h"
#include "core/string.h"
#include "storage/byte_source.h"

namespace fw {

class CTextTokenizer {
 public:
  static constexpr int32_t kChunkBytes = 1024;

  CTextTokenizer(CRef<CByteSource> source, const CNarrowString& delimiters);

  // The next token; the empty token at the end (and on every call after).
  CNarrowString NextToken();
  bool AtEnd() const { return end_; }

 private:
  // The next byte; at the end sets the end flag and gives 0.
  char NextChar();
  bool IsDelimiter(char c) const { return delimiters_.Find(c) >= 0; }

  CRef<CByteSource> source_;
  CNarrowString delimiters_;
  char buffer_[kChunkBytes];
  int32_t filled_ = 0;
  int32_t index_ = 0;
  bool end_ = false;
};

}  // namespace fw
