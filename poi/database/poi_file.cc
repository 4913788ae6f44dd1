/*
 * Opens and creates POI files on disk. OpenContainer reads the container header and picks the
 * store for its layout: a block store for layout 0, or a packed store, which opens read-only only.
 * For a block file left flagged by a dead writer, it first rolls the file back with its journal.
 * CreatePoiFile and OpenPoiDatabase put an object store and a CPoiDatabase on those streams. A
 * CStorageError raised there becomes a returned status after the streams are abandoned.
 */
#include "poi/database/poi_file.h"

#include "poi/container/block_store.h"
#include "poi/container/packed_store.h"
#include "poi/container/rollback_journal.h"
#include "poi/container/storage_error.h"

namespace poi {
namespace {

// Values outside the enum fall through to kInternal.
platform::StatusCode CodeOf(ContainerCheck check) {
  switch (check) {
    case ContainerCheck::kOk:
      return platform::StatusCode::kOk;
    case ContainerCheck::kMissing:
      return platform::StatusCode::kNotFound;
    case ContainerCheck::kNotAFile:
    case ContainerCheck::kBadVersion:
      return platform::StatusCode::kInvalidArgument;
    case ContainerCheck::kUnreadable:
      return platform::StatusCode::kIoError;
    case ContainerCheck::kWriterFlag:
      return platform::StatusCode::kBusy;
  }
  return platform::StatusCode::kInternal;
}

}  // namespace

platform::Result<fw::CRef<CStreamStore>> OpenContainer(const std::string& path, bool read_only) {
  ContainerHeader header;
  if (read_only) {
    // The usual case, a sound block-layout file, opened once; anything else
    // takes the check below for its answer.
    std::unique_ptr<platform::File> file = OpenCheckedForReading(path, &header);
    // Other files, and files whose header check failed, get no block store here; the full check
    // below decides what to report for them.
    if (file && header.layout == 0) {
      platform::Result<fw::CRef<CBlockStore>> store =
          CBlockStore::Open(path, true, kStoreCacheBytes, std::move(file), &header);
      if (!store.ok()) return store.status();
      return fw::CRef<CStreamStore>(std::move(store).value());
    }
  }
  ContainerCheck check = CheckContainer(path, &header);
  // Rollback is tried only for block-layout files. If it fails, for example because there is no
  // journal, its status is returned and the file stays as it was.
  if (check == ContainerCheck::kWriterFlag && header.layout == 0) {
    // A session that died: roll the file back to where it began, when its
    // journal is there and no one holds the file.
    platform::Status rolled_back = RollBack(path);
    if (!rolled_back.ok()) return rolled_back;
    // Checks the header again, because a successful rollback clears the writer flag.
    check = CheckContainer(path, &header);
  }
  if (check != ContainerCheck::kOk)
    return platform::Status(CodeOf(check), ContainerCheckText(check), path);
  if (header.layout == 0) {
    platform::Result<fw::CRef<CBlockStore>> store = CBlockStore::Open(path, read_only);
    if (!store.ok()) return store.status();
    return fw::CRef<CStreamStore>(std::move(store).value());
  }
  if (!read_only) {
    return platform::Status(platform::StatusCode::kAccessDenied,
                            "a packed POI file opens read-only only", path);
  }
  platform::Result<fw::CRef<CPackedStore>> store = CPackedStore::Open(path);
  if (!store.ok()) return store.status();
  return fw::CRef<CStreamStore>(std::move(store).value());
}

platform::Status CreatePoiFile(const std::string& path) {
  platform::Result<fw::CRef<CBlockStore>> streams = CBlockStore::Create(path);
  if (!streams.ok()) return streams.status();
  try {
    fw::CRef<CObjectStore> store = CObjectStore::Create(*streams);
    // Closing right away writes the new database's structures, so the file can be reopened at
    // once.
    CPoiDatabase::Create(store, path)->Close();
    return platform::Status();
  } catch (const CStorageError& e) {
    (*streams)->Abandon();
    return e.status();
  }
}

platform::Result<std::unique_ptr<CPoiDatabase>> OpenPoiDatabase(const std::string& path,
                                                                bool read_only) {
  platform::Result<fw::CRef<CStreamStore>> streams = OpenContainer(path, read_only);
  if (!streams.ok()) return streams.status();
  try {
    return CPoiDatabase::Open(CObjectStore::Open(*streams), path);
  } catch (const CStorageError& e) {
    (*streams)->Abandon();
    return e.status();
  }
}

}  // namespace poi
