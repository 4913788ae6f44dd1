// create, add, remove, create-type and import: changing a file.
#include <cstdio>

#include "commands.h"
#include "interrupt.h"
#include "poi/types/internal_name.h"
#include "platform/host_file.h"
#include "png_icon.h"
#include "poi_list.h"
#include "poi/types/type_store.h"

namespace tarsel_tool {
namespace {

// The type named by `text` in `file`, or false after telling why.
bool FindType(poi::CPOIFile& file, const std::string& text, Context& context, const char* command, uint32_t* type) {
  std::string error;
  const platform::Status read = file.Read([&](poi::CPoiDatabase& db) { ResolveType(db, text, type, &error); });
  if (!read.ok()) error = read.ToString();
  if (error.empty()) return true;
  Fail(context, command, error);
  return false;
}

// Why a change did not happen: the file's failure, else `otherwise` (the
// change found nothing to do).
int ChangeFailed(Context& context, const char* command, const platform::Result<bool>& changed,
                 const std::string& otherwise) {
  return Fail(context, command, changed.ok() ? otherwise : changed.status().ToString());
}

// Tells how far a long import is: a line each tenth, or in place on a terminal.
class ImportProgress {
 public:
  ImportProgress(Context& context, size_t count) : context_(context), count_(count) {}
  void Step(size_t index) {
    handled_ = index + 1;
    if (count_ < kLongImport) return;
    const size_t percent = handled_ * 100 / count_;
    if (context_.interactive ? percent == shown_ : percent / 10 == shown_ / 10) return;
    shown_ = percent;
    context_.err << (context_.interactive ? "\r" : "") << "importing: " << percent << "% (" << handled_ << " of "
                 << count_ << ")" << (context_.interactive ? "" : "\n");
    if (context_.interactive && handled_ == count_) context_.err << "\n";
    context_.err.flush();
  }
  size_t handled() const { return handled_; }

