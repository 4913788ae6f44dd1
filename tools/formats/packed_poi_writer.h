// Writes packed POI files: the 16-byte POI header (layout kind 1, writer flag
// 0, version 3) and a block container whose image holds the streams back to
// back, a directory of (u64 start, u64 end) per stream and a u64 trailer
// with the directory's position.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/block_container_writer.h"

namespace formats {

// `streams[s]` is the content of stream s.
std::vector<uint8_t> WritePackedPoiFile(const std::vector<std::vector<uint8_t>>& streams,
                                        const BlockContainerOptions& options);

}  // namespace formats
