/*
 * Detects once which supported device model this is and keeps the result in a reference-counted
 * instance made on first use. Instance builds it and runs Detect; Detect reads the current
 * platform device's system information and, for two OEM names, probes the device library for a
 * receiver. ReleaseDeviceInformation drops the process's reference, so the next query detects
 * again.
 */
#include "device/device_info.h"

#include "device/device_library.h"
#include "platform/device.h"

namespace fw {
namespace {

CDeviceInfo* g_instance = nullptr;

// What the system gives for the platform type and the OEM text fits buffers
// of 200 characters, terminator included.
constexpr int kLongestSystemText = 199;

CNarrowString Narrow(const std::u16string& text) {
  CNarrowString out = WideToNarrow(CWideString(text));
  // System texts are cut to 199 characters to match the system's 200-character buffers.
  if (out.Length() > kLongestSystemText) out.Resize(kLongestSystemText);
  return out;
}

bool Is(const CNarrowString& text, const char* name) { return text.Equals(CNarrowString(name)); }

}  // namespace

CDeviceInfo::CDeviceInfo() : oem_name_("UNKOWN") {}

CRef<CDeviceInfo> CDeviceInfo::Instance() {
  if (g_instance == nullptr) {
    g_instance = new CDeviceInfo();
    g_instance->Acquire();  // the process's own count, dropped at release
    g_instance->Detect();
  }
  return CRef<CDeviceInfo>(g_instance);
}

void CDeviceInfo::Detect() {
  platform::Device* device = platform::CurrentDevice();
  if (device == nullptr) return;  // no system to ask: model 0
  const platform::SystemInformation info = device->SystemInfo();
  // Any platform id other than 3 leaves the defaults: model 0 and the OEM name "UNKOWN".
  if (info.platform_id != 3) return;
  const CNarrowString platform_type = Narrow(info.platform_type);
  ce5_generic_ =
      (Is(platform_type, "WinCE") || Is(platform_type, "WinCENET")) && info.version_major == 5;
  oem_name_ = Narrow(info.oem);

  if (Is(oem_name_, "KM42") || Is(oem_name_, "Orvanta Unit K3")) {
    CDeviceLibrary library(kDeviceLibraryName);
    const auto probe = library.Function<ConnectRdsDeviceFunction>("ConnectRdsDevice");
    if (probe == nullptr) {
      model_number_ = 1;
      return;
    }
    // Only the low byte of the probe's result counts, so 0x100 means no receiver.
    const bool receiver = (probe() & 0xFF) != 0;
    if (receiver) {
      // Close is called only after a receiver was found, and only when the library offers it.
      if (const auto close = library.Function<CloseRdsDeviceFunction>("CloseRdsDevice")) close();
    }
    model_number_ = ce5_generic_ ? (receiver ? 5 : 4) : (receiver ? 3 : 2);
  } else if (Is(oem_name_, "Orvanta Unit K1")) {
    model_number_ = 6;
  } else if (Is(oem_name_, "Orvanta Unit K2")) {
    model_number_ = 7;
  }
}

int32_t DeviceModelNumber() { return CDeviceInfo::Instance()->ModelNumber(); }

void ReleaseDeviceInformation() {
  if (g_instance != nullptr) {
    CDeviceInfo* instance = g_instance;
    g_instance = nullptr;
    instance->Release();
  }
}

}  // namespace fw
