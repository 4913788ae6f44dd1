/*
 * Sets up a host tool and converts its text. StartTool records the name used in messages and
 * installs the error handler and the host file system, so it must run before any framework call
 * that can raise. The path helpers turn UTF-8 host text into code page 1252 and back, and they
 * detect loss with a round trip.
 */
#include "formats/tool_support.h"

#include <cstdio>
#include <cstdlib>

#include "core/error.h"
#include "platform/file_system.h"
#include "storage/data_error.h"

namespace formats {
namespace {

// This name is used until StartTool sets the tool's own.
const char* g_name = "tool";

void ReportRaisedError(uint32_t code) {
  // On a line of its own: a progress line may be showing.
  if (code == fw::kErrorData) {
    std::fprintf(stderr, "\n%s: corrupt data: %s\n", g_name, fw::LastDataError());
  } else {
    const char* what = code == fw::kErrorNotEnoughMemory ? "out of memory"
                       : code == fw::kErrorFile          ? "a file operation failed"
                                                         : "stopped";
    std::fprintf(stderr, "\n%s: %s (error 0x%08X)\n", g_name, what, code);
  }
  // Streams are flushed by hand because _Exit runs no atexit handlers or destructors.
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace

void StartTool(const char* name) {
  g_name = name;
  fw::InstallErrorHandler(&ReportRaisedError);
  platform::InstallFileSystem(&platform::HostFileSystem());
}

bool HostToNarrow(const std::string& utf8, fw::CNarrowString* out) {
  fw::CWideString wide = fw::Utf8ToWide(utf8);
  *out = fw::WideToNarrow(wide);
  // A character that code page 1252 lacks comes back different, so the comparison fails exactly
  // when the conversion lost something.
  return fw::NarrowToWide(*out) == wide;
}

platform::Result<fw::CNarrowString> FrameworkPath(const std::string& path,
                                                  const std::string& label) {
  fw::CNarrowString narrow;
  if (!HostToNarrow(path, &narrow)) {
    return platform::Status(platform::StatusCode::kUnsupported,
                            label + ": the path has characters outside code page 1252");
  }
  return narrow;
}

std::string NarrowToHost(const fw::CNarrowString& narrow) {
  return fw::WideToUtf8(fw::NarrowToWide(narrow));
}

}  // namespace formats
