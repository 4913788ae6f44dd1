// What `rdb build` packs, read by the installer's own readers (the language
// file reader and the skin file reader), so that a database holds what the
// installer would read from the loose files: the same texts, the same texts
// passed over, the same refusals.
#pragma once

#include <string_view>
#include <vector>

#include "formats/resource_db_writer.h"
#include "platform/status.h"

namespace rdb {

// A language file's table: the key "encoding" with the declaration's
// encoding, then every text (the first of repeated keys, as a lookup finds
// it). Fails with the reason when the installer would refuse the file;
// `skipped_lines` gets the lines of the texts it would pass over.
platform::Status LanguageTable(std::string_view bytes, formats::KeyValues* pairs,
                               std::vector<int>* skipped_lines);

// A skin file's table: every pair, the first of repeated keys.
formats::KeyValues SkinTable(std::string_view bytes);

}  // namespace rdb
