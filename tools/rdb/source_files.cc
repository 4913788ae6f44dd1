/*
 * Turns a language file or a skin file into the ordered key/value pairs that rdb build packs. Both
 * go through the installer's own readers, and each keeps only the first pair of a key.
 */
#include "source_files.h"

#include <set>
#include <string>

#include "localisation/xml_language.h"
#include "skin/skin_file.h"

namespace rdb {
namespace {

// A table's keys are unique; a lookup of a repeated key finds its first pair.
void AddFirst(std::string key, std::string value, std::set<std::string>* seen,
              formats::KeyValues* pairs) {
  // A repeated key fails the insert, so its later pair is dropped.
  if (seen->insert(key).second) pairs->emplace_back(std::move(key), std::move(value));
}

}  // namespace

platform::Status LanguageTable(std::string_view bytes, formats::KeyValues* pairs,
                               std::vector<int>* skipped_lines) {
  fw::LanguageDocument document;
  platform::Status status = fw::ReadLanguageDocument(bytes, &document);
  if (!status.ok()) return status;
  pairs->clear();
  std::set<std::string> seen;
  // "encoding" goes in first, so a text keyed "encoding" in the body is dropped as a repeat.
  AddFirst("encoding", document.encoding, &seen, pairs);
  for (auto& [key, text] : document.texts) AddFirst(std::move(key), std::move(text), &seen, pairs);
  *skipped_lines = std::move(document.skipped_lines);
  return status;
}

formats::KeyValues SkinTable(std::string_view bytes) {
  formats::KeyValues pairs;
  std::set<std::string> seen;
  for (const fw::CSkinEntry& entry : fw::ParseSkinFile(
           fw::MakeRef<fw::CMemorySource>(bytes.data(), static_cast<int32_t>(bytes.size())))) {
    AddFirst(std::string(entry.key.View()), std::string(entry.value.View()), &seen, &pairs);
  }
  return pairs;
}

}  // namespace rdb
