#include "localisation/database_language.h"

#include "localisation/text_conversion.h"

namespace fw {

CDatabaseLanguage::CDatabaseLanguage(CRef<CResourceDatabase> database)
    : database_(std::move(database)) {}

bool CDatabaseLanguage::Load(const CNarrowString& file_name) {
  // The open table stays until another one opened: a failed load must not
  // leave the current language without its texts.
  platform::Result<CRef<CStringTable>> table = database_->OpenStringTable(file_name);
  if (!table.ok()) return false;
  table_ = std::move(*table);
  bool found = false;
  const CNarrowString encoding = table_->Lookup("encoding", &found);
  encoding_ = found ? EncodingCode(encoding.View()) : kEncodingOther;
  cache_.Clear();
  return true;
}

CNarrowString CDatabaseLanguage::RawLookup(const CNarrowString& key, bool* missing) {
  if (const CNarrowString* cached = cache_.Find(key)) {
    *missing = false;
    return *cached;
  }
  bool found = false;
  CNarrowString text = table_ ? table_->Lookup(key, &found) : CNarrowString();
  *missing = !found;
  if (!found) return {};
  if (encoding_ == kEncodingUtf8) text = Utf8ToInstallerText(text.View());
  cache_.Insert(key, text);
  return text;
}

}  // namespace fw
