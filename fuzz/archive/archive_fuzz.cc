// Opens arbitrary bytes as a package archive, looks every entry up by name,
// extracts it into a stream that only counts, then extracts the whole archive
// into a scratch folder and checks that nothing landed outside it: not
// beside it, and not through the link planted in it ("l" leads to a folder
// outside).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/host_file.h"
#include "storage/memory_stream.h"
#include "storage/package_archive.h"

namespace {

class CCountingStream final : public fw::CStream {
 public:
  int64_t Position() override { return size_; }
  int64_t Size() override { return size_; }
  void Seek(int64_t) override {}
  void SetSize(int64_t) override {}
  int32_t Read(void*, int32_t) override { return 0; }
  int64_t Write(const void*, int32_t count) override { return size_ += count; }
  void Close() override {}

 private:
  ~CCountingStream() override = default;
  int64_t size_ = 0;
};

// root/dest is where archives go; root/outside must stay empty.
struct Scratch {
  Scratch() {
    root = platform::MakeUniqueTempDirectory("archive-fuzz-").value_or("");
    if (root.empty()) std::abort();
    platform::InstallFileSystem(&platform::HostFileSystem());
  }
  ~Scratch() { (void)platform::RemoveTree(root); }
  void Reset() const {
    (void)platform::RemoveTree(root + "/dest");
    (void)platform::RemoveTree(root + "/outside");
    if (!platform::MakeDirectory(root + "/dest").ok() ||
        !platform::MakeDirectory(root + "/outside").ok() ||
        ::symlink((root + "/outside").c_str(), (root + "/dest/l").c_str()) != 0) {
      std::abort();
    }
  }
  void CheckNothingOutside() const {
    std::vector<platform::HostEntry> entries = platform::ListDirectory(root).value_or({});
    if (entries.size() != 2 || entries[0].name != "dest" || entries[1].name != "outside")
      __builtin_trap();
    entries = platform::ListDirectory(root + "/outside").value_or({});
    if (!entries.empty()) __builtin_trap();
  }
  std::string root;
};

const Scratch& TheScratch() {
  static const Scratch scratch;
  return scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Scratch& scratch = TheScratch();
  fw::CRef<fw::CPackageArchive> archive(new fw::CPackageArchive);
  if (!archive->OpenStream(fw::CRef<fw::CStream>(new fw::CMemoryStream(data, size)), "fuzz.zdb")
           .ok())
    return 0;
  for (int i = 0; i < archive->EntryCount(); ++i) {
    fw::CArchiveEntry* entry = archive->Entry(i);
    if (!archive->FindEntry(entry->name)) __builtin_trap();
    fw::CRef<CCountingStream> out(new CCountingStream);
    const platform::Status status = archive->ExtractEntryTo(entry, out.get());
    if (status.ok() && static_cast<uint64_t>(out->Size()) != entry->data_size) __builtin_trap();
    if (!status.ok() && status.code() != platform::StatusCode::kCorrupt) __builtin_trap();
  }
  scratch.Reset();
  const fw::CNarrowString dest = fw::CNarrowString((scratch.root + "/dest").c_str()) + "\\";
  for (int i = 0; i < archive->EntryCount(); ++i) {
    const platform::Status status = archive->ExtractByIndexKeepingSubfolders(i, dest);
    if (!status.ok() && status.message().empty()) __builtin_trap();
  }
  scratch.CheckNothingOutside();
  return 0;
}
