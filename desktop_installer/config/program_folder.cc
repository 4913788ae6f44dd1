/*
 * Finds the program folder as a narrow path ending in a backslash. A non-empty PELQUIN_HOME wins;
 * otherwise the running program's path is cut at its last slash or backslash. NarrowFolder
 * converts the UTF-8 text to wide and then to narrow, and accepts it only if narrowing is
 * lossless.
 */
#include "pelquin/program_folder.h"

#include <cstdlib>
#include <string>

#include "platform/file_system.h"

namespace pelquin {

namespace {

platform::Result<fw::CNarrowString> NarrowFolder(std::string_view folder) {
  const fw::CWideString wide = fw::Utf8ToWide(folder);
  fw::CNarrowString narrow = fw::WideToNarrow(wide);
  // If converting the narrow form back does not give the same wide text, some letter had no code
  // page 1252 form.
  if (!(fw::NarrowToWide(narrow) == wide)) {
    return platform::Status(platform::StatusCode::kUnsupported,
                            "the program folder has letters that code page 1252 cannot hold",
                            std::string(folder));
  }
  // A trailing backslash is added only when one is missing, so "/srv/home\" is not doubled. An
  // empty folder becomes a lone backslash.
  if (narrow.IsEmpty() || narrow[narrow.Length() - 1] != '\\') narrow += '\\';
  return narrow;
}

}  // namespace

platform::Result<fw::CNarrowString> ProgramFolderOf(std::string_view program_path,
                                                    const char* home) {
  if (home != nullptr && *home != '\0') return NarrowFolder(home);
  const size_t cut = program_path.find_last_of("/\\");
  // A bare name such as "pelquin" has no separator, so it names no folder.
  if (cut == std::string_view::npos) {
    return platform::Status(platform::StatusCode::kNotFound, "the program's path names no folder",
                            std::string(program_path));
  }
  // The root folder keeps its separator.
  return NarrowFolder(program_path.substr(0, cut == 0 ? 1 : cut));
}

platform::Result<fw::CNarrowString> ProgramFolder() {
  const std::u16string path = platform::CurrentFileSystem().ProgramPath();
  return ProgramFolderOf(fw::WideToUtf8(std::u16string_view(path)), std::getenv("PELQUIN_HOME"));
}

}  // namespace pelquin
