// Layout of package archives (.zdb). package_archive_format.md beside this
// file describes the bytes.
#pragma once

#include <cstdint>

namespace fw::package_archive {

// Entry header: u16 name length n, n name bytes, u64 entry length,
// u64 data size, u32 chunk size; the chunks follow.
inline constexpr uint32_t kFixedHeaderSize = 22;
inline constexpr uint32_t kChunksAfterName = 2 + 8 + 8 + 4 - 2;  // from the end of the name
// Every chunk size and stored length fits the shared chunk buffers.
inline constexpr uint32_t kMaxChunkSize = 32768;
inline constexpr uint32_t kChunkLengthSize = 4;
inline constexpr char kFolderSeparator = '\\';

static_assert(kChunksAfterName == 20 && kFixedHeaderSize == 2 + kChunksAfterName);

}  // namespace fw::package_archive
