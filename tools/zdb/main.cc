// zdb: creates, lists and extracts package archives.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/string.h"
#include "formats/package_archive_writer.h"
#include "formats/tool_support.h"
#include "platform/host_file.h"
#include "storage/package_archive.h"
#include "storage/package_archive_format.h"

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: zdb create OUT.zdb DIR [--chunk K] [--store]\n"
    "       zdb list ARCHIVE\n"
    "       zdb extract ARCHIVE DIR [NAME]\n"
    "\n"
    "create   packs every file below DIR; subfolders become backslash-separated\n"
    "         entry names. Chunks of K bytes (1 to 32768, default 32768) are\n"
    "         zlib-compressed, or stored raw when that is not shorter or with\n"
    "         --store. Empty folders are not kept.\n"
    "list     prints each entry: data size, chunk size and name\n"
    "extract  unpacks every entry (or the entry NAME, found without regard to\n"
    "         case) into DIR, creating subfolders. Names that would leave DIR\n"
    "         are refused.\n";

int Fail(const std::string& message) { return formats::ToolFail(message); }

// Shows how far long work has come, on one line of the error stream.
class Progress {
 public:
  Progress(const char* verb, uint64_t total) : verb_(verb), total_(total) {}
  ~Progress() {
    if (shown_) std::fputc('\n', stderr);
  }
  void Advance(uint64_t bytes) {
    done_ += bytes;
    if (total_ < kWorthShowing) return;
    int percent = static_cast<int>(done_ * 100 / total_);
    if (percent == last_) return;
    last_ = percent;
    shown_ = true;
    std::fprintf(stderr, "\rzdb: %s %3d%%", verb_, percent);
    std::fflush(stderr);
  }

 private:
  static constexpr uint64_t kWorthShowing = 64ull << 20;
  const char* verb_;
  uint64_t total_;
  uint64_t done_ = 0;
  int last_ = -1;
  bool shown_ = false;
};

int Create(const std::vector<std::string>& args) {
  formats::PackageArchiveOptions options;
  options.chunk_size = fw::package_archive::kMaxChunkSize;
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--chunk" && i + 1 < args.size()) {
      char* end = nullptr;
      unsigned long k = std::strtoul(args[++i].c_str(), &end, 10);
      if (*end || k < 1 || k > fw::package_archive::kMaxChunkSize) return Fail("chunk size must be 1 to 32768: " + args[i]);
      options.chunk_size = static_cast<uint32_t>(k);
    } else if (args[i] == "--store") {
      options.store = true;
    } else if (args[i].rfind("--", 0) == 0) {
      return Fail("unknown option " + args[i] + "\n" + kUsage);
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.size() != 2) return Fail(std::string("create needs OUT.zdb and DIR\n") + kUsage);
  const fs::path root = paths[1];
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return Fail(paths[1] + ": not a folder");

  struct File {
    fs::path path;
    std::string name;
    uint64_t size;
  };
  std::vector<File> files;
  uint64_t total = 0;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    if (!it->is_regular_file(ec)) return Fail(it->path().string() + ": not a regular file");
    std::string name = it->path().lexically_relative(root).generic_string();
    if (name.find(fw::package_archive::kFolderSeparator) != std::string::npos)
      return Fail(it->path().string() + ": a backslash in a name would read as a folder");
    std::replace(name.begin(), name.end(), '/', fw::package_archive::kFolderSeparator);
    fw::CNarrowString narrow;
    if (!formats::HostToNarrow(name, &narrow)) return Fail(it->path().string() + ": name has characters outside code page 1252");
    uint64_t size = it->file_size(ec);
    if (ec) break;
    files.push_back({it->path(), std::string(narrow.View()), size});
    total += size;
  }
  if (ec) return Fail(paths[1] + ": " + ec.message());
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.name < b.name; });

  std::FILE* out = std::fopen(paths[0].c_str(), "wb");
  if (!out) return Fail("cannot create " + paths[0]);
  formats::PackageArchiveWriter writer(out, options);
  Progress progress("packing", total);
  for (const File& f : files) {
    std::FILE* in = std::fopen(f.path.c_str(), "rb");
    std::string why;
    bool ok = in && writer.AddEntry(f.name, in, f.size, &why);
    if (in) std::fclose(in);
    if (!ok) {
      std::fclose(out);
      std::remove(paths[0].c_str());
      return Fail(f.path.string() + ": " + (in ? why : "cannot read"));
    }
    progress.Advance(f.size);
  }
  if (std::fclose(out) != 0) return Fail("cannot write " + paths[0]);
  return 0;
}

