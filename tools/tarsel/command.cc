#include <algorithm>
#include <cstring>

#include "commands.h"
#include "poi/container/container_file.h"
#include "poi/types/internal_name.h"
#include "poi/types/type_store.h"

namespace tarsel_tool {
namespace {

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"info", "country, date, vintage, copyright and the types of a file", "tarsel info FILE\n", {}, 1, 1, RunInfo},
      {"types", "the types of a file: kind, names, label, icons, POI count", "tarsel types FILE\n", {}, 1, 1,
       RunTypes},
      {"list", "the POIs of a type: latitude, longitude, name, comment", "tarsel list FILE TYPE\n", {}, 2, 2,
       RunList},
      {"create", "a new empty POI file",
       "tarsel create FILE [--force]\n\n"
       "An existing file is replaced only when it is a POI file without types; --force\n"
       "replaces any file that no one holds open.\n",
       {{"--force", 0}},
       1,
       1,
       RunCreate},
      {"add", "add one POI to a type",
       "tarsel add FILE TYPE NAME LATITUDE LONGITUDE [--comment TEXT] [--street TEXT] [--city TEXT] "
       "[--date TEXT]\n\nA POI at the coordinates of another moves east by 1e-7 degree until its place is free.\n",
       {{"--comment", 1}, {"--street", 1}, {"--city", 1}, {"--date", 1}},
       5,
       5,
       RunAdd},
      {"remove", "remove the first POI of a type with that exact name", "tarsel remove FILE TYPE NAME\n", {}, 3, 3,
       RunRemove},
      {"create-type", "a new save or user type with icons from PNG files",
       "tarsel create-type FILE --name PART1 PART2 [--label TEXT] [--save | --user]\n"
       "                   [--icon PNG] [--large-icon PNG] [--folder-icon PNG]\n\n"
       "The label defaults to PART2; the 23x23 icon and the folder icon default to the\n"
       "16x16 one. Icons of other sizes are resampled; without --icon the type has none.\n",
       {{"--name", 2}, {"--label", 1}, {"--save", 0}, {"--user", 0}, {"--icon", 1}, {"--large-icon", 1},
        {"--folder-icon", 1}},
       1,
       1,
       RunCreateType},
      {"import", "add the POIs of a CSV or GPX file to a type",
       "tarsel import FILE TYPE INPUT [--format csv|gpx]\n\n"
       "CSV: a POI per line. A header line names the columns, in any order and case:\n"
       "name, lat or latitude, lon, lng or longitude (degrees), comment or desc, street,\n"
       "city, date; other columns are ignored. Without a header the columns are name,\n"
       "latitude, longitude, comment, street, city, date, in that order. GPX: the\n"
       "waypoints, with name, desc or cmt, time, and the street, city and date that\n"
       "tarsel export writes. The format follows the extension unless given.\n\n"
       "All POIs are added in one writing session. When one is refused, or Ctrl-C stops\n"
       "the import, the POIs before it stay; when the disk fails, nothing is added.\n",
       {{"--format", 1}},
       3,
       3,
       RunImport},
      {"export", "write the POIs of a type as CSV, GPX or GeoJSON",
       "tarsel export FILE TYPE OUTPUT [--format csv|gpx|geojson] [--force]\n\n"
       "OUTPUT - writes to the standard output. The format follows the extension unless\n"
       "given (CSV for -). A POI file (FILE itself, say) is not overwritten without --force.\n",
       {{"--format", 1}, {"--force", 0}},
       3,
       3,
       RunExport},
      {"pack", "write a POI file in the packed, read-only layout",
       "tarsel pack SOURCE DEST [--block-size N] [--codec zlib|bitlz|mixed]\n\n"
       "The packed file holds the same streams, compressed in blocks of N bytes (a power of\n"
       "two, 16 to 65536; 4096 by default). DEST must have the same kind of name as SOURCE\n"
       "(.ppi or not), which decides how the file is read.\n",
       {{"--block-size", 1}, {"--codec", 1}},
       2,
       2,
       RunPack},
  };
  return commands;
}

void PrintHelp(Context& context) {
  context.out << "tarsel: work on POI files\n\nUsage: tarsel COMMAND ARGUMENTS... (tarsel COMMAND --help for more)\n\n";
  for (const Command& c : Commands()) context.out << "  " << c.name << std::string(13 - std::strlen(c.name), ' ') << c.summary << "\n";
  context.out << "\nTYPE is a type number, its label or the second part of its name.\n";
}

