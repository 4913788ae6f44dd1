/*
 * Loads a device-link shared object with dlopen and binds every entry point it needs into a
 * RapiFunctions table. Load fails as unavailable when the object can't be opened and as
 * unsupported when any symbol is missing. The RapiLibrary owns the handle and closes it in its
 * destructor. WaitForEvent blocks on an event number used as a poll descriptor.
 */
#include "platform/rapi_library.h"

#include <dlfcn.h>
#include <poll.h>

#include <cerrno>
#include <chrono>

namespace platform {
namespace {

// A null symbol is recorded only when nothing is recorded yet, so the error names the first
// missing function in binding order.
template <typename F>
void Bind(void* module, const char* name, F* function, std::string* missing) {
  *function = reinterpret_cast<F>(dlsym(module, name));
  if (*function == nullptr && missing->empty()) *missing = name;
}

}  // namespace

Result<std::unique_ptr<RapiLibrary>> RapiLibrary::Load(const std::string& path) {
  // RTLD_NOW resolves everything at load, so a broken object fails here instead of at first call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* error = dlerror();
    // dlerror can return null, hence the fallback message naming the path.
    return Status(StatusCode::kUnavailable, error ? error : path + ": cannot be loaded", path);
  }
  std::unique_ptr<RapiLibrary> library(new RapiLibrary(module, path));
  RapiFunctions& f = library->functions_;
  std::string missing;
// Stringizing keeps the looked-up symbol name and the table field identical.
#define KLB_BIND(name) Bind(module, #name, &f.name, &missing)
  KLB_BIND(CeRapiInitEx);
  KLB_BIND(CeRapiUninit);
  KLB_BIND(CeRapiGetError);
  KLB_BIND(CeGetLastError);
  KLB_BIND(CeFindFirstFile);
  KLB_BIND(CeFindNextFile);
  KLB_BIND(CeFindClose);
  KLB_BIND(CeGetFileAttributes);
  KLB_BIND(CeCreateFile);
  KLB_BIND(CeWriteFile);
  KLB_BIND(CeSetFilePointer);
  KLB_BIND(CeCloseHandle);
  KLB_BIND(CeDeleteFile);
  KLB_BIND(CeMoveFile);
  KLB_BIND(CeCreateDirectory);
  KLB_BIND(CeGetSpecialFolderPath);
  KLB_BIND(CeSHCreateShortcut);
  KLB_BIND(CeSHGetShortcutTarget);
  KLB_BIND(CeCreateProcess);
#undef KLB_BIND
  if (!missing.empty()) {
    // The destructor unloads it.
    return Status(StatusCode::kUnsupported, path + " has no function " + missing, path);
  }
  return library;
}

RapiLibrary::~RapiLibrary() { dlclose(module_); }

// A negative timeout waits without limit. Otherwise the remaining time is recomputed on each pass,
// so restarts after EINTR don't extend the total. The result is true only when POLLIN is reported.
bool RapiLibrary::WaitForEvent(uint32_t event, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  pollfd waited = {static_cast<int>(event), POLLIN, 0};
  for (;;) {
    int wait = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      // Once the deadline passes, poll is still called once with zero wait.
      wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    const int n = poll(&waited, 1, wait);
    if (n > 0) return (waited.revents & POLLIN) != 0;
    // A timeout or any error other than an interrupted call ends the wait as false.
    if (n == 0 || errno != EINTR) return false;
  }
}

}  // namespace platform
