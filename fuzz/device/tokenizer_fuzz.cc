// The text tokenizer over any bytes and delimiter sets: every call ends, and
// the tokens never hold more bytes than the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "storage/text_tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses how many of the next bytes are delimiters.
  const size_t delimiter_count = data[0] % 4;
  if (size < 1 + delimiter_count) return 0;
  fw::CNarrowString delimiters;
  for (size_t i = 0; i < delimiter_count; ++i) {
    if (data[1 + i] != 0) delimiters.Append(static_cast<char>(data[1 + i]));
  }
  const size_t offset = 1 + delimiter_count;
  fw::CTextTokenizer tokenizer(
      fw::MakeRef<fw::CMemorySource>(data + offset, static_cast<int32_t>(size - offset)),
      delimiters);
  size_t total = 0;
  for (size_t calls = 0; !tokenizer.AtEnd(); ++calls) {
    total += static_cast<size_t>(tokenizer.NextToken().Length());
    if (calls > size + 1 || total > size) abort();
  }
  return 0;
}
