// The tarsel command: subcommands over POI files, on the host programs'
// shared command line (cli/program.h).
#pragma once

#include <string>
#include <vector>

#include "cli/program.h"
#include "poi/database/poi_database.h"
#include "poi/handle/poi_handle.h"

namespace tarsel_tool {

using cli::Arguments;
using cli::Context;
using cli::kDone;
using cli::kFailed;
using cli::kUsage;
inline constexpr int kInterrupted = 130;  // as a shell reports Ctrl-C

// The program: its commands, options and help.
const cli::Program& Program();
// Runs `tarsel args...`; returns the exit status.
int RunTarsel(const std::vector<std::string>& args, Context& context);

// Shared by the subcommands.
// False after telling why when `path` is "-": POI files are not streams.
bool NamedPoiFile(const std::string& path, Context& context);
// The file at `path`, or null after telling why.
fw::CRef<poi::CPOIFile> OpenFile(const std::string& path, Context& context);
// A type by number, by INT label or by second name part; false with *error
// when none or several match (or the file has no type at all, with how to
// make one).
bool ResolveType(const poi::CPoiDatabase& db, const std::string& text, uint32_t* type,
                 std::string* error);
// True when `path` holds a POI file of any version or layout, even one that
// cannot be opened now.
bool IsPoiFile(const std::string& path);
// The --format value, else the extension of `path` (lower case), else `fallback`.
std::string FormatOf(const Arguments& args, const std::string& path, const std::string& fallback);

int RunInfo(const Arguments& args, Context& context);
int RunTypes(const Arguments& args, Context& context);
int RunList(const Arguments& args, Context& context);
int RunExport(const Arguments& args, Context& context);
int RunCreate(const Arguments& args, Context& context);
int RunAdd(const Arguments& args, Context& context);
int RunRemove(const Arguments& args, Context& context);
int RunCreateType(const Arguments& args, Context& context);
int RunImport(const Arguments& args, Context& context);
int RunPack(const Arguments& args, Context& context);

}  // namespace tarsel_tool
