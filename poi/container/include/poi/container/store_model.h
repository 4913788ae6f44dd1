// A randomised check of the block store and its container against a plain
// model in memory: the streams as vectors of bytes.
//
// Bytes choose the operations (create, delete and resize streams, write,
// read, gathered reads of several ranges, closing and opening again for
// reading or writing, and sessions that die without closing) and their
// arguments; a small block cache makes every few operations evict. After each
// read the store must hand back what the model holds; after a session that
// died, the file must be rolled back to what the last closed session left.
// A run stops after 256 operations and closes or crashes at most 8 sessions,
// so that each one is quick.
//
// The unit test feeds it pseudo-random bytes for a short while; the fuzz
// target feeds it whatever the fuzzer finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace poi::testing {

// Runs the operations that `bytes` choose on a new block-layout file at
// `path`. Returns an empty text when the store always agreed with the
// model, else what differed first.
std::string RunStoreModel(const std::string& path, const uint8_t* bytes, size_t size);

}  // namespace poi::testing
