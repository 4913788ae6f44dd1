#include "formats/tool_support.h"

#include <cstdio>
#include <cstdlib>

#include "core/error.h"
#include "platform/file_system.h"
#include "storage/data_error.h"

namespace formats {
namespace {

const char* g_name = "tool";

void ReportRaisedError(uint32_t code) {
  if (code == fw::kErrorData) {
    std::fprintf(stderr, "\n%s: corrupt data: %s\n", g_name, fw::LastDataError());
  } else {
    std::fprintf(stderr, "\n%s: error 0x%08X\n", g_name, code);
  }
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace

void StartTool(const char* name) {
  g_name = name;
  fw::InstallErrorHandler(&ReportRaisedError);
  platform::InstallFileSystem(&platform::HostFileSystem());
}

int ToolFail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", g_name, message.c_str());
  return 1;
}

int RunTool(const char* name, const char* usage, int argc, char** argv, std::initializer_list<ToolCommand> commands) {
  StartTool(name);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return ToolFail(std::string("no command\n") + usage);
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(usage, stdout);
    return 0;
  }
  for (const ToolCommand& c : commands) {
    for (const char* n : c.names) {
      if (command == n) return c.run(command, args);
    }
  }
  return ToolFail("unknown command " + command + "\n" + usage);
}

bool HostToNarrow(const std::string& utf8, fw::CNarrowString* out) {
  fw::CWideString wide = fw::Utf8ToWide(utf8);
  *out = fw::WideToNarrow(wide);
  return fw::NarrowToWide(*out) == wide;
}

std::string NarrowToHost(const fw::CNarrowString& narrow) { return fw::WideToUtf8(fw::NarrowToWide(narrow)); }

}  // namespace formats
