/*
 * Describes the tarsel command line as a table and hands it to cli::Run, which calls each
 * command's Run function. Each entry holds the command's name, summary, usage, help text, option
 * specs, the bounds on its positional arguments and its handler. The rest is shared by the
 * handlers: refusing "-" as a POI file, opening a POI file with a readable error, turning TYPE
 * text into a type number, telling whether a path holds a POI container, and choosing a list
 * format from --format or the file's extension.
 */
#include <sys/stat.h>

#include <cerrno>

#include "cli/text.h"
#include "commands.h"
#include "poi/container/container_file.h"
#include "poi/types/internal_name.h"
#include "poi/types/type_store.h"

namespace tarsel_tool {
namespace {

// In each entry the two numbers after the options match the count of positionals in the usage
// line; option specs give a value count, a short name, numeric bounds (--block-size 16 to 65536)
// or a list of choices (--codec).
const cli::Program kTarsel = {
    "tarsel",
    "work on POI files",
    {
        {"info",
         "country, date, vintage, copyright and the types of a file",
         "FILE",
         "",
         {},
         1,
         1,
         0,
         RunInfo},
        {"types",
         "the types of a file: kind, names, label, icons, POI count",
         "FILE",
         "",
         {},
         1,
         1,
         0,
         RunTypes},
        {"list",
         "the POIs of a type: latitude, longitude, name, comment",
         "FILE TYPE",
         "Coordinates are degrees with the seven decimals the file keeps.\n",
         {},
         2,
         2,
         0,
         RunList},
        {"create",
         "a new empty POI file",
         "FILE [--force]",
         "An existing file is replaced only when it is a POI file without types; --force\n"
         "replaces any file that no one holds open.\n",
         {{.name = "--force", .short_name = "-f"}},
         1,
         1,
         0,
         RunCreate},
        {"add",
         "add one POI to a type",
         "FILE TYPE NAME LATITUDE LONGITUDE [--comment TEXT] [--street TEXT] [--city TEXT] [--date "
         "TEXT]",
         "A POI at the coordinates of another moves east by 1e-7 degree until its place is free.\n",
         {{.name = "--comment", .values = 1},
          {.name = "--street", .values = 1},
          {.name = "--city", .values = 1},
          {.name = "--date", .values = 1}},
         5,
         5,
         0,
         RunAdd},
        {"remove",
         "remove the first POI of a type with that exact name",
         "FILE TYPE NAME",
         "",
         {},
         3,
         3,
         0,
         RunRemove},
        {"create-type",
         "a new save or user type with icons from PNG files",
         "FILE --name PART1 PART2 [--label TEXT] [--save | --user] [--icon PNG] [--large-icon PNG] "
         "[--folder-icon PNG]",
         "The label defaults to PART2; the 23x23 icon and the folder icon default to the\n"
         "16x16 one. Icons of other sizes are resampled; without --icon the type has none.\n"
         "A user type (the default) is what imports usually go to. Prints the new type's number.\n",
         {{.name = "--name", .values = 2},
          {.name = "--label", .values = 1},
          {.name = "--save"},
          {.name = "--user"},
          {.name = "--icon", .values = 1},
          {.name = "--large-icon", .values = 1},
          {.name = "--folder-icon", .values = 1}},
         1,
         1,
         0,
         RunCreateType},
        {"import",
         "add the POIs of a CSV or GPX file to a type",
         "FILE TYPE INPUT|- [--format csv|gpx] [--skip-existing]",
         "CSV: a POI per line. A header line names the columns, in any order and case:\n"
         "name, lat or latitude, lon, lng or longitude (degrees), comment or desc, street,\n"
         "city, date; other columns are ignored. Without a header the columns are name,\n"
         "latitude, longitude, comment, street, city, date, in that order. GPX: the\n"
         "waypoints, with name, desc or cmt, time, and the street, city and date that\n"
         "tarsel export writes. The format follows the extension unless given (CSV for -,\n"
         "the standard input).\n\n"
         "--skip-existing leaves out a POI when one of the same name already stands at its\n"
         "place (so importing the same list twice adds nothing the second time).\n\n"
         "All POIs are added in one writing session. When one is refused, or Ctrl-C stops\n"
         "the import, the POIs before it stay; when the disk fails, nothing is added.\n",
         {{.name = "--format", .values = 1}, {.name = "--skip-existing"}},
         3,
         3,
         0,
         RunImport},
        {"export",
         "write the POIs of a type as CSV, GPX or GeoJSON",
         "FILE TYPE OUTPUT|- [--format csv|gpx|geojson] [--force]",
         "OUTPUT - writes to the standard output. The format follows the extension unless\n"
         "given (CSV for -). An existing OUTPUT is replaced only with --force, and never\n"
         "by FILE's own export.\n",
         {{.name = "--format", .values = 1}, {.name = "--force", .short_name = "-f"}},
         3,
         3,
         0,
         RunExport},
        {"pack",
         "write a POI file in the packed, read-only layout",
         "SOURCE DEST [--block-size N] [--codec zlib|bitlz|mixed] [--force]",
         "The packed file holds the same streams, compressed in blocks of N bytes (a power of\n"
         "two, 16 to 65536; 4096 by default). DEST must have the same kind of name as SOURCE\n"
         "(.ppi or not), which decides how the file is read. An existing DEST is replaced\n"
         "only with --force.\n",
         {{.name = "--block-size", .values = 1, .low = 16, .high = 65536},
          {.name = "--codec", .values = 1, .choices = "zlib|bitlz|mixed"},
          {.name = "--force", .short_name = "-f"}},
         2,
         2,
         0,
         RunPack},
    },
    "TYPE is a type number, its label or the second part of its name. POI files are\n"
    "named files: a writing session keeps its journal beside the file.\n",
};

// Lowercases ASCII only: 'A'..'Z' move by 32 to 'a'..'z', and every other byte, UTF-8 included,
// stays as it is.
std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

}  // namespace

const cli::Program& Program() { return kTarsel; }

// Parsing, usage errors and dispatch to the handlers all happen in cli::Run, driven by kTarsel.
int RunTarsel(const std::vector<std::string>& args, Context& context) {
  return cli::Run(kTarsel, args, context);
}

// A POI file needs a real path because its writing session keeps a journal beside it, so "-" is
// refused with a message naming where "-" is accepted.
bool NamedPoiFile(const std::string& path, Context& context) {
  if (path != "-") return true;
  cli::Fail(context,
            "a POI file is named (its journal lies beside it); - stands only for CSV, GPX and "
            "GeoJSON lists");
  return false;
}

// The stat call comes first so that a missing or unreachable path gives the system's error text;
// after any failure it reports the problem and returns null, and callers just return kFailed.
fw::CRef<poi::CPOIFile> OpenFile(const std::string& path, Context& context) {
  if (!NamedPoiFile(path, context)) return nullptr;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    cli::Fail(context, "cannot open " + path + ": " + cli::SystemError(errno));
    return nullptr;
  }
  platform::Result<fw::CRef<poi::CPOIFile>> file = poi::CPOIFile::Open(path);
  if (!file.ok()) {
    cli::Fail(context, file.status());
    return nullptr;
  }
  return *file;
}

