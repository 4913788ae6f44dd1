// create, add, remove, create-type and import: changing a file.
#include <cstdio>

#include "batch_import.h"
#include "commands.h"
#include "coordinates.h"
#include "internal_name.h"
#include "platform/host_file.h"
#include "png_icon.h"
#include "poi_list.h"
#include "type_store.h"

namespace tarsel_tool {
namespace {

// The type named by `text` in `file`, or false after telling why.
bool FindType(poi::CPOIFile& file, const std::string& text, Context& context, const char* command, uint32_t* type) {
  std::string error;
  if (!file.Read([&](poi::PoiDatabase& db) { ResolveType(db, text, type, &error); })) error = file.last_error();
  if (error.empty()) return true;
  Fail(context, command, error);
  return false;
}

// Why a change did not happen: the handle's error, else `otherwise`.
int ChangeFailed(Context& context, const char* command, const poi::CPOIFile& file, const std::string& otherwise) {
  return Fail(context, command, file.last_error().empty() ? otherwise : file.last_error());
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

int RunCreate(const Arguments& args, Context& context) {
  std::string error;
  fw::CRef<poi::CPOIFile> file = poi::CPOIFile::Create(args.positional[0], &error);
  return file ? kDone : Fail(context, "create", error);
}

int RunAdd(const Arguments& args, Context& context) {
  double latitude, longitude;
  int32_t x, y;
  if (!ParseNumber(args.positional[3], &latitude) || !ParseNumber(args.positional[4], &longitude) ||
      !poi::DegreesToUnits(latitude, &y) || !poi::DegreesToUnits(longitude, &x)) {
    return Fail(context, "add", "latitude and longitude must be numbers (degrees)");
  }
  fw::CRef<poi::CPOIFile> file = OpenFile(args.positional[0], context, "add");
  uint32_t type;
  if (!file || !FindType(*file, args.positional[1], context, "add", &type)) return kFailed;
  const poi::PoiTexts texts{fw::Utf8ToWide(args.positional[2]), fw::Utf8ToWide(args.Value("--comment")),
                            fw::Utf8ToWide(args.Value("--street")), fw::Utf8ToWide(args.Value("--city")),
                            fw::Utf8ToWide(args.Value("--date"))};
  if (!file->Change([&](poi::PoiDatabase& db) { return db.AddPoi(type, x, y, poi::PoiValuesOf(texts)); })) {
    return ChangeFailed(context, "add", *file,
                        "the type cannot take the POI (coordinates outside the world, or a type without a layer)");
  }
  return kDone;
}

int RunRemove(const Arguments& args, Context& context) {
  fw::CRef<poi::CPOIFile> file = OpenFile(args.positional[0], context, "remove");
  uint32_t type;
  if (!file || !FindType(*file, args.positional[1], context, "remove", &type)) return kFailed;
  const fw::CWideString name = fw::Utf8ToWide(args.positional[2]);
  if (!file->Change([&](poi::PoiDatabase& db) { return db.RemovePoiByName(type, name); })) {
    return ChangeFailed(context, "remove", *file, "no POI named \"" + args.positional[2] + "\"");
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
  fw::CRef<poi::PoiBitmap>* icons[3] = {&spec.icon, &spec.large_icon, &spec.folder_icon};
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
  if (!file->Change([&](poi::PoiDatabase& db) {
        type = poi::CreateType(db, spec, poi::LocalDate());
        return true;
      })) {
    return ChangeFailed(context, "create-type", *file, "the type could not be made");
  }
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
  std::vector<std::u16string> names(pois.size());
  std::vector<const char16_t*> name_pointers(pois.size());
  std::vector<double> latitudes(pois.size()), longitudes(pois.size());
  for (size_t i = 0; i < pois.size(); ++i) {
    names[i] = std::u16string(fw::Utf8ToWide(pois[i].name).View());
    name_pointers[i] = names[i].c_str();
    latitudes[i] = pois[i].latitude;
    longitudes[i] = pois[i].longitude;
  }
  ImportProgress progress(context, pois.size());
  const bool all = poi::AddPoisFromList(*file, type, pois.size(), name_pointers.data(), latitudes.data(),
                                        longitudes.data(), [&](size_t index, size_t) {
                                          progress.Step(index);
                                          return false;
                                        });
  if (!all) {
    const size_t stopped = progress.handled();
    if (stopped == 0) return ChangeFailed(context, "import", *file, "the file could not be opened for writing");
    return Fail(context, "import",
                "POI " + std::to_string(stopped) + " (\"" + pois[stopped - 1].name + "\") was refused; the " +
                    std::to_string(stopped - 1) + " before it were added");
  }
  context.out << "imported " << pois.size() << " POIs\n";
  return kDone;
}

}  // namespace tarsel_tool
