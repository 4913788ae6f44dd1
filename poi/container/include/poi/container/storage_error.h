// Failures of POI files.
//
// A file operation the system refuses, or bytes that do not describe a valid
// structure, end the operation in progress: the code is handed to the
// process's storage-error hook (none is installed by default) and a
// CStorageError unwinds to the operation's entry point, which reports failure.
// Nothing above the container tests the results of single reads and writes,
// so no code goes on with data that was not read or written.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace poi {

class CStorageError : public std::exception {
 public:
  CStorageError(uint32_t code, std::string message) : code_(code), message_(std::move(message)) {}
  uint32_t code() const { return code_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  uint32_t code_;
  std::string message_;
};

using StorageErrorHook = void (*)(uint32_t code);

// Installs `hook` (null removes it); returns the previous one. Not locked:
// install it before files are used.
StorageErrorHook SetStorageErrorHook(StorageErrorHook hook);

// Calls the hook with `code`, then throws.
[[noreturn]] void RaiseStorageError(uint32_t code, std::string message);

// A damaged structure (code 0xE0000006).
[[noreturn]] void RaiseDataError(std::string message);

}  // namespace poi