// All-digit text is only ever taken as a number, so a type labelled "42" can be reached only by
// its number; other text matches a type's stored "INT" label or the second part of its internal
// name.
bool ResolveType(const poi::CPoiDatabase& db, const std::string& text, uint32_t* type,
                 std::string* error) {
  const uint32_t count = db.TypeCount();
  if (count == 0) {
    *error =
        "the file has no type yet, and every POI belongs to one; make one with tarsel create-type "
        "FILE "
        "--name PART1 PART2";
    return false;
  }
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    // Only the first nine digits are converted, so the value fits any unsigned long; longer text
    // is refused by the size check, so "0000000003" (ten characters) is refused even though it
    // means 3.
    const unsigned long number = std::stoul(text.substr(0, 9));
    if (text.size() <= 9 && number < count) {
      *type = static_cast<uint32_t>(number);
      return true;
    }
    *error = "no type " + text + " (the file has " + cli::Count(count, "type") +
             ", numbered from 0; see tarsel types)";
    return false;
  }
  std::vector<uint32_t> matches;
  for (uint32_t t = 0; t < count; ++t) {
    fw::CWideString part1, part2;
    // A type whose label and second part both match is still added only once, because each type is
    // tested in one condition.
    const bool split = poi::SplitInternalName(db.TypeInternalName(t), &part1, &part2);
    if (fw::WideToUtf8(poi::StoredLabel(db, t, "INT")) == text ||
        (split && fw::WideToUtf8(part2) == text)) {
      matches.push_back(t);
    }
  }
  // Several matches are refused rather than guessed at; the message asks for the number.
  if (matches.size() == 1) {
    *type = matches[0];
    return true;
  }
  *error = matches.empty()
               ? "no type named \"" + text + "\" (see tarsel types)"
               : "\"" + text + "\" names several types; give the number (see tarsel types)";
  return false;
}

// A header with the writer flag set or a version this code does not read still counts as a POI
// file, provided Version() is not negative, so that create refuses to replace such a file even
// though it cannot be opened.
bool IsPoiFile(const std::string& path) {
  poi::ContainerHeader header;
  const poi::ContainerCheck check = poi::CheckContainer(path, &header);
  return (check == poi::ContainerCheck::kOk || check == poi::ContainerCheck::kWriterFlag ||
          check == poi::ContainerCheck::kBadVersion) &&
         header.Version() >= 0;
}

// --format wins and is lowercased. Otherwise the extension is the text after the last dot, unless
// a '/' follows that dot: "List.GPX" gives "gpx", "dir.v2/list" gives the fallback, and "list."
// gives an empty format.
std::string FormatOf(const Arguments& args, const std::string& path, const std::string& fallback) {
  if (args.Has("--format")) return LowerCase(args.Value("--format"));
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return fallback;
  return LowerCase(path.substr(dot + 1));
}

}  // namespace tarsel_tool
