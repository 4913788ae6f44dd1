// Unpacking a downloaded gzip file (RFC 1952) beside itself, under the name
// its header stores, with the CRC-32 of every member checked.
#pragma once

#include <string>

#include "core/string.h"

namespace poi {

inline constexpr char16_t kDefaultDownloadName[] = u"FileDownload";

// Result codes.
inline constexpr int kUnpackMissingInput = -2;  // the input file does not exist
inline constexpr int kUnpackDataError = -3;     // not gzip (no name given), or CRC or data damaged
inline constexpr int kUnpackCannotOpen = -1;    // the reader or the output file could not be opened
inline constexpr int kUnpackDone = 1;           // every member ended with a matching CRC-32
inline constexpr int kUnpackCopied = 0;  // a file without the gzip magic was copied unchanged

// The output name a gzip header stores, reduced to a plain name: the text
// after its last folder separator ("/" or "\"), never "." or "..". The
// default name when the header has none or nothing usable is left. False
// when `header` does not start with the gzip magic.
bool DownloadNameFromHeader(const std::string& header, fw::CWideString* name);

// Unpacks the file `folder` + `file_name` into `folder` + *output_name. An
// empty *output_name is taken from the gzip header (DownloadNameFromHeader)
// and handed back. `folder` must end with a separator (or be empty). Paths
// are host paths in UTF-16, either separator. Returns one of the codes above,
// or another negative zlib code for another failure of the reader.
int UnpackDownload(const fw::CWideString& folder, const fw::CWideString& file_name,
                   fw::CWideString* output_name);

// UTF-16 path with "/" or "\" separators -> host path.
std::string HostPath(const fw::CWideString& path);

}  // namespace poi
