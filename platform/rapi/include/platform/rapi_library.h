// Loading the device-link library at run time (the program side of
// platform/rapi.h).
//
// A program never links against the library: it loads it by path and binds
// every function by name at once. A library that lacks any of them counts as
// no library, so a bound RapiLibrary always has all its functions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rapi.h"
#include "platform/status.h"

namespace platform {

struct RapiFunctions {
  CeRapiInitExFunction CeRapiInitEx;
  CeRapiUninitFunction CeRapiUninit;
  CeRapiGetErrorFunction CeRapiGetError;
  CeGetLastErrorFunction CeGetLastError;
  CeFindFirstFileFunction CeFindFirstFile;
  CeFindNextFileFunction CeFindNextFile;
  CeFindCloseFunction CeFindClose;
  CeGetFileAttributesFunction CeGetFileAttributes;
  CeCreateFileFunction CeCreateFile;
  CeWriteFileFunction CeWriteFile;
  CeSetFilePointerFunction CeSetFilePointer;
  CeCloseHandleFunction CeCloseHandle;
  CeDeleteFileFunction CeDeleteFile;
  CeMoveFileFunction CeMoveFile;
  CeCreateDirectoryFunction CeCreateDirectory;
  CeGetSpecialFolderPathFunction CeGetSpecialFolderPath;
  CeSHCreateShortcutFunction CeSHCreateShortcut;
  CeSHGetShortcutTargetFunction CeSHGetShortcutTarget;
  CeCreateProcessFunction CeCreateProcess;
};

class RapiLibrary {
 public:
  // Loads the library at `path`: a file path, or a bare file name looked up
  // on the system's library path. Fails with kUnavailable when it cannot be
  // loaded, kUnsupported when it lacks a function (the library is then
  // unloaded again); the message says which.
  static Result<std::unique_ptr<RapiLibrary>> Load(const std::string& path);
  // Unloads the library: every function pointer is dead afterwards.
  ~RapiLibrary();
  RapiLibrary(const RapiLibrary&) = delete;
  RapiLibrary& operator=(const RapiLibrary&) = delete;

  const RapiFunctions& functions() const { return functions_; }
  const std::string& path() const { return path_; }

  // Waits up to `timeout_ms` for the connection event of RapiInit; true iff
  // it was signalled. A negative timeout waits for ever.
  static bool WaitForEvent(uint32_t event, int timeout_ms);

 private:
  RapiLibrary(void* module, std::string path) : module_(module), path_(std::move(path)) {}
  void* module_;
  std::string path_;
  RapiFunctions functions_{};
};

}  // namespace platform
