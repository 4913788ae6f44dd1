// Loads what the installer shows before its first screen: the resource
// database (when present), the language files and the skin.
#pragma once

#include <cstdint>
#include <span>

#include "core/ref_object.h"
#include "core/string.h"
#include "localisation/language_ids.h"
#include "localisation/language_manager.h"
#include "platform/status.h"
#include "skin/skin.h"
#include "storage/resource_database.h"

namespace fw {

class CResourceLoader final : public CRefObject {
 public:
  CResourceLoader() = default;

  // 1. Opens `folder` + "\" + `database_name` with `cache_budget` bytes of
  //    cache, or goes on without it.
  // 2. Makes the language manager over the database, or over the loose files
  //    of `folder`, and adds every file of `files` that the database's
  //    catalog holds (or that exists in the folder), in table order. None:
  //    kNotFound with "Can not find any language file. Please reinstall
  //    application." and no manager.
  // 3. Selects `interface_language`; when that fails, kNotFound.
  // 4. Loads the skin `skin_name` (CSkin::Load) and returns its result.
  platform::Status Load(const CNarrowString& folder, const CNarrowString& database_name,
                        uint64_t cache_budget, std::span<const LanguageFile> files,
                        const CNarrowString& skin_name, int32_t interface_language);

  // Null until loaded (the database: also when absent).
  CResourceDatabase* Database() const { return database_.get(); }
  CLanguageManager* Languages() const { return languages_.get(); }
  CSkin* Skin() const { return skin_.get(); }

 private:
  ~CResourceLoader() override = default;

  CRef<CResourceDatabase> database_;
  CRef<CLanguageManager> languages_;
  CRef<CSkin> skin_;
};

}  // namespace fw
