#include "poi/features/gzip_download.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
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

// Reads the decompressed bytes of a gzip file, member after member, as
// zlib's gz functions do (a file without the gzip magic is read as it is;
// bytes after the last member that do not start another are ignored), but
// hands out what a read decompressed before an error as well.
class GzipReader {
 public:
  ~GzipReader() {
    if (inflating_) inflateEnd(&z_);
  }
  // False when the file cannot be opened or zlib cannot start.
  bool Open(const std::string& path) {
    if (!file_.Open(path, platform::Access::kRead, platform::Disposition::kOpenExisting).ok())
      return false;
    if (!Fill()) return false;
    direct_ = !StartsMember();
    if (direct_) return true;
    inflating_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK;
    return inflating_;
  }
  bool direct() const { return direct_; }
  // Up to `count` bytes into `out`; *status becomes Z_OK, Z_STREAM_END once
  // the last member ended with a matching CRC-32, or a negative zlib code
  // (the bytes before the error are still counted).
  size_t Read(uint8_t* out, size_t count, int* status) {
    *status = Z_OK;
    size_t got = 0;
    while (got < count && !ended_) {
      if (z_.avail_in == 0 && !at_end_ && !Fill()) {
        *status = Z_ERRNO;
        return got;
      }
      if (direct_) {
        if (z_.avail_in == 0) {
          ended_ = true;
          break;
        }
        const size_t n = std::min<size_t>(count - got, z_.avail_in);
        std::memcpy(out + got, z_.next_in, n);
        z_.next_in += n;
        z_.avail_in -= static_cast<uInt>(n);
        got += n;
        continue;
      }
      z_.next_out = out + got;
      z_.avail_out = static_cast<uInt>(count - got);
      const int result = inflate(&z_, Z_NO_FLUSH);
      got = static_cast<size_t>(z_.next_out - out);
      if (result == Z_STREAM_END) {
        // Another member may follow; anything else after one is ignored.
        if (z_.avail_in < 2 && !at_end_ && !Fill()) {
          *status = Z_ERRNO;
          return got;
        }
        if (StartsMember()) {
          inflateReset(&z_);
        } else {
          ended_ = true;
          *status = Z_STREAM_END;
        }
      } else if (result == Z_BUF_ERROR && z_.avail_in == 0 && at_end_) {
        *status = Z_BUF_ERROR;  // the file ends inside a member
        return got;
      } else if (result != Z_OK && result != Z_BUF_ERROR) {
        *status = result == Z_NEED_DICT ? Z_DATA_ERROR : result;
        return got;
      }
    }
    if (ended_ && !direct_) *status = Z_STREAM_END;
    return got;
  }

 private:
  // Reads more input after what is left of the last read.
  bool Fill() {
    const uInt left = z_.avail_in;
    if (left > 0) std::memmove(in_, z_.next_in, left);
    const int64_t n = file_.Read(in_ + left, sizeof in_ - left);
    if (n < 0) return false;
    z_.next_in = in_;
    z_.avail_in = left + static_cast<uInt>(n);
    if (n == 0) at_end_ = true;
    return true;
  }
  bool StartsMember() const {
    return z_.avail_in >= 2 && z_.next_in[0] == 0x1F && z_.next_in[1] == 0x8B;
  }

  platform::HostFile file_;
  z_stream z_{};
  uint8_t in_[65536];
  bool inflating_ = false;
  bool direct_ = false;
  bool at_end_ = false;
  bool ended_ = false;
};

// Enough of the file's start for the header and its name.
std::string ReadHeader(const std::string& path) {
  platform::HostFile file;
  std::string bytes;
  if (!file.Open(path, platform::Access::kRead, platform::Disposition::kOpenExisting).ok())
    return bytes;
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
  if (header.size() < 2 || static_cast<uint8_t>(header[0]) != 0x1F ||
      static_cast<uint8_t>(header[1]) != 0x8B) {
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

int UnpackDownload(const fw::CWideString& folder, const fw::CWideString& file_name,
                   fw::CWideString* output_name) {
  const std::string input = HostPath(folder + file_name);
  if (const platform::Result<platform::HostEntry> entry = platform::StatPath(input);
      !entry.ok() || entry->directory) {
    return kUnpackMissingInput;
  }
  if (output_name->IsEmpty() && !DownloadNameFromHeader(ReadHeader(input), output_name)) {
    return kUnpackDataError;
  }

  auto reader = std::make_unique<GzipReader>();
  if (!reader->Open(input)) return kUnpackCannotOpen;
  // A stored name may repeat the input's own: writing it would cut the input
  // short while it is being read.
  const std::string output_path = HostPath(folder + *output_name);
  if (output_path == input) return kUnpackCannotOpen;
  // A link planted at the output's name is replaced, never written through.
  if (platform::IsSymbolicLink(output_path) && !platform::RemoveFile(output_path).ok())
    return kUnpackCannotOpen;
  fw::CRef<CHostFileStream> output = CHostFileStream::Create(output_path);
  if (!output) return kUnpackCannotOpen;

  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);
  int status = Z_OK;
  for (;;) {
    const size_t n = reader->Read(buffer.get(), kChunk, &status);
    // What a round decompressed before an error is kept too.
    if (n > 0) {
      const int64_t before = output->Position();
      if (output->Write(buffer.get(), static_cast<int64_t>(n)) != before + static_cast<int64_t>(n))
        status = Z_ERRNO;
    }
    if (status < 0 || n < kChunk) break;
  }
  output->Close();
  if (status < 0) return status;
  return reader->direct() ? kUnpackCopied : kUnpackDone;
}

}  // namespace poi
