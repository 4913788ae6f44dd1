// What the POI fuzz targets do with a file: open it and read everything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace poi::fuzz {

// A private folder, made once per process and removed at its end.
const std::string& FuzzFolder();
// Writes `header` (16 bytes) and `data` to a private file and returns its path.
std::string WriteInput(const uint8_t header[16], const uint8_t* data, size_t size);
// Opens the file, walks every type, layer and POI, reads every value; with
// `change`, also adds and deletes a POI in a writing session.
void OpenAndWalk(const std::string& path, bool change);

}  // namespace poi::fuzz
