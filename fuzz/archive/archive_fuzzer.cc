// Opens arbitrary bytes as a package archive, looks every entry up by name
// and extracts it into a stream that only counts.
#include <cstddef>
#include <cstdint>

#include "storage/error_capture.h"
#include "storage/memory_stream.h"
#include "storage/package_archive.h"

namespace {

// Accepts any write and keeps only the running byte total, which Position and Size both report.
// Reads yield nothing, so an extraction can be measured without storing its output.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::CErrorCapture capture;
  fw::CRef<fw::CPackageArchive> archive(new fw::CPackageArchive);
  if (!archive->OpenStream(fw::CRef<fw::CStream>(new fw::CMemoryStream(data, size)), "fuzz.zdb")) return 0;
  for (int i = 0; i < archive->EntryCount(); ++i) {
    fw::CArchiveEntry* entry = archive->Entry(i);
    // Every entry the archive lists must be found again by its own name.
    if (!archive->FindEntry(entry->name)) __builtin_trap();
    // The verdict is discarded. The call only runs the name check on whatever names the input
    // holds.
    fw::CPackageArchive::IsSafeEntryName(entry->name);
    fw::CRef<CCountingStream> out(new CCountingStream);
    try {
      archive->ExtractEntryTo(entry, out.get());
      // Reached only when extraction did not raise, so an extraction that completes must deliver
      // exactly the entry's recorded size.
      if (static_cast<uint64_t>(out->Size()) != entry->data_size) __builtin_trap();
    } catch (const fw::CRaisedError&) {
    }
  }
  return 0;
}
