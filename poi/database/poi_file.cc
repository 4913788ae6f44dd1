#include "poi/database/poi_file.h"

#include "poi/container/block_store.h"
#include "poi/container/packed_store.h"
#include "poi/container/rollback_journal.h"
#include "poi/container/storage_error.h"

namespace poi {

fw::CRef<CStreamStore> OpenContainer(const std::string& path, bool read_only, std::string* error) {
  ContainerHeader header;
  ContainerCheck check = CheckContainer(path, &header);
  if (check == ContainerCheck::kWriterFlag && header.layout == 0) {
    // A session that died: roll the file back to where it began, when its
    // journal is there and no one holds the file.
    std::string why;
    if (RollBack(path, &why) != RollBackResult::kDone) {
      if (error) *error = why;
      return nullptr;
    }
    check = CheckContainer(path, &header);
  }
  if (check != ContainerCheck::kOk) {
    if (error) *error = path + ": " + ContainerCheckText(check);
    return nullptr;
  }
  if (header.layout == 0) return CBlockStore::Open(path, read_only, error);
  if (!read_only) {
    if (error) *error = path + ": a packed POI file opens read-only only";
    return nullptr;
  }
  return CPackedStore::Open(path, error);
}

bool CreatePoiFile(const std::string& path, std::string* error) {
  fw::CRef<CBlockStore> streams = CBlockStore::Create(path, error);
  if (!streams) return false;
  try {
    fw::CRef<CObjectStore> store = CObjectStore::Create(streams);
    CPoiDatabase::Create(store, path)->Close();
    return true;
  } catch (const CStorageError& e) {
    if (error) *error = e.what();
    streams->Abandon();
    return false;
  }
}

std::unique_ptr<CPoiDatabase> OpenPoiDatabase(const std::string& path, bool read_only, std::string* error) {
  fw::CRef<CStreamStore> streams = OpenContainer(path, read_only, error);
  if (!streams) return nullptr;
  try {
    return CPoiDatabase::Open(CObjectStore::Open(streams), path);
  } catch (const CStorageError& e) {
    if (error) *error = e.what();
    streams->Abandon();
    return nullptr;
  }
}

}  // namespace poi
