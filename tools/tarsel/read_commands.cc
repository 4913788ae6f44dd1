// info, types, list and export: reading a file.
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>

#include "cli/files.h"
#include "cli/text.h"
#include "commands.h"
#include "poi/container/container_file.h"
#include "poi/types/internal_name.h"
#include "poi/types/type_store.h"
#include "poi_list.h"

namespace tarsel_tool {
namespace {

// Any kind other than the save and user kinds prints as its number, such as "kind 7".
std::string KindName(uint32_t kind) {
  if (kind == poi::kSaveTypeKind) return "save";
  if (kind == poi::kUserTypeKind) return "user";
  return "kind " + std::to_string(kind);
}

// Names read from the file are printed with their control characters
// escaped: a tab or a line break in one would break the listing's lines.
std::string TypeName(const poi::CPoiDatabase& db, uint32_t t) {
  fw::CWideString part1, part2;
  // A name that SplitInternalName divides prints as its two parts joined by " / ", as in "Home /
  // Paris"; otherwise the stored name prints whole.
  if (poi::SplitInternalName(db.TypeInternalName(t), &part1, &part2)) {
    return cli::Printable(fw::WideToUtf8(part1)) + " / " + cli::Printable(fw::WideToUtf8(part2));
  }
  return cli::Printable(db.TypeInternalName(t));
}

std::string Label(const poi::CPoiDatabase& db, uint32_t t) {
  return cli::Printable(fw::WideToUtf8(poi::StoredLabel(db, t, "INT")));
}

// An absent value and a value that is not text both give an empty string, so a missing field lists
// as empty.
std::string Text(const fw::CRef<poi::CPoiValue>& value) {
  return value && value->IsText() ? fw::WideToUtf8(value->AsWide()) : std::string();
}

// Hands the POIs of the type named by args[1] of the file args[0] to `visit`
// one at a time, in walk order, keeping none of them: a list of any length
// costs the memory of one POI. False from `visit` stops the walk. False, after
// telling why, when the file or the type cannot be read.
bool WalkPois(const Arguments& args, Context& context,
              const std::function<bool(const ListedPoi&)>& visit) {
  fw::CRef<poi::CPOIFile> file = OpenFile(args.positional[0], context);
  if (!file) return false;
  std::string error;
  // The walk returns values in the order of these names, and the ListedPoi below takes values 0 to
  // 4 as name, comment, street, city and date.
  const std::vector<std::string> names(std::begin(poi::kPoiValueNames),
                                       std::end(poi::kPoiValueNames));
  // When ResolveType fails, its message stays in error and no POI is visited; a failed Read then
  // replaces that message with its own.
  const platform::Status read = file->Read([&](poi::CPoiDatabase& db) {
    uint32_t t;
    if (!ResolveType(db, args.positional[1], &t, &error)) return;
    db.EnumeratePois(t, poi::kWorldBox, names, [&](const poi::PoiVisit& v) {
      // The aggregate follows ListedPoi's member order, so v.y becomes the latitude and v.x the
      // longitude.
      return visit({Text(v.values[0]), v.y, v.x, Text(v.values[1]), Text(v.values[2]),
                    Text(v.values[3]), Text(v.values[4])});
    });
  });
  if (!read.ok()) error = read.ToString();
  // At most one message is printed, and the result is true only when neither the type lookup nor
  // Read reported anything.
  if (!error.empty()) cli::Fail(context, error);
  return error.empty();
}

}  // namespace

int RunInfo(const Arguments& args, Context& context) {
  const std::string& path = args.positional[0];
  poi::ContainerHeader header;
  poi::CheckContainer(path, &header);
  fw::CRef<poi::CPOIFile> file = OpenFile(path, context);
  if (!file) return kFailed;
  const platform::Status read = file->Read([&](poi::CPoiDatabase& db) {
    context.out << "file       " << path << "\n";
    // A layout of 0 prints as block (editable), and any other value as packed (read-only).
    context.out << "layout     " << (header.layout == 0 ? "block (editable)" : "packed (read-only)")
                << "\n";
    std::optional<uint32_t> layer;
    if (db.TypeCount() > 0 && !db.TypeLayers(0).empty()) layer = db.TypeLayers(0)[0];
    if (layer) {
      const poi::LayerInfo info = db.Layer(*layer);
      char date[40];
      // Masking each part to 16 bits caps it at 65535, so the longest date, "65535-65535-65535",
      // is 17 characters and fits the 40-byte buffer.
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", info.year & 0xFFFF, info.month & 0xFFFF,
                    info.day & 0xFFFF);
      context.out << "country    " << cli::Printable(info.name) << "\n";
      context.out << "date       " << date << "\n";
      context.out << "vintage    "
                  << (db.HasTextStore() ? cli::Printable(db.LayerText(*layer, false)) : "(none)")
                  << "\n";
      context.out << "copyright  "
                  << (db.HasTextStore() ? cli::Printable(db.LayerText(*layer, true)) : "(none)")
                  << "\n";
    } else {
      context.out << "country    (none: type 0 has no layer)\n";
    }
    context.out << "types      " << db.TypeCount() << "\n";
    for (uint32_t t = 0; t < db.TypeCount(); ++t) {
      context.out << "  " << t << "  " << KindName(db.TypeKind(t)) << "  " << TypeName(db, t)
                  << "  \"" << Label(db, t) << "\"  ";
      context.out << cli::Count(db.CountPois(t, poi::kWorldBox), "POI") << "\n";
    }
  });
  return read.ok() ? kDone : cli::Fail(context, read);
}

