// Finding the card that carries the installer, and copying from it.
#include <vector>

#include "engine/install_engine.h"
#include "platform/file_system.h"
#include "storage/file_operations.h"
#include "storage/file_stream.h"
#include "storage/replacement_file.h"

namespace fw {
namespace {

constexpr int32_t kCopyBuffer = 16384;

}  // namespace

CNarrowString CInstallEngine::FindCardFolder() const {
  std::vector<platform::FindEntry> entries;
  if (platform::CurrentFileSystem().Find(u"\\*", &entries) != platform::FsStatus::kOk) return {};
  for (const platform::FindEntry& e : entries) {
    const CNarrowString name = WideToNarrow(CWideString(std::u16string_view(e.name)));
    const CNarrowString package = CNarrowString("\\") + name + "\\Kelbrin\\" + kResourcePackage;
    // The program files' own folder never counts, however it is spelt after
    // its name.
    if (package.View().substr(0, static_cast<size_t>(program_files_.Length())) ==
        program_files_.View())
      continue;
    if (IsFile(package)) return name;
  }
  return {};
}

bool CInstallEngine::CardPresent() const { return !FindCardFolder().IsEmpty(); }

bool CInstallEngine::CopyFile(const CNarrowString& source, const CNarrowString& destination) const {
  if (!CardPresent()) return false;
  CRef<CFileStream> in = MakeRef<CFileStream>(false);
  in->Open(source, true, true);
  if (in->Failed()) return false;
  CReplacementFile out;
  if (!out.Create(destination, &copy_sweep_).ok()) {
    in->Close();
    return false;
  }
  std::vector<uint8_t> buffer(kCopyBuffer);
  bool ok = true;
  // A read that fails or brings nothing before the end (the card went) stops
  // the copy, as does a write that does not take every byte.
  while (ok && in->Position() < in->Size()) {
    const int32_t got = in->Read(buffer.data(), kCopyBuffer);
    if (got <= 0) {
      ok = false;
      break;
    }
    out.Stream().Write(buffer.data(), got);
    ok = !out.Stream().Failed();
  }
  in->Close();
  // Dropping `out` on failure deletes the temporary file.
  return ok && out.Commit().ok();
}

}  // namespace fw
