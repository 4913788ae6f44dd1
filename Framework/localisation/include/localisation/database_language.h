// Language files as string tables of the resource database, each entered in
// its catalog under the file's name. The optional key "encoding" names the
// encoding of the texts. Converted texts are kept in a cache of the 100 most
// recently used.
#pragma once

#include "core/ref_object.h"
#include "localisation/language_manager.h"
#include "localisation/text_cache.h"
#include "storage/resource_database.h"
#include "storage/string_table.h"

namespace fw {

class CDatabaseLanguage final : public CLanguageManager {
 public:
  explicit CDatabaseLanguage(CRef<CResourceDatabase> database);

  CNarrowString RawLookup(const CNarrowString& key, bool* missing) override;

  int EncodingCodeOfTexts() const { return encoding_; }
  const CTextCache& Cache() const { return cache_; }

 protected:
  ~CDatabaseLanguage() override = default;
  bool Load(const CNarrowString& file_name) override;

 private:
  CRef<CResourceDatabase> database_;
  CRef<CStringTable> table_;
  int encoding_ = kEncodingOther;
  CTextCache cache_;
};

}  // namespace fw
