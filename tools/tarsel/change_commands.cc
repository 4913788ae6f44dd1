// create, add, remove, create-type and import: changing a file.
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "cli/progress.h"
#include "cli/text.h"
#include "commands.h"
#include "interrupt.h"
#include "platform/host_file.h"
#include "png_icon.h"
#include "poi/types/internal_name.h"
#include "poi/types/type_store.h"
#include "poi_list.h"

namespace tarsel_tool {
namespace {

// The type named by `text` in `file`, or false after telling why.
bool FindType(poi::CPOIFile& file, const std::string& text, Context& context, uint32_t* type) {
  // ResolveType runs inside a read session and leaves `error` empty when it finds the type, so an
  // empty string afterwards means success.
  std::string error;
  const platform::Status read =
      file.Read([&](poi::CPoiDatabase& db) { ResolveType(db, text, type, &error); });
  // A failed read replaces anything ResolveType wrote, since its lambda may not have run or may
  // have seen only part of the file.
  if (!read.ok()) error = read.ToString();
  if (error.empty()) return true;
  cli::Fail(context, error);
  return false;
}

// Why a change did not happen: the file's failure, else `otherwise` (the
// change found nothing to do).
int ChangeFailed(Context& context, const platform::Result<bool>& changed,
                 const std::string& otherwise) {
  // A Result that holds a value (false) means the change ran but found nothing to do, so
  // `otherwise` explains it; a Result without a value reports the file's own status.
  return changed.ok() ? cli::Fail(context, otherwise) : cli::Fail(context, changed.status());
}

// The POIs of one type by place, to tell whether an import brings one that
// is there already.
class PlacedNames {
 public:
  // Asks for the first value name only, over the whole world box; a missing or non-text value is
  // recorded as an empty string, so its place still counts as taken.
  PlacedNames(poi::CPoiDatabase& db, uint32_t type) {
    db.EnumeratePois(type, poi::kWorldBox, {poi::kPoiValueNames[0]}, [&](const poi::PoiVisit& v) {
      const fw::CRef<poi::CPoiValue>& name = v.values[0];
      names_[Key(v.x, v.y)] =
          name && name->IsText() ? fw::WideToUtf8(name->AsWide()) : std::string();
      return true;
    });
  }
  // Whether a POI named `name` stands where one added at (x, y) would be
  // compared: at (x, y), or east of it past the places taken, where adding
  // moves a POI whose place is taken.
  bool Has(const std::string& name, int32_t x, int32_t y) const {
    // Walks east along row y one unit at a time and stops at the first free key, since Add would
    // have placed a new POI there. With "A" at (10,5) and "B" at (11,5), Has("B",10,5) looks at
    // 10, then 11, and is true; Has("C",10,5) reaches the free 12 and is false. The int64_t
    // counter lets `at` reach kWorldBox.x1 without overflowing.
    for (int64_t at = x; at <= poi::kWorldBox.x1; ++at) {
      const auto found = names_.find(Key(static_cast<int32_t>(at), y));
      if (found == names_.end()) return false;
      if (found->second == name) return true;
    }
    return false;
  }
  // Records a POI added at (x, y): where adding it put it.
  void Add(const std::string& name, int32_t x, int32_t y) {
    // Moves east past taken keys as AddPoi does, so later Has calls look in the same place: with
    // 10 and 11 taken on row 5, the name goes to (12,5). At kWorldBox.x1 the search stops and a
    // taken key there is overwritten.
    int64_t at = x;
    while (at < poi::kWorldBox.x1 && names_.count(Key(static_cast<int32_t>(at), y))) ++at;
    names_[Key(static_cast<int32_t>(at), y)] = name;
  }

