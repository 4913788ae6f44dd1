/*
 * Forwards the installer's shell and process requests to the device that platform::CurrentDevice
 * names at the moment of each call, and returns false at once when there is none. Paths and
 * command lines pass through as views of the wide strings. Only RunProgramAndWait blocks, and only
 * it hands back an exit code.
 */
#include "device/shell.h"

#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/device_process.h"

namespace fw {

bool GetShellFolder(int number, CWideString* path) {
  platform::Device* device = platform::CurrentDevice();
  std::u16string found;
  // SpecialFolder fills `found` only when it succeeds, so on any failure `*path` keeps whatever it
  // held before.
  if (device == nullptr || !device->SpecialFolder(number, &found)) return false;
  *path = CWideString(std::u16string_view(found));
  return true;
}

bool CreateShortcutFile(const CWideString& shortcut, const CWideString& target) {
  platform::Device* device = platform::CurrentDevice();
  return device != nullptr &&
         device->CreateShortcut(shortcut.View(), target.View()) == platform::FsStatus::kOk;
}

bool RunProgramAndWait(const CWideString& program, const CWideString& command_line,
                       int32_t* exit_code) {
  platform::Device* device = platform::CurrentDevice();
  if (device == nullptr) return false;
  const platform::Result<std::unique_ptr<platform::DeviceProcess>> process =
      platform::StartDeviceProgram(*device, program.View(), command_line.View());
  // `*exit_code` is written only once the program has started, so on false the caller's value is
  // left as it was.
  if (!process.ok()) return false;
  *exit_code = (*process)->Wait();
  return true;
}

bool StartProgram(const CWideString& program, const CWideString& command_line) {
  platform::Device* device = platform::CurrentDevice();
  return device != nullptr &&
         platform::StartDetachedDeviceProgram(*device, program.View(), command_line.View()).ok();
}

}  // namespace fw
