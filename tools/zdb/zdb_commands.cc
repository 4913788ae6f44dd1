#include "zdb_commands.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/files.h"
#include "cli/progress.h"
#include "cli/text.h"
#include "core/string.h"
#include "formats/package_archive_writer.h"
#include "formats/tool_support.h"
#include "platform/host_file.h"
#include "storage/package_archive.h"
#include "storage/package_archive_format.h"

namespace zdb {
namespace {

namespace fs = std::filesystem;
using cli::Arguments;
using cli::Context;
using cli::Fail;

struct SourceFile {
  fs::path path;
  std::string name;  // code page 1252, backslashes between folders
  uint64_t size;
};

// The files below `root` in name order; the output (and its temporary file)
// is left out when it lies inside. False after a message.
bool CollectFiles(const fs::path& root, const std::vector<std::string>& skip, Context& context,
                  std::vector<SourceFile>* files) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    const fs::path& path = it->path();
    if (std::any_of(skip.begin(), skip.end(),
                    [&](const std::string& s) { return cli::SameFile(path, s); }))
      continue;
    auto refuse = [&](const char* why) {
      Fail(context, path.string() + ": " + why);
      return false;
    };
    if (!it->is_regular_file(ec)) return refuse("not a regular file");
    std::string name = path.lexically_relative(root).generic_string();
    if (name.find(fw::package_archive::kFolderSeparator) != std::string::npos) {
      return refuse("a backslash in a name would read as a folder");
    }
    std::replace(name.begin(), name.end(), '/', fw::package_archive::kFolderSeparator);
    fw::CNarrowString narrow;
    if (!formats::HostToNarrow(name, &narrow))
      return refuse("the name has characters outside code page 1252");
    const uint64_t size = it->file_size(ec);
    if (ec) break;
    files->push_back({path, std::string(narrow.View()), size});
  }
  if (ec) {
    Fail(context, "cannot read " + root.string() + ": " + ec.message());
    return false;
  }
  std::sort(files->begin(), files->end(),
            [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
  return true;
}

int Create(const Arguments& args, Context& context) {
  const std::string& output_path = args.positional[0];
  const std::string& folder = args.positional[1];
  formats::PackageArchiveOptions options;
  options.chunk_size =
      static_cast<uint32_t>(args.Number("--chunk", fw::package_archive::kMaxChunkSize));
  options.store = args.Has("--store");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    return Fail(context, folder + (fs::exists(folder, ec) ? ": not a folder" : ": no such folder"));
  }
  auto output = cli::OutputFile::Open(output_path, args.Has("--force"), context);
  if (!output.ok()) return Fail(context, output.status());
  std::vector<SourceFile> files;
  if (!CollectFiles(folder, {output_path, (*output)->temporary_path()}, context, &files))
    return cli::kFailed;
  if (files.empty())
    return Fail(context, folder + " has no files to pack (an archive holds at least one)");

  uint64_t total = 0;
  for (const SourceFile& f : files) total += f.size;
  formats::PackageArchiveWriter writer((*output)->file(), options);
  cli::Progress progress(context, "packing", total);
  for (const SourceFile& f : files) {
    std::FILE* in = std::fopen(f.path.c_str(), "rb");
    if (!in)
      return Fail(context, "cannot read " + f.path.string() + ": " + cli::SystemError(errno));
    std::string why;
    errno = 0;
    const bool ok = writer.AddEntry(f.name, in, f.size, &why);
    const int reason = errno;
    const bool read_failed = std::ferror(in) || std::feof(in);
    std::fclose(in);
    if (!ok && std::ferror((*output)->file())) {
      return Fail(context, "cannot write " + (*output)->name() + ": " + cli::SystemError(reason));
    }
    if (!ok && read_failed) {
      return Fail(context, "cannot read " + f.path.string() + ": " +
                               (reason ? cli::SystemError(reason)
                                       : "it became shorter while it was packed"));
    }
    if (!ok) return Fail(context, f.path.string() + ": " + why);
    progress.Advance(f.size);
  }
  const platform::Status committed = (*output)->Commit();
  if (!committed.ok()) return Fail(context, committed);
  if (!context.quiet) {
    context.summary() << "packed " << cli::Count(files.size(), "file") << " ("
                      << cli::Count(total, "byte") << ") into " << (*output)->name() << "\n";
  }
  return cli::kDone;
}

// Opens the archive named by `input`. Null after a message.
fw::CRef<fw::CPackageArchive> OpenArchive(const cli::InputFile& input, Context& context) {
  const auto narrow = formats::FrameworkPath(input.path(), input.name());
  if (!narrow.ok()) {
    Fail(context, narrow.status());
    return nullptr;
  }
  fw::CRef<fw::CPackageArchive> archive(new fw::CPackageArchive);
  if (const platform::Status opened = archive->Open(*narrow); !opened.ok()) {
    const std::string where =
        opened.offset() >= 0 ? " (offset " + std::to_string(opened.offset()) + ")" : "";
    Fail(context, opened.code() == platform::StatusCode::kCorrupt
                      ? input.name() + ": not a package archive: " + opened.message() + where
                      : opened.ToString());
    return nullptr;
  }
  return archive;
}

// An entry name as a person reads it on this host.
std::string Shown(const fw::CNarrowString& name) {
  return cli::Printable(cli::HostSeparators(formats::NarrowToHost(name)));
}

int List(const Arguments& args, Context& context) {
  auto input = cli::InputFile::Open(args.positional[0], context);
  if (!input.ok()) return Fail(context, input.status());
  fw::CRef<fw::CPackageArchive> archive = OpenArchive(**input, context);
  if (!archive) return cli::kFailed;
  for (int i = 0; i < archive->EntryCount(); ++i) {
    const fw::CArchiveEntry* e = archive->Entry(i);
    std::string size = std::to_string(e->data_size), chunk = std::to_string(e->chunk_size);
    context.out << std::string(size.size() < 12 ? 12 - size.size() : 0, ' ') << size << " "
                << std::string(chunk.size() < 6 ? 6 - chunk.size() : 0, ' ') << chunk << " "
                << Shown(e->name) << "\n";
  }
  return cli::kDone;
}

int Extract(const Arguments& args, Context& context) {
  auto input = cli::InputFile::Open(args.positional[0], context);
  if (!input.ok()) return Fail(context, input.status());
  fw::CRef<fw::CPackageArchive> archive = OpenArchive(**input, context);
  if (!archive) return cli::kFailed;
  const std::string folder = args.positional[1];
  const auto narrow_folder = formats::FrameworkPath(folder + "\\", folder);
  if (!narrow_folder.ok()) return Fail(context, narrow_folder.status());

  // The entries asked for: a name matches without regard to case, with
  // either separator between folders.
  std::vector<int> chosen;
  if (args.positional.size() == 2) {
    for (int i = 0; i < archive->EntryCount(); ++i) chosen.push_back(i);
  }
  for (size_t n = 2; n < args.positional.size(); ++n) {
    std::string wanted = args.positional[n];
    std::replace(wanted.begin(), wanted.end(), '/', fw::package_archive::kFolderSeparator);
    fw::CNarrowString name;
    const fw::CArchiveEntry* entry =
        formats::HostToNarrow(wanted, &name) ? archive->FindEntry(name) : nullptr;
    if (!entry) return Fail(context, (*input)->name() + " has no entry " + args.positional[n]);
    for (int i = 0; i < archive->EntryCount(); ++i) {
      if (archive->Entry(i) == entry &&
          std::find(chosen.begin(), chosen.end(), i) == chosen.end()) {
        chosen.push_back(i);
      }
    }
  }

  // Refusals come before anything is written.
  std::vector<std::string> existing;
  uint64_t total = 0;
  for (int i : chosen) {
    const fw::CNarrowString& name = archive->EntryName(i);
    if (!fw::CPackageArchive::IsSafeEntryName(name)) {
      return Fail(context,
                  "refused entry \"" + Shown(name) + "\": its name leaves the destination folder");
    }
    const std::string target = folder + "/" + cli::HostSeparators(formats::NarrowToHost(name));
    if (platform::PathExists(target)) existing.push_back(target);
    total += archive->Entry(i)->data_size;
  }
  if (!existing.empty() && !args.Has("--force")) {
    return Fail(context, cli::InTheWay(existing));
  }
  if (fs::exists(folder) && !fs::is_directory(folder))
    return Fail(context, folder + " is not a folder");
  if (const platform::Status made = platform::MakeDirectories(folder); !made.ok()) {
    return Fail(context, made.message());
  }

  cli::Progress progress(context, "extracting", total);
  for (int i : chosen) {
    const platform::Status extracted = archive->ExtractByIndexKeepingSubfolders(i, *narrow_folder);
    if (!extracted.ok()) return Fail(context, extracted);
    progress.Advance(archive->Entry(i)->data_size);
  }
  if (!context.quiet) {
    context.summary() << "extracted " << cli::Count(chosen.size(), "file") << " ("
                      << cli::Count(total, "byte") << ") into " << folder << "\n";
  }
  return cli::kDone;
}

}  // namespace

