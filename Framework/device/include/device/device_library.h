// The device's own system library, loaded at run time by name.
//
// Every use is optional: without the library (or on the host, where there is
// no device) nothing is loaded and every function is missing.
#pragma once

#include <memory>

#include "core/string.h"
#include "platform/externapi.h"

namespace platform {
class DeviceLibrary;
}

namespace fw {

// The library's name as the device's programs ask for it.
inline constexpr const char* kDeviceLibraryName = "EXTERNAPI.DLL";

class CDeviceLibrary {
 public:
  // Loads `name`: a bare name is looked for beside the program, then in
  // "\Windows"; a path is taken as it is.
  explicit CDeviceLibrary(const CNarrowString& name);
  ~CDeviceLibrary();
  CDeviceLibrary(const CDeviceLibrary&) = delete;
  CDeviceLibrary& operator=(const CDeviceLibrary&) = delete;

  bool IsLoaded() const { return library_ != nullptr; }
  // The exported function `name`, or null.
  void* Function(const char* name) const;
  template <typename F>
  F Function(const char* name) const {
    return reinterpret_cast<F>(Function(name));
  }
  void Unload();

 private:
  std::unique_ptr<platform::DeviceLibrary> library_;
};

}  // namespace fw
