// Failures of POI files.
//
// A file operation the system refuses, or bytes that do not describe a valid
// structure, end the operation in progress: the code is handed to the
// process's storage-error hook (none is installed by default) and a
// CStorageError unwinds to the entry point of the layer that began the
// operation (opening a file, the handle's calls), which returns its Status.
// Nothing above the container tests the results of single reads and writes,
// so no code goes on with data that was not read or written.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "platform/file_system.h"
#include "platform/status.h"

namespace poi {

class CStorageError : public std::exception {
 public:
  CStorageError(uint32_t code, platform::Status status)
      : code_(code), status_(std::move(status)), text_(status_.ToString()) {}
  // The error entry's code: 0xE0000002 file access, 0xE0000006 damaged data,
  // 0xE0000001 not enough memory.
  uint32_t code() const { return code_; }
  // What failed, with the file and the offset where they are known.
  const platform::Status& status() const { return status_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  uint32_t code_;
  platform::Status status_;
  std::string text_;
};

using StorageErrorHook = void (*)(uint32_t code);

// Installs `hook` (null removes it); returns the previous one. Not locked:
// install it before files are used.
StorageErrorHook SetStorageErrorHook(StorageErrorHook hook);

// Calls the hook with `code`, then throws. The message alone (its status
// code following from `code`), or a whole status.
[[noreturn]] void RaiseStorageError(uint32_t code, std::string message);
[[noreturn]] void RaiseStorageError(uint32_t code, platform::Status status);

// The status code of a failed file operation; kIoError for one that ended
// short with the file's status still clear.
platform::StatusCode FailureCode(platform::FsStatus status);

// The status of a failure caught at a layer's entry point: a storage
// error's own, or one for any other exception (not enough memory, say).
platform::Status StatusOf(const std::exception& e);

// A damaged structure (code 0xE0000006), described by `message`, or at
// `offset` of `file`.
[[noreturn]] void RaiseDataError(std::string message);
[[noreturn]] void RaiseDataError(std::string message, std::string file, int64_t offset);

}  // namespace poi
