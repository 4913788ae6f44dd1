// A device program for the tests: writes what it sees to "\probe.out" and
// ends with the exit code given as its first word.
//
//   probe CODE [DEVICE-FILE]
#include <cstdlib>
#include <string>

#include "platform/device_program.h"
#include "platform/unicode.h"

int main(int argc, char** argv) {
  platform::DeviceProgram program;
  // 255 when the device cannot be set up, since there is then nowhere to write the report.
  if (!program.Start(argc, argv).ok()) return 255;
  platform::Device& device = program.device();
  std::string out = "program=" + platform::Utf16ToUtf8(device.ProgramPath()) + "\n";
  out += "line=" + platform::Utf16ToUtf8(program.CommandLine()) + "\n";
  // One line per host argv word, so tests can see how the command line was split.
  for (int i = 1; i < argc; ++i) out += "arg=" + std::string(argv[i]) + "\n";
  if (argc > 2) {
    auto file = platform::CurrentFileSystem().Open(platform::Utf8ToUtf16(argv[2]), {});
    char buffer[256];
    // A failed open or read shows as "?". At most 256 bytes are read.
    const int64_t n = file.ok() ? (*file)->ReadAt(buffer, sizeof buffer, 0) : -1;
    out +=
        "file=" + (n >= 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string("?")) + "\n";
  }
  std::u16string text;
  if (auto value = device.registry().GetValue(platform::RegistryRoot::kLocalMachine,
                                              u"Software\\Probe", u"Value");
      value.ok() && value->AsString(&text)) {
    out += "registry=" + platform::Utf16ToUtf8(text) + "\n";
  }
  // kCreateAlways replaces any report left by an earlier run.
  auto file = device.Open(u"\\probe.out", {true, platform::Disposition::kCreateAlways, true});
  if (file.ok()) (*file)->WriteAt(out.data(), out.size(), 0);
  // Base 0 accepts decimal, 0x hex and leading-0 octal. The value is cut to 32 bits and handed to
  // Finish, so codes above 255 can survive.
  return program.Finish(argc > 1 ? static_cast<int32_t>(std::strtoll(argv[1], nullptr, 0)) : 0);
}
