// Reading the files `rdb build` packs: language XML files and skin files.
// Both readers are strict: anything outside the expected shape is an error
// with the reason, never a guess.
#pragma once

#include <string>

#include "formats/resource_db_writer.h"

namespace rdb {

// A language file: the declaration's encoding becomes the key "encoding",
// then every text of the language element (key = first attribute, text =
// first child node), first occurrence of a key kept. False with `why`.
bool ReadLanguageXml(const std::string& path, formats::KeyValues* pairs, std::string* why);
// The same on the file's text; `label` names it in messages.
bool ParseLanguageXml(const std::string& text, const std::string& label, formats::KeyValues* pairs, std::string* why);

// A skin file's (key, value) pairs, as the installer reads loose skins:
// lines split at line feeds (a line starting with a double quote runs to the
// next one), # starts a comment line, key and value split at "=" (a value
// starting with a double quote runs to the next one), both trimmed of blanks,
// tabs and carriage returns; empty keys are dropped and the first of
// repeated keys is kept.
formats::KeyValues ParseSkin(const std::string& text);
bool ReadSkin(const std::string& path, formats::KeyValues* pairs, std::string* why);

}  // namespace rdb
