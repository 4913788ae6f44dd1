// The tarsel command: subcommands over POI files.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "poi/database/poi_database.h"
#include "poi/handle/poi_handle.h"

namespace tarsel_tool {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;
inline constexpr int kInterrupted = 130;  // as a shell reports Ctrl-C

struct Context {
  std::ostream& out;
  std::ostream& err;
  bool interactive = false;  // messages go to a terminal
};

// A subcommand's arguments after option parsing.
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::vector<std::string>> options;  // name -> its values
  bool Has(const std::string& name) const { return options.count(name) > 0; }
  // The option's first value, or `fallback`.
  std::string Value(const std::string& name, const std::string& fallback = "") const;
};

struct OptionSpec {
  const char* name;  // "--comment"
  int values;        // how many values follow it (0: a flag)
};

struct Command {
  const char* name;
  const char* summary;
  const char* usage;  // the --help text after the first line
  std::vector<OptionSpec> options;
  size_t min_positional, max_positional;
  int (*run)(const Arguments& args, Context& context);
};

// Runs `tarsel args...`; returns the exit status.
int RunTarsel(const std::vector<std::string>& args, Context& context);

// Shared by the subcommands.
int Fail(Context& context, const std::string& command, const std::string& message);
fw::CRef<poi::CPOIFile> OpenFile(const std::string& path, Context& context, const std::string& command);
// A type by number, by INT label or by second name part; false with *error
// when none or several match.
bool ResolveType(const poi::CPoiDatabase& db, const std::string& text, uint32_t* type, std::string* error);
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