// Writes one tab-separated line per type under a header row; the columns line up with that header.
int RunTypes(const Arguments& args, Context& context) {
  fw::CRef<poi::CPOIFile> file = OpenFile(args.positional[0], context);
  if (!file) return kFailed;
  const platform::Status read = file->Read([&](poi::CPoiDatabase& db) {
    context.out << "#\tkind\tentity\tname\tlabel\ticons\tPOIs\n";
    for (uint32_t t = 0; t < db.TypeCount(); ++t) {
      std::string icons;
      if (poi::TypeIcon(db, t, 0)) icons += "16x16 ";
      if (poi::TypeIcon(db, t, 1)) icons += "23x23 ";
      if (poi::FolderIcon(db, t)) icons += "folder ";
      // Drops the trailing space, as in "16x16 23x23 folder", or prints "-" when the type has no
      // icon.
      icons = icons.empty() ? "-" : icons.substr(0, icons.size() - 1);
      context.out << t << "\t" << KindName(db.TypeKind(t)) << "\t"
                  << cli::Printable(db.TypeEntityName(t)) << "\t" << TypeName(db, t) << "\t"
                  << Label(db, t) << "\t" << icons << "\t" << db.CountPois(t, poi::kWorldBox)
                  << "\n";
    }
  });
  return read.ok() ? kDone : cli::Fail(context, read);
}

// One line per POI: latitude and longitude with seven decimals, then the name and comment with
// control characters escaped.
int RunList(const Arguments& args, Context& context) {
  const bool walked = WalkPois(args, context, [&](const ListedPoi& p) {
    context.out << FormatDegrees(p.latitude) << "\t" << FormatDegrees(p.longitude) << "\t"
                << cli::Printable(p.name) << "\t" << cli::Printable(p.comment) << "\n";
    return true;
  });
  return walked ? kDone : kFailed;
}

// Exports the POIs of one type as CSV, GPX or GeoJSON, streaming them from the walk into the
// output file.
int RunExport(const Arguments& args, Context& context) {
  const std::string& output = args.positional[2];
  const std::string format = FormatOf(args, output, "csv");
  if (format != "csv" && format != "gpx" && format != "geojson" && format != "json") {
    const std::string message = "unknown format \"" + format + "\" (csv, gpx or geojson)";
    // A bad --format is a usage error; otherwise the format came from FormatOf, and a wrong one,
    // as for out.kml, is a plain failure.
    return args.Has("--format") ? cli::UsageError(context, message) : cli::Fail(context, message);
  }
  // The POI file being read is passed to Open with the output; the tests show that an output equal
  // to it is refused even with --force.
  auto out = cli::OutputFile::Open(output, args.Has("--force"), context, {args.positional[0]});
  if (!out.ok()) return cli::Fail(context, out.status());
  // "json" and "geojson" both select GeoJSON.
  const ListFormat list = format == "csv"   ? ListFormat::kCsv
                          : format == "gpx" ? ListFormat::kGpx
                                            : ListFormat::kGeoJson;
  // Written as the walk goes, a piece at a time; the output takes the
  // place of an old file only at the commit, when it is whole.
  constexpr size_t kPiece = 1 << 16;
  std::string piece = ListHead(list);
  bool write_failed = false;
  auto flush = [&] {
    // Once a write has failed, the short-circuit skips every later fwrite, while the piece is
    // still cleared.
    write_failed =
        write_failed || std::fwrite(piece.data(), 1, piece.size(), (*out)->file()) != piece.size();
    piece.clear();
  };
  size_t count = 0;
  // Each POI gets a running index, and the piece is flushed at 65536 bytes; the walk stops as soon
  // as a write fails. A failed walk has already printed its message, so only kFailed is returned.
  if (!WalkPois(args, context, [&](const ListedPoi& p) {
        AppendListPoi(list, p, count++, &piece);
        if (piece.size() >= kPiece) flush();
        return !write_failed;
      })) {
    return kFailed;
  }
  // The tail is written even when the walk found no POI, so an empty type still gives a complete
  // list.
  piece += ListTail(list);
  flush();
  if (write_failed)
    return cli::Fail(context, "cannot write " + (*out)->name() + ": " + cli::SystemError(errno));
  // Every earlier return skips the commit.
  if (const platform::Status committed = (*out)->Commit(); !committed.ok())
    return cli::Fail(context, committed);
  // With -q, no summary line is written.
  if (!context.quiet)
    context.summary() << "exported " << cli::Count(count, "POI") << " to " << (*out)->name()
                      << "\n";
  return kDone;
}

}  // namespace tarsel_tool
