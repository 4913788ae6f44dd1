#include "gzip_download.h"

#include <zlib.h>

#include <memory>

#include "host_stream.h"
#include "platform/host_file.h"

namespace poi {
namespace {

constexpr uint8_t kFlagExtra = 4;
constexpr uint8_t kFlagName = 8;
constexpr size_t kChunk = 32768;
// Longer names cannot be file names anyway; reading stops there.
constexpr size_t kLongestHeaderName = 4096;

struct GzCloser {
  void operator()(gzFile_s* file) const { gzclose(file); }
};

// Enough of the file's start for the header and its name.
std::string ReadHeader(const std::string& path) {
  platform::HostFile file;
  std::string bytes;
  if (!file.Open(path, platform::Access::kRead, platform::Disposition::kOpenExisting)) return bytes;
  bytes.resize(12 + 65535 + kLongestHeaderName + 1);
  const int64_t n = file.ReadAt(bytes.data(), bytes.size(), 0);
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

}  // namespace

std::string HostPath(const fw::CWideString& path) {
  std::string out = fw::WideToUtf8(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

bool DownloadNameFromHeader(const std::string& header, fw::CWideString* name) {
  if (header.size() < 2 || static_cast<uint8_t>(header[0]) != 0x1F || static_cast<uint8_t>(header[1]) != 0x8B) {
    return false;
  }
  *name = fw::CWideString(kDefaultDownloadName);
  const uint8_t flags = header.size() > 3 ? static_cast<uint8_t>(header[3]) : 0;
  if (!(flags & kFlagName)) return true;
  size_t start = 10;
  if (flags & kFlagExtra) {
    if (header.size() < 12) return true;
    start = 12 + (static_cast<uint8_t>(header[10]) | static_cast<uint8_t>(header[11]) << 8);
  }
  if (start >= header.size()) return true;
  std::string stored = header.substr(start, kLongestHeaderName);
  stored.resize(std::min(stored.find('\0'), stored.size()));
  const size_t slash = stored.find_last_of("/\\");
  if (slash != std::string::npos) stored.erase(0, slash + 1);
  if (stored.empty() || stored == "." || stored == "..") return true;
  *name = fw::NarrowToWide(fw::CNarrowString(stored.data(), static_cast<int>(stored.size())));
  return true;
}

int UnpackDownload(const fw::CWideString& folder, const fw::CWideString& file_name, fw::CWideString* output_name) {
  const std::string input = HostPath(folder + file_name);
  platform::HostEntry entry;
  if (!platform::StatPath(input, &entry) || entry.directory) return kUnpackMissingInput;
  if (output_name->IsEmpty() && !DownloadNameFromHeader(ReadHeader(input), output_name)) {
    return kUnpackDataError;
  }

  std::unique_ptr<gzFile_s, GzCloser> reader(gzopen(input.c_str(), "rb"));
  if (!reader) return kUnpackCannotOpen;
  gzclearerr(reader.get());
  gzrewind(reader.get());
  // A stored name may repeat the input's own: writing it would cut the input
  // short while it is being read.
  const std::string output_path = HostPath(folder + *output_name);
  if (output_path == input) return kUnpackCannotOpen;
  // A link planted at the output's name is replaced, never written through.
  if (platform::IsSymbolicLink(output_path) && !platform::RemoveFile(output_path)) return kUnpackCannotOpen;
  fw::CRef<HostFileStream> output = HostFileStream::Create(output_path);
  if (!output) return kUnpackCannotOpen;

  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);
  int status = Z_OK;
  for (;;) {
    const int n = gzread(reader.get(), buffer.get(), kChunk);
    gzerror(reader.get(), &status);
    if (n > 0) {
      const int64_t before = output->Position();
      if (output->Write(buffer.get(), n) != before + n) status = Z_ERRNO;
    }
    if (status < 0 || n < static_cast<int>(kChunk)) break;
  }
  output->Close();
  if (status < 0) return status;
  // The gzip reader of today reports a clean end as Z_OK; the codes keep
  // telling an unpacked member from a plain copy.
  return gzdirect(reader.get()) ? kUnpackCopied : kUnpackDone;
}

}  // namespace poi
