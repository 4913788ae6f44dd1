/*
 * Lays the streams out in one image with their directory and trailer, then writes the 16-byte POI
 * header and that image wrapped in a block container with the given options.
 */
#include "formats/packed_poi_writer.h"

#include "formats/byte_writer.h"

namespace formats {

std::vector<uint8_t> WritePackedPoiFile(const std::vector<std::vector<uint8_t>>& streams,
                                        const BlockContainerOptions& options) {
  ByteWriter image;
  std::vector<uint64_t> starts;
  for (const std::vector<uint8_t>& s : streams) {
    starts.push_back(image.Size());
    image.Bytes(s.data(), s.size());
  }
  // Streams of 10 and 0 bytes give starts 0 and 10, a directory at 10 holding (0,10) and (10,10),
  // and a trailer at 42 holding 10.
  const uint64_t directory = image.Size();
  for (size_t i = 0; i < streams.size(); ++i) {
    image.U64(starts[i]);
    image.U64(starts[i] + streams[i].size());
  }
  image.U64(directory);

  ByteWriter file;
  file.U32(1);  // packed layout
  file.U32(0);  // writer flag 0 and three unused bytes
  file.U32(3 ^ 0x8A3440D9u);
  file.U32(3 ^ 0xC5D103D6u);
  const std::vector<uint8_t> container =
      WriteBlockContainer(image.Buffer().data(), image.Size(), options);
  file.Bytes(container.data(), container.size());
  return file.Take();
}

}  // namespace formats