bool ParseArguments(const std::vector<std::string>& args, const Command& command, Arguments* out,
                    std::string* error) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      const auto spec = std::find_if(command.options.begin(), command.options.end(),
                                     [&](const OptionSpec& o) { return a == o.name; });
      if (spec == command.options.end()) {
        *error = "unknown option " + a;
        return false;
      }
      if (i + static_cast<size_t>(spec->values) >= args.size() && spec->values > 0) {
        *error = a + " needs " + std::to_string(spec->values) + (spec->values == 1 ? " value" : " values");
        return false;
      }
      std::vector<std::string>& values = out->options[a];
      values.assign(args.begin() + static_cast<ptrdiff_t>(i) + 1,
                    args.begin() + static_cast<ptrdiff_t>(i) + 1 + spec->values);
      i += static_cast<size_t>(spec->values);
    } else {
      out->positional.push_back(a);
    }
  }
  if (out->positional.size() < command.min_positional || out->positional.size() > command.max_positional) {
    *error = "expected " + std::to_string(command.min_positional) +
             (command.min_positional == command.max_positional ? "" : " to " + std::to_string(command.max_positional)) +
             " arguments, got " + std::to_string(out->positional.size());
    return false;
  }
  return true;
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

}  // namespace

std::string Arguments::Value(const std::string& name, const std::string& fallback) const {
  const auto it = options.find(name);
  return it == options.end() || it->second.empty() ? fallback : it->second[0];
}

int Fail(Context& context, const std::string& command, const std::string& message) {
  context.err << "tarsel " << command << ": " << message << "\n";
  return kFailed;
}

fw::CRef<poi::CPOIFile> OpenFile(const std::string& path, Context& context, const std::string& command) {
  platform::Result<fw::CRef<poi::CPOIFile>> file = poi::CPOIFile::Open(path);
  if (!file.ok()) {
    Fail(context, command, file.status().ToString());
    return nullptr;
  }
  return *file;
}

bool ResolveType(const poi::CPoiDatabase& db, const std::string& text, uint32_t* type, std::string* error) {
  const uint32_t count = db.TypeCount();
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    const unsigned long number = std::stoul(text.substr(0, 9));
    if (text.size() <= 9 && number < count) {
      *type = static_cast<uint32_t>(number);
      return true;
    }
    *error = "no type " + text + " (the file has " + std::to_string(count) + ")";
    return false;
  }
  std::vector<uint32_t> matches;
  for (uint32_t t = 0; t < count; ++t) {
    fw::CWideString part1, part2;
    const bool split = poi::SplitInternalName(db.TypeInternalName(t), &part1, &part2);
    if (fw::WideToUtf8(poi::StoredLabel(db, t, "INT")) == text || (split && fw::WideToUtf8(part2) == text)) {
      matches.push_back(t);
    }
  }
  if (matches.size() == 1) {
    *type = matches[0];
    return true;
  }
  *error = matches.empty() ? "no type named \"" + text + "\" (see tarsel types)"
                           : "\"" + text + "\" names several types; give the number (see tarsel types)";
  return false;
}

int RunTarsel(const std::vector<std::string>& args, Context& context) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(context);
    return args.empty() ? kUsage : kDone;
  }
  const auto command = std::find_if(Commands().begin(), Commands().end(),
                                    [&](const Command& c) { return args[0] == c.name; });
  if (command == Commands().end()) {
    context.err << "tarsel: unknown command \"" << args[0] << "\" (tarsel --help lists them)\n";
    return kUsage;
  }
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      context.out << "tarsel " << command->name << ": " << command->summary << "\n\nUsage: " << command->usage;
      return kDone;
    }
  }
  Arguments parsed;
  std::string error;
  if (!ParseArguments(args, *command, &parsed, &error)) {
    const std::string usage = command->usage;
    context.err << "tarsel " << command->name << ": " << error << "\nUsage: " << usage.substr(0, usage.find('\n'))
                << " (tarsel " << command->name << " --help)\n";
    return kUsage;
  }
  return command->run(parsed, context);
}

bool IsPoiFile(const std::string& path) {
  poi::ContainerHeader header;
  const poi::ContainerCheck check = poi::CheckContainer(path, &header);
  return (check == poi::ContainerCheck::kOk || check == poi::ContainerCheck::kWriterFlag ||
          check == poi::ContainerCheck::kBadVersion) &&
         header.Version() >= 0;
}

std::string FormatOf(const Arguments& args, const std::string& path, const std::string& fallback) {
  if (args.Has("--format")) return LowerCase(args.Value("--format"));
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return fallback;
  return LowerCase(path.substr(dot + 1));
}

}  // namespace tarsel_tool
