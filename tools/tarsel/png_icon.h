// PNG files as icons: read with libpng, any colour type, composited onto
// white where the image has transparency.
#pragma once

#include <string>

#include "poi/types/poi_bitmap.h"

namespace tarsel_tool {

// The image at `path` as a bitmap of its own size; null, with *error, when
// it cannot be read or is larger than a bitmap may be.
fw::CRef<poi::CPoiBitmap> ReadPngIcon(const std::string& path, std::string* error);

}  // namespace tarsel_tool