 private:
  static constexpr size_t kLongImport = 10000;
  Context& context_;
  size_t count_;
  size_t handled_ = 0;
  size_t shown_ = 0;
};

}  // namespace

// Whether creating at `path` loses nothing: no file there, or a POI file
// without types. Else *why tells what is there.
bool NothingToLose(const std::string& path, std::string* why) {
  if (!platform::PathExists(path)) return true;
  if (!IsPoiFile(path)) {
    *why = path + " exists and is not a POI file";
    return false;
  }
  std::string error;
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
  if (types == 0) return true;
  *why = path + " holds " + std::to_string(types) + (types == 1 ? " type" : " types") + " and " +
         std::to_string(pois) + (pois == 1 ? " POI" : " POIs");
  return false;
}

int RunCreate(const Arguments& args, Context& context) {
  const std::string& path = args.positional[0];
  std::string error;
  if (!args.Has("--force") && !NothingToLose(path, &error)) {
    return Fail(context, "create", error + "; give --force to replace it with an empty file");
  }
  const platform::Result<fw::CRef<poi::CPOIFile>> file = poi::CPOIFile::Create(path);
  return file.ok() ? kDone : Fail(context, "create", file.status().ToString());
}

int RunAdd(const Arguments& args, Context& context) {
  int32_t x, y;
  if (!ParseDegrees(args.positional[3], 90, &y) || !ParseDegrees(args.positional[4], 180, &x)) {
    return Fail(context, "add", "latitude and longitude must be numbers of degrees (-90..90, -180..180)");
  }
  fw::CRef<poi::CPOIFile> file = OpenFile(args.positional[0], context, "add");
  uint32_t type;
  if (!file || !FindType(*file, args.positional[1], context, "add", &type)) return kFailed;
  const poi::PoiTexts texts{fw::Utf8ToWide(args.positional[2]), fw::Utf8ToWide(args.Value("--comment")),
                            fw::Utf8ToWide(args.Value("--street")), fw::Utf8ToWide(args.Value("--city")),
                            fw::Utf8ToWide(args.Value("--date"))};
  const platform::Result<bool> added =
      file->Change([&](poi::CPoiDatabase& db) { return db.AddPoi(type, x, y, poi::PoiValuesOf(texts)); });
  if (!added.ok() || !*added) {
    return ChangeFailed(context, "add", added,
                        "the type cannot take the POI (coordinates outside the world, or a type without a layer)");
  }
  return kDone;
}

int RunRemove(const Arguments& args, Context& context) {
  fw::CRef<poi::CPOIFile> file = OpenFile(args.positional[0], context, "remove");
  uint32_t type;
  if (!file || !FindType(*file, args.positional[1], context, "remove", &type)) return kFailed;
  const fw::CWideString name = fw::Utf8ToWide(args.positional[2]);
  const platform::Result<bool> removed =
      file->Change([&](poi::CPoiDatabase& db) { return db.RemovePoiByName(type, name); });
  if (!removed.ok() || !*removed) {
    return ChangeFailed(context, "remove", removed, "no POI named \"" + args.positional[2] + "\"");
  }
  return kDone;
}

int RunCreateType(const Arguments& args, Context& context) {
  if (!args.Has("--name")) return Fail(context, "create-type", "--name PART1 PART2 is required");
  if (args.Has("--save") && args.Has("--user")) return Fail(context, "create-type", "--save or --user, not both");
  const std::vector<std::string>& name = args.options.at("--name");
  poi::TypeSpec spec;
  if (args.Has("--save")) {
    spec.kind = poi::kSaveTypeKind;
    spec.entity_name = poi::kSaveTypeEntity;
  }
  spec.internal_name = poi::ComposeInternalName(fw::Utf8ToWide(name[0]), fw::Utf8ToWide(name[1]));
  spec.label = fw::Utf8ToWide(args.Value("--label", name[1]));
  fw::CRef<poi::CPoiBitmap>* icons[3] = {&spec.icon, &spec.large_icon, &spec.folder_icon};
  const char* options[3] = {"--icon", "--large-icon", "--folder-icon"};
  for (int i = 0; i < 3; ++i) {
    if (!args.Has(options[i])) continue;
    std::string error;
    *icons[i] = ReadPngIcon(args.Value(options[i]), &error);
    if (!*icons[i]) return Fail(context, "create-type", error);
  }
  if (!spec.large_icon) spec.large_icon = spec.icon;
  if (!spec.folder_icon) spec.folder_icon = spec.icon;
  fw::CRef<poi::CPOIFile> file = OpenFile(args.positional[0], context, "create-type");
  if (!file) return kFailed;
  uint32_t type = 0;
  const platform::Result<bool> made = file->Change([&](poi::CPoiDatabase& db) {
    type = poi::CreateType(db, spec, poi::LocalDate());
    return true;
  });
  if (!made.ok()) return ChangeFailed(context, "create-type", made, "the type could not be made");
  context.out << "type " << type << "\n";
  return kDone;
}

int RunImport(const Arguments& args, Context& context) {
  const std::string& input = args.positional[2];
  const std::string format = FormatOf(args, input, "");
  if (format != "csv" && format != "gpx") {
    return Fail(context, "import", "cannot tell the format of " + input + "; give --format csv or --format gpx");
  }
  std::string text, error;
  int code = 0;
  if (!platform::ReadWholeFile(input, &text, &code)) return Fail(context, "import", input + ": " + platform::ErrorText(code));
  std::vector<ListedPoi> pois;
  if (!(format == "csv" ? ParseCsv(text, &pois, &error) : ParseGpx(text, &pois, &error))) {
    return Fail(context, "import", input + ": " + error);
  }
  fw::CRef<poi::CPOIFile> file = OpenFile(args.positional[0], context, "import");
  uint32_t type;
  if (!file || !FindType(*file, args.positional[1], context, "import", &type)) return kFailed;
  ImportProgress progress(context, pois.size());
  size_t added = 0;
  bool refused = false, stopped = false;
  InterruptCatcher interrupt;
  // One session for all; a POI refused, or a stop, ends the loop, and what
  // was added before stays. A failing file undoes the whole session.
  const platform::Result<bool> written = file->Change([&](poi::CPoiDatabase& db) {
    for (const ListedPoi& p : pois) {
      if (interrupt.caught()) {
        stopped = true;
        break;
      }
      const poi::PoiTexts texts{fw::Utf8ToWide(p.name), fw::Utf8ToWide(p.comment), fw::Utf8ToWide(p.street),
                                fw::Utf8ToWide(p.city), fw::Utf8ToWide(p.date)};
      if (!db.AddPoi(type, p.longitude, p.latitude, poi::PoiValuesOf(texts))) {
        refused = true;
        break;
      }
      progress.Step(added++);
    }
    return true;
  });
  if (!written.ok()) {
    return Fail(context, "import", written.status().ToString() + "; nothing was imported, the file is as it was");
  }
  if (stopped) {
    context.err << "tarsel import: interrupted; the first " << added << " of " << pois.size()
                << " POIs were added and the file is whole\n";
    return kInterrupted;
  }
  if (refused) {
    return Fail(context, "import",
                "POI " + std::to_string(added + 1) + " (\"" + pois[added].name +
                    "\") was refused: its place lies outside the world or the type has no layer; the " +
                    std::to_string(added) + " before it were added");
  }
  context.out << "imported " << pois.size() << " POIs\n";
  return kDone;
}

}  // namespace tarsel_tool
