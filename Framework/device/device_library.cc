/*
 * Wraps a named library loaded through the current platform device; when there is no device or
 * loading fails, Function returns null for every name, and Unload drops the library before
 * destruction.
 */
#include "device/device_library.h"

#include "platform/device.h"
#include "platform/device_library.h"

namespace fw {

CDeviceLibrary::CDeviceLibrary(const CNarrowString& name) {
  if (platform::Device* device = platform::CurrentDevice()) {
    auto loaded = platform::LoadDeviceLibrary(*device, NarrowToWide(name).View());
    if (loaded.ok()) library_ = std::move(*loaded);
  }
}

CDeviceLibrary::~CDeviceLibrary() = default;

void* CDeviceLibrary::Function(const char* name) const {
  return library_ ? library_->Find(name) : nullptr;
}

void CDeviceLibrary::Unload() { library_.reset(); }

}  // namespace fw
