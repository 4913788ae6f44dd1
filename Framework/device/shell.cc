#include "device/shell.h"

#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/device_process.h"

namespace fw {

bool GetShellFolder(int number, CWideString* path) {
  platform::Device* device = platform::CurrentDevice();
  std::u16string found;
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
  std::unique_ptr<platform::DeviceProcess> process;
  std::string why;
  if (platform::StartDeviceProgram(*device, program.View(), command_line.View(), &process, &why) !=
      platform::FsStatus::kOk) {
    return false;
  }
  *exit_code = process->Wait();
  return true;
}

bool StartProgram(const CWideString& program, const CWideString& command_line) {
  platform::Device* device = platform::CurrentDevice();
  std::string why;
  int pid = 0;
  return device != nullptr &&
         platform::StartDetachedDeviceProgram(*device, program.View(), command_line.View(), &pid,
                                              &why) == platform::FsStatus::kOk;
}

}  // namespace fw
