/*
 * Sets up, in order, the resource database, the language manager and the skin, each stage
 * depending on the one before. The database decides where everything else comes from: when it
 * opens, both languages and skin are read from it; when it does not, from loose files in the
 * folder. A failure at any stage stops the later ones, so Skin() stays null when no language could
 * be selected.
 */
#include "skin/resource_loader.h"

#include <string>

#include "localisation/database_language.h"
#include "localisation/xml_language.h"
#include "storage/file_operations.h"

namespace fw {
namespace {

// Always adds one backslash between folder and name, whatever the folder already ends with.
CNarrowString InFolder(const CNarrowString& folder, const CNarrowString& name) {
  CNarrowString path = folder;
  path += '\\';
  path += name;
  return path;
}

CRef<CResourceDatabase> OpenDatabase(const CNarrowString& path, uint64_t cache_budget) {
  CRef<CResourceDatabase> database = MakeRef<CResourceDatabase>();
  // Any failure to open, including a file that is not a database, yields null, and Load then
  // treats the database as absent.
  if (!database->Open(NarrowToWide(path), cache_budget).ok()) return nullptr;
  return database;
}

}  // namespace

platform::Status CResourceLoader::Load(const CNarrowString& folder,
                                       const CNarrowString& database_name, uint64_t cache_budget,
                                       std::span<const LanguageFile> files,
                                       const CNarrowString& skin_name, int32_t interface_language) {
  // One manager and one skin at a time: the old ones go first.
  skin_.reset();
  languages_.reset();
  database_ = OpenDatabase(InFolder(folder, database_name), cache_budget);
  if (database_) {
    languages_ = MakeRef<CDatabaseLanguage>(database_);
  } else {
    languages_ = MakeRef<CXmlLanguage>(folder);
  }
  bool any = false;
  for (const LanguageFile& f : files) {
    const CNarrowString name(f.file_name);
    // Presence is checked against the same source the manager will read from, so a loose file is
    // ignored whenever a database opened.
    const bool present =
        database_ ? database_->ContainsEntry(name) : IsFile(InFolder(folder, name));
    if (!present) continue;
    languages_->AddLanguageFile(name, f.id);
    any = true;
  }
  if (!any) {
    // The manager is dropped, so Languages() is null after this failure, and no skin is made.
    languages_.reset();
    return platform::Status(platform::StatusCode::kNotFound,
                            "Can not find any language file. Please reinstall application.");
  }
  // The manager is kept on this failure, but no skin is created.
  if (!languages_->SelectLanguage(interface_language)) {
    return platform::Status(
        platform::StatusCode::kNotFound,
        "no language file of interface language " + std::to_string(interface_language) + " loads");
  }
  // The skin object stays set even when its own Load fails; the caller sees the failure only
  // through the returned status.
  skin_ = MakeRef<CSkin>();
  return skin_->Load(skin_name, folder, database_.get());
}

}  // namespace fw