const cli::Program& Program() {
  static const cli::Program program = {
      "zdb",
      "creates, lists and extracts package archives (.zdb)",
      {
          {"create",
           "packs every file below a folder into an archive",
           "OUTPUT DIR [--chunk K] [--store] [--force]",
           "Subfolders become backslash-separated entry names; empty folders are not\n"
           "kept, and the output itself is left out when it lies inside DIR. Chunks\n"
           "of K bytes (1 to 32768, default 32768) are zlib-compressed, or stored raw\n"
           "when that is not shorter or with --store. OUTPUT - writes to the standard\n"
           "output; an existing OUTPUT is replaced only with --force.\n",
           {{.name = "--chunk", .values = 1, .low = 1, .high = fw::package_archive::kMaxChunkSize},
            {.name = "--store"},
            {.name = "--force", .short_name = "-f"}},
           2,
           2,
           0,
           Create},
          {"list",
           "prints each entry: data size, chunk size and name",
           "ARCHIVE",
           "ARCHIVE - reads the standard input.\n",
           {},
           1,
           1,
           0,
           List},
          {"extract",
           "unpacks every entry, or the entries named, into a folder",
           "ARCHIVE DIR [NAME...] [--force]",
           "Creates DIR and the subfolders the names hold. A NAME matches an entry\n"
           "without regard to case, with / or \\ between folders. Names that would\n"
           "leave DIR are refused. Files already in DIR under the names to unpack\n"
           "are replaced only with --force; nothing is written otherwise.\n",
           {{.name = "--force", .short_name = "-f"}},
           2,
           cli::kAnyNumber,
           0,
           Extract},
      },
  };
  return program;
}

}  // namespace zdb
