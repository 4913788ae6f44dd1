/*
 * Loads device libraries as host shared objects. A name is resolved to a host file, checked for
 * the ELF magic and opened with dlopen; if the library has a CedevAttachDevice hook, it is given
 * the device folder. DeviceLibrary owns the handle and closes it when destroyed.
 */
#include "platform/device_library.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/unicode.h"

namespace platform {
namespace {

// False when the file cannot be opened or is shorter than four bytes.
bool IsSharedObject(const std::string& host) {
  HostFile file;
  char magic[4] = {};
  return file.Open(host, Access::kRead, Disposition::kOpenExisting) &&
         file.ReadAt(magic, sizeof magic, 0) == 4 &&
         std::memcmp(magic,
                     "\x7F"
                     "ELF",
                     4) == 0;
}

}  // namespace

DeviceLibrary::~DeviceLibrary() { dlclose(handle_); }

void* DeviceLibrary::Find(const char* name) const { return dlsym(handle_, name); }

Result<std::unique_ptr<DeviceLibrary>> LoadDeviceLibrary(Device& device, std::u16string_view name) {
  std::vector<std::u16string> candidates;
  // A name containing either kind of slash is used as a path. A bare name is tried in the running
  // program's folder, then in \Windows: "x.dll" for "\Apps\a.exe" gives "\Apps\x.dll", then
  // "\Windows\x.dll".
  if (name.find_first_of(u"\\/") != std::u16string_view::npos) {
    candidates.emplace_back(name);
  } else {
    const std::u16string program = device.ProgramPath();
    const size_t slash = program.find_last_of(u'\\');
    if (slash != std::u16string::npos)
      candidates.push_back(program.substr(0, slash + 1) + std::u16string(name));
    candidates.push_back(u"\\Windows\\" + std::u16string(name));
  }
  // Candidates that do not resolve leave this unchanged. The last candidate that exists but cannot
  // be loaded sets the reason that is returned.
  Status failure(StatusCode::kNotFound, "no library " + Utf16ToUtf8(name) + " on the device");
  for (const std::u16string& path : candidates) {
    ResolvedPath r;
    if (device.Resolve(path, &r) != FsStatus::kOk || !r.exists || r.directory) continue;
    if (!IsSharedObject(r.host)) {
      failure = Status(StatusCode::kAccessDenied,
                       Utf16ToUtf8(path) + " is not a library this device can load", r.host);
      continue;
    }
    // RTLD_NOW makes unresolved symbols fail here and not on first call. RTLD_LOCAL keeps this
    // library's symbols from serving later loads.
    void* handle = dlopen(r.host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      failure =
          Status(StatusCode::kAccessDenied,
                 "cannot load " + Utf16ToUtf8(path) + ": " + (why ? why : "unknown error"), r.host);
      continue;
    }
    using Attach = void (*)(const char*);
    if (auto attach = reinterpret_cast<Attach>(dlsym(handle, "CedevAttachDevice"))) {
      attach(device.folder().c_str());
    }
    return std::unique_ptr<DeviceLibrary>(new DeviceLibrary(handle));
  }
  return failure;
}

}  // namespace platform
