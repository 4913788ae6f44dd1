// The sample device library installed in emulated devices as
// "\Windows\EXTERNAPI.DLL". It answers the receiver probe with the
// [externapi] receiver value of device.ini and logs every call in device.log
// ("externapi", the function, its arguments and answer).
#include "platform/externapi.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "platform/device.h"
#include "platform/unicode.h"

#define EXTERNAPI_EXPORT __attribute__((visibility("default")))

namespace {

std::mutex g_mutex;
std::unique_ptr<platform::Device> g_device;

void Attach(const char* folder) {
  if (folder == nullptr || *folder == '\0') return;
  std::lock_guard<std::mutex> hold(g_mutex);
  if (g_device && g_device->folder() == folder) return;
  if (auto device = platform::Device::Open(folder); device.ok()) g_device = std::move(*device);
}

// The device the library was attached to, else the one of its process.
platform::Device* TheDevice() {
  if (!g_device) Attach(std::getenv("CEDEV_DEVICE"));
  return g_device.get();
}

void Log(std::initializer_list<std::string_view> fields) {
  if (platform::Device* device = TheDevice()) device->Log(fields);
}

}  // namespace

extern "C" {

EXTERNAPI_EXPORT void CedevAttachDevice(const char* device_folder) { Attach(device_folder); }

EXTERNAPI_EXPORT uint32_t ConnectRdsDevice() {
  platform::Device* device = TheDevice();
  const uint32_t answer = device ? device->config()->receiver : 0;
  Log({"externapi", "ConnectRdsDevice", std::to_string(answer)});
  return answer;
}

#ifndef EXTERNAPI_WITHOUT_CLOSE
EXTERNAPI_EXPORT void CloseRdsDevice() { Log({"externapi", "CloseRdsDevice"}); }
#endif

EXTERNAPI_EXPORT void CDS_OP_EN(int32_t on) { Log({"externapi", "CDS_OP_EN", std::to_string(on)}); }

EXTERNAPI_EXPORT int32_t UpdateSplashScreen(const char16_t* path, int32_t flags) {
  const std::u16string text = path ? std::u16string(path) : std::u16string();
  Log({"externapi", "UpdateSplashScreen", platform::Utf16ToUtf8(text), std::to_string(flags)});
  return 1;
}

}  // extern "C"

// The exported names must match the function types programs look them up as.
static_assert(std::is_same_v<decltype(&ConnectRdsDevice), ConnectRdsDeviceFunction>);
static_assert(std::is_same_v<decltype(&CDS_OP_EN), CdsOpEnFunction>);
static_assert(std::is_same_v<decltype(&UpdateSplashScreen), UpdateSplashScreenFunction>);