 private:
  // x goes in the high 32 bits and y in the low 32 bits, each passed through uint32_t so negative
  // coordinates give distinct keys: (-1, 2) becomes 0xFFFFFFFF00000002.
  static uint64_t Key(int32_t x, int32_t y) {
    return (uint64_t{static_cast<uint32_t>(x)} << 32) | static_cast<uint32_t>(y);
  }
  std::unordered_map<uint64_t, std::string> names_;
};

// The text of an import's input: a file, or the standard input for "-".
bool ReadInput(const std::string& input, Context& context, std::string* text) {
  // A named input is read whole, and a failure reports the status message of that read.
  if (input != "-") {
    platform::Result<std::string> read = platform::ReadWholeFile(input);
    if (read.ok()) {
      *text = std::move(*read);
      return true;
    }
    cli::Fail(context, read.status().message());
    return false;
  }
  // The standard input is read to its end; only bad() counts as a failure, because reaching the
  // end sets eof and fail, which is normal.
  text->assign(std::istreambuf_iterator<char>(context.in), std::istreambuf_iterator<char>());
  if (!context.in.bad()) return true;
  cli::Fail(context, "cannot read the standard input");
  return false;
}

}  // namespace

// Whether creating at `path` loses nothing: no file there, or a POI file
// without types. Else *why tells what is there.
bool NothingToLose(const std::string& path, std::string* why) {
  // A missing path can be created freely; the header check comes first, so a file that is not a
  // POI file is never opened as one.
  if (!platform::PathExists(path)) return true;
  if (!IsPoiFile(path)) {
    *why = path + " exists and is not a POI file";
    return false;
  }
  platform::Result<fw::CRef<poi::CPOIFile>> file = poi::CPOIFile::Open(path);
  if (!file.ok()) {
    *why = path + " is a POI file that cannot be opened (" + file.status().ToString() + ")";
    return false;
  }
  uint32_t types = 0;
  uint64_t pois = 0;
  const platform::Status read = (*file)->Read([&](poi::CPoiDatabase& db) {
    types = db.TypeCount();
    for (uint32_t t = 0; t < types; ++t) pois += db.CountPois(t, poi::kWorldBox);
  });
  if (!read.ok()) {
    *why = path + " is a POI file that cannot be read (" + read.ToString() + ")";
    return false;
  }
  // Only the type count decides; the POI count is there only for the message, so a file with types
  // but no POIs is still refused.
  if (types == 0) return true;
  *why = path + " holds " + cli::Count(types, "type") + " and " + cli::Count(pois, "POI");
  return false;
}

// "-" is refused before anything else; with --force the content check is skipped and Create
// replaces whatever is at the path.
int RunCreate(const Arguments& args, Context& context) {
  const std::string& path = args.positional[0];
  if (!NamedPoiFile(path, context)) return kFailed;
  std::string error;
  if (!args.Has("--force") && !NothingToLose(path, &error)) {
    return cli::Fail(context, error + "; give --force to replace it with an empty file");
  }
  const platform::Result<fw::CRef<poi::CPOIFile>> file = poi::CPOIFile::Create(path);
  return file.ok() ? kDone : cli::Fail(context, file.status());
}

int RunAdd(const Arguments& args, Context& context) {
  int32_t x, y;
  // Latitude (positional 3, within ±90) becomes y and longitude (positional 4, within ±180)
  // becomes x, matching AddPoi's (type, x, y) order.
  if (!ParseDegrees(args.positional[3], 90, &y) || !ParseDegrees(args.positional[4], 180, &x)) {
    return cli::Fail(context,
                     "latitude and longitude must be numbers of degrees (-90..90, -180..180)");
  }
  fw::CRef<poi::CPOIFile> file = OpenFile(args.positional[0], context);
  uint32_t type;
  if (!file || !FindType(*file, args.positional[1], context, &type)) return kFailed;
  const poi::PoiTexts texts{
      fw::Utf8ToWide(args.positional[2]), fw::Utf8ToWide(args.Value("--comment")),
      fw::Utf8ToWide(args.Value("--street")), fw::Utf8ToWide(args.Value("--city")),
      fw::Utf8ToWide(args.Value("--date"))};
  // The change reports false when AddPoi refuses the POI; the fallback message names the two
  // causes the help text gives.
  const platform::Result<bool> added = file->Change(
      [&](poi::CPoiDatabase& db) { return db.AddPoi(type, x, y, poi::PoiValuesOf(texts)); });
  if (!added.ok() || !*added) {
    return ChangeFailed(
        context, added,
        "the type cannot take the POI (coordinates outside the world, or a type without a layer)");
  }
  return kDone;
}

int RunRemove(const Arguments& args, Context& context) {
  fw::CRef<poi::CPOIFile> file = OpenFile(args.positional[0], context);
  uint32_t type;
  if (!file || !FindType(*file, args.positional[1], context, &type)) return kFailed;
  // The name must match exactly after UTF-8 to wide conversion; RemovePoiByName's false result
  // becomes the "no POI named" message.
  const fw::CWideString name = fw::Utf8ToWide(args.positional[2]);
  const platform::Result<bool> removed =
      file->Change([&](poi::CPoiDatabase& db) { return db.RemovePoiByName(type, name); });
  if (!removed.ok() || !*removed) {
    return ChangeFailed(context, removed, "no POI named \"" + args.positional[2] + "\"");
  }
  return kDone;
}

int RunCreateType(const Arguments& args, Context& context) {
  // The option checks and PNG reading come before the file is opened, so a usage error or a bad
  // icon leaves the file untouched.
  if (!args.Has("--name")) return cli::UsageError(context, "--name PART1 PART2 is required");
  if (args.Has("--save") && args.Has("--user"))
    return cli::UsageError(context, "--save or --user, not both");
  const std::vector<std::string>& name = args.options.at("--name");
  poi::TypeSpec spec;
  if (args.Has("--save")) {
    spec.kind = poi::kSaveTypeKind;
    spec.entity_name = poi::kSaveTypeEntity;
  }
  // PART1 and PART2 are combined into the stored internal name; ResolveType can later find the
  // type by PART2.
  spec.internal_name = poi::ComposeInternalName(fw::Utf8ToWide(name[0]), fw::Utf8ToWide(name[1]));
  spec.label = fw::Utf8ToWide(args.Value("--label", name[1]));
  // `icons` and `options` are parallel arrays, entry i of one going with entry i of the other; a
  // PNG that cannot be read ends the command with the reader's error.
  fw::CRef<poi::CPoiBitmap>* icons[3] = {&spec.icon, &spec.large_icon, &spec.folder_icon};
  const char* options[3] = {"--icon", "--large-icon", "--folder-icon"};
  for (int i = 0; i < 3; ++i) {
    if (!args.Has(options[i])) continue;
    std::string error;
    *icons[i] = ReadPngIcon(args.Value(options[i]), &error);
    if (!*icons[i]) return cli::Fail(context, error);
  }
  // The large and folder icons fall back to the 16x16 one, so without --icon all three stay empty.
  if (!spec.large_icon) spec.large_icon = spec.icon;
  if (!spec.folder_icon) spec.folder_icon = spec.icon;
  fw::CRef<poi::CPOIFile> file = OpenFile(args.positional[0], context);
  if (!file) return kFailed;
  uint32_t type = 0;
  // The new type's number is captured inside the session; the lambda always returns true, so only
  // a failure of the file itself reaches ChangeFailed.
  const platform::Result<bool> made = file->Change([&](poi::CPoiDatabase& db) {
    type = poi::CreateType(db, spec, poi::LocalDate());
    return true;
  });
  if (!made.ok()) return ChangeFailed(context, made, "the type could not be made");
  context.out << "type " << type << "\n";
  return kDone;
}

int RunImport(const Arguments& args, Context& context) {
  const std::string& input = args.positional[2];
  // "-" falls back to CSV; a named input without an extension gets an empty format and fails the
  // check below.
  const std::string format = FormatOf(args, input, input == "-" ? "csv" : "");
  // A wrong --format is a usage error, while an extension that cannot be read as a format is an
  // ordinary failure that suggests --format.
  if (format != "csv" && format != "gpx") {
    if (args.Has("--format"))
      return cli::UsageError(context, "--format takes csv or gpx, not \"" + format + "\"");
    return cli::Fail(context,
                     "cannot tell the format of " + input + "; give --format csv or --format gpx");
  }
  const std::string input_name = input == "-" ? "standard input" : input;
  // A CSV file is read twice, a piece at a time: once to check it all before
  // the POI file changes, once to add its POIs, so that a long list is never
  // held whole. A GPX document, and what comes through a pipe, is read whole.
  std::error_code ignored;
  // The error_code keeps is_regular_file from throwing; a path that cannot be checked counts as
  // not regular and is read whole, so ReadInput reports the problem.
  const bool streamed =
      format == "csv" && input != "-" && std::filesystem::is_regular_file(input, ignored);
  std::vector<ListedPoi> pois;
  std::string error;
  if (!streamed) {
    std::string text;
    if (!ReadInput(input, context, &text)) return kFailed;
    if (!(format == "csv" ? ParseCsv(text, &pois, &error) : ParseGpx(text, &pois, &error))) {
      return cli::Fail(context, "cannot import " + input_name + ": " + error);
    }
  }
  // Gives both sources one interface: `take` returning false ends the in-memory loop early, and
  // only ReadCsvFile can return false for a failed read.
  auto read = [&](const TakePoi& take, std::string* why) {
    if (streamed) return ReadCsvFile(input, take, why);
    for (ListedPoi& p : pois) {
      if (!take(p)) break;
    }
    return true;
  };
  size_t total = pois.size();
  if (streamed) {
    total = 0;
    // This counting pass reads the whole CSV file before anything is opened, so its failure leaves
    // the POI file untouched.
    if (!read([&](ListedPoi&) { return ++total, true; }, &error)) {
      return cli::Fail(context, "cannot import " + input_name + ": " + error);
    }
  }
  // The POI file is opened and TYPE resolved only after the input has been parsed or counted.
  fw::CRef<poi::CPOIFile> file = OpenFile(args.positional[0], context);
  uint32_t type;
  if (!file || !FindType(*file, args.positional[1], context, &type)) return kFailed;
  const bool skip_existing = args.Has("--skip-existing");
  size_t handled = 0, added = 0, skipped = 0;
  bool refused = false, stopped = false, changed = false;
  std::string refused_name;
  InterruptCatcher interrupt;
  // One session for all; a POI refused, or a stop, ends the loop, and what
  // was added before stays. A failing file undoes the whole session.
  const platform::Result<bool> written = file->Change([&](poi::CPoiDatabase& db) {
    // The progress total comes from the first pass, or from the parsed list.
    cli::Progress progress(context, "importing", total);
    std::optional<PlacedNames> there;
    // Built inside the session, so it sees the POIs that stand when the import starts; a
    // PlacedNames that is not built leaves `there` empty, and nothing is skipped.
    if (skip_existing) there.emplace(db, type);
    std::string again;
    const bool whole = read(
        [&](ListedPoi& p) {
          // The interrupt is checked before each POI, so a stop falls between POIs and the session
          // still keeps the ones already added.
          if (interrupt.caught()) {
            stopped = true;
            return false;
          }
          // The second reading brings more POIs than the first counted, so the import stops here
          // and reports the list as changed.
          if (handled == total) {
            changed = true;
            return false;
          }
          // A skipped POI still counts as handled, so `handled` keeps matching the position in the
          // list.
          if (there && there->Has(p.name, p.longitude, p.latitude)) {
            ++skipped;
          } else {
            const poi::PoiTexts texts{fw::Utf8ToWide(p.name), fw::Utf8ToWide(p.comment),
                                      fw::Utf8ToWide(p.street), fw::Utf8ToWide(p.city),
                                      fw::Utf8ToWide(p.date)};
            // Longitude is x and latitude is y here, as in RunAdd.
            if (!db.AddPoi(type, p.longitude, p.latitude, poi::PoiValuesOf(texts))) {
              refused = true;
              refused_name = p.name;
              return false;
            }
            // Recording each added POI means a repeat within the same list is skipped too, not
            // only POIs that were already in the file.
            if (there) there->Add(p.name, p.longitude, p.latitude);
            ++added;
          }
          ++handled;
          progress.Advance(1);
          return true;
        },
        &again);
    // The list changed between the readings: what was added stays.
    changed = changed || !whole || (!refused && !stopped && handled != total);
    // Always true, so refusals, stops and changed inputs still keep what was added.
    return true;
  });
  // Only a failing file session gets here; it undoes every POI of the import.
  if (!written.ok()) {
    return cli::Fail(context,
                     written.status().ToString() + "; nothing was imported, the file is as it was");
  }
  const std::string skipped_note =
      skipped == 0 ? "" : ", " + cli::Count(skipped, "POI") + " already there skipped";
  if (stopped) {
    context.err << "tarsel: import interrupted after " << handled << " of "
                << cli::Count(total, "POI") << ": " << added << " added" << skipped_note
                << "; the file is whole\n";
    return kInterrupted;
  }
  if (refused) {
    // `handled` counts the POIs before the refused one, skipped ones included, so handled + 1 is
    // its 1-based position in the list.
    return cli::Fail(
        context,
        "POI " + std::to_string(handled + 1) + " (\"" + cli::Printable(refused_name) +
            "\") was refused: its place lies outside the world or the type has no layer; " +
            cli::Count(added, "POI") + " before it added" + skipped_note);
  }
  if (changed) {
    return cli::Fail(context, input_name + " changed while it was imported; " +
                                  cli::Count(added, "POI") + " added" + skipped_note);
  }
  // The summary line appears only on a clean import without --quiet; every other outcome was
  // reported above.
  if (!context.quiet)
    context.summary() << "imported " << cli::Count(added, "POI") << skipped_note << "\n";
  return kDone;
}

}  // namespace tarsel_tool
