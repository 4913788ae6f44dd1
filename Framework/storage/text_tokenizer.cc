/*
 * Splits a byte source into tokens separated by any character in delimiters_, reading kChunkBytes
 * at a time into buffer_. A token whose first character read is a double quote ends only at the
 * next quote. A read of zero or less marks the end for good.
 */
#include "storage/text_tokenizer.h"

namespace fw {

CTextTokenizer::CTextTokenizer(CRef<CByteSource> source, const CNarrowString& delimiters)
    : source_(std::move(source)), delimiters_(delimiters) {}

char CTextTokenizer::NextChar() {
  if (index_ == filled_) {
    const int32_t n = source_ ? source_->Read(buffer_, kChunkBytes) : 0;
    index_ = 0;
    filled_ = n > 0 ? n : 0;
    if (filled_ == 0) {
      end_ = true;
      return 0;
    }
  }
  return buffer_[index_++];
}

CNarrowString CTextTokenizer::NextToken() {
  CNarrowString token;
  if (end_) return token;
  const CNarrowString saved = delimiters_;
  char c = NextChar();
  // The quote becomes the only delimiter for this token. It is then skipped as a leading
  // delimiter, and saved restores the normal set afterwards.
  if (c == '"') delimiters_ = CNarrowString("\"");
  while (!end_ && IsDelimiter(c)) c = NextChar();
  while (!end_ && !IsDelimiter(c)) {
    token.Append(c);
    c = NextChar();
  }
  delimiters_ = saved;
  return token;
}

}  // namespace fw
