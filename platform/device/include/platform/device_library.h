// Run-time libraries of the device (such as "\Windows\EXTERNAPI.DLL").
//
// A device path is loaded when its host file is a shared object; a bare name
// is looked for beside the running program, then in "\Windows". Functions are
// found by name. A library that exports
//
//   extern "C" void CedevAttachDevice(const char* device_folder);
//
// is told the device folder right after loading, so that it can read
// device.ini and write device.log.
#pragma once

#include <memory>
#include <string_view>

#include "platform/device.h"

namespace platform {

class DeviceLibrary {
 public:
  ~DeviceLibrary();
  DeviceLibrary(const DeviceLibrary&) = delete;
  DeviceLibrary& operator=(const DeviceLibrary&) = delete;

  // The exported function `name`, or null.
  void* Find(const char* name) const;

 private:
  friend Result<std::unique_ptr<DeviceLibrary>> LoadDeviceLibrary(Device&, std::u16string_view);
  explicit DeviceLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// Fails with kNotFound when no candidate is there, kAccessDenied for a file
// that is not a shared object or does not load.
Result<std::unique_ptr<DeviceLibrary>> LoadDeviceLibrary(Device& device, std::u16string_view name);

}  // namespace platform