bool OpenArchive(const std::string& path, fw::CPackageArchive* archive, std::string* why) {
  fw::CNarrowString narrow;
  if (!formats::HostToNarrow(path, &narrow)) {
    *why = path + ": path has characters outside code page 1252";
    return false;
  }
  if (platform::Status status = archive->Open(narrow); !status.ok()) {
    *why = status.ToString();
    return false;
  }
  return true;
}

int List(const std::vector<std::string>& args) {
  if (args.size() != 1) return Fail(std::string("list needs ARCHIVE\n") + kUsage);
  fw::CRef<fw::CPackageArchive> archive(new fw::CPackageArchive);
  std::string why;
  if (!OpenArchive(args[0], archive.get(), &why)) return Fail(why);
  for (int i = 0; i < archive->EntryCount(); ++i) {
    const fw::CArchiveEntry* e = archive->Entry(i);
    std::printf("%12llu %6u %s\n", static_cast<unsigned long long>(e->data_size), e->chunk_size,
                formats::NarrowToHost(e->name).c_str());
  }
  return 0;
}

int Extract(const std::vector<std::string>& args) {
  if (args.size() != 2 && args.size() != 3) return Fail(std::string("extract needs ARCHIVE and DIR\n") + kUsage);
  fw::CRef<fw::CPackageArchive> archive(new fw::CPackageArchive);
  std::string why;
  if (!OpenArchive(args[0], archive.get(), &why)) return Fail(why);
  int error = 0;
  if (!platform::MakeDirectories(args[1], &error)) return Fail("cannot create " + args[1] + ": " + platform::ErrorText(error));
  fw::CNarrowString folder;
  if (!formats::HostToNarrow(args[1], &folder)) return Fail(args[1] + ": path has characters outside code page 1252");
  folder += "\\";

  std::vector<int> chosen;
  if (args.size() == 3) {
    fw::CNarrowString name;
    fw::CArchiveEntry* entry = formats::HostToNarrow(args[2], &name) ? archive->FindEntry(name) : nullptr;
    if (!entry) return Fail(args[0] + ": no entry " + args[2]);
    for (int i = 0; i < archive->EntryCount(); ++i) {
      if (archive->Entry(i) == entry) chosen.push_back(i);
    }
  } else {
    for (int i = 0; i < archive->EntryCount(); ++i) chosen.push_back(i);
  }
  uint64_t total = 0;
  for (int i : chosen) total += archive->Entry(i)->data_size;
  Progress progress("extracting", total);
  int status = 0;
  for (int i : chosen) {
    const fw::CNarrowString& name = archive->EntryName(i);
    if (!fw::CPackageArchive::IsSafeEntryName(name)) {
      status = Fail("refused entry \"" + formats::NarrowToHost(name) + "\": its name leaves the destination folder");
    } else if (platform::Status s = archive->ExtractByIndexKeepingSubfolders(i, folder); !s.ok()) {
      status = Fail(s.ToString());
    }
    progress.Advance(archive->Entry(i)->data_size);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  auto plain = [](int (*run)(const std::vector<std::string>&)) {
    return [run](const std::string&, const std::vector<std::string>& args) { return run(args); };
  };
  return formats::RunTool("zdb", kUsage, argc, argv,
                          {{{"create"}, plain(Create)}, {{"list"}, plain(List)}, {{"extract"}, plain(Extract)}});
}
