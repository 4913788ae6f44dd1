// The real-time sink: a thread that takes each buffer's playing time and
// then hands it back, optionally writing it to a WAV file on the host.
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host_file.h"
#include "platform/wave_output.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The canonical 44-byte header: RIFF, a 16-byte fmt chunk, the data chunk.
// Hosts we build for are little-endian, as the file is.
#pragma pack(push, 1)
struct WavHeader {
  char riff[4] = {'R', 'I', 'F', 'F'};
  // Counts the bytes after the first 8: 36 for an empty file, and 36 plus the data bytes after
  // each append.
  uint32_t riff_size = 0;
  char wave_fmt[8] = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  uint32_t fmt_size = 16;
  uint16_t format_tag = 1;
  uint16_t channels = 0;
  uint32_t rate = 0;
  // Rate times frame bytes: 16000 frames of mono 16-bit sound give 32000.
  uint32_t bytes_per_second = 0;
  uint16_t frame_bytes = 0;
  uint16_t bits = 0;
  char data[4] = {'d', 'a', 't', 'a'};
  uint32_t data_size = 0;
};
#pragma pack(pop)
constexpr int32_t kWavHeaderBytes = sizeof(WavHeader);
// The header is written and patched as raw bytes, so it must be exactly 44 bytes and the host's
// byte order must match the file's little-endian fields.
static_assert(kWavHeaderBytes == 44 && std::endian::native == std::endian::little);

// Create must succeed before Append. After one failed append, every later append returns at once
// and writes nothing.
class WavFile {
 public:
  Status Create(const std::string& path, const WaveFormat& format) {
    path_ = path;
    if (!file_.Open(path, Access::kReadWrite, Disposition::kCreateAlways)) {
      // The code comes from the system error, so a missing folder gives kNotFound.
      return Status(StatusCodeFromErrno(file_.error()),
                    path + ": cannot be created (" + std::strerror(file_.error()) + ")", path);
    }
    WavHeader header;
    header.riff_size = kWavHeaderBytes - 8;
    header.channels = static_cast<uint16_t>(format.channels);
    header.rate = static_cast<uint32_t>(format.rate);
    header.bytes_per_second = static_cast<uint32_t>(format.rate * format.FrameBytes());
    header.frame_bytes = static_cast<uint16_t>(format.FrameBytes());
    header.bits = static_cast<uint16_t>(format.bits);
    if (file_.Write(&header, sizeof header) != sizeof header)
      return Status(StatusCode::kIoError, path + ": cannot be written", path);
    return Status();
  }

  // Appends and makes the header's sizes cover the new data.
  void Append(const std::vector<uint8_t>& data) {
    if (!file_.IsOpen() || failed_) return;
    const uint64_t grown = data_bytes_ + data.size();
    // The RIFF size field is 32 bits and also counts 36 header bytes, so the data may only grow to
    // 0xFFFFFFFF minus 44.
    if (grown > 0xFFFFFFFFu - kWavHeaderBytes) return Fail("grew past the size a WAV file holds");
    if (file_.WriteAt(data.data(), data.size(), kWavHeaderBytes + data_bytes_) !=
        static_cast<int64_t>(data.size())) {
      return Fail(std::strerror(file_.error()));
    }
    data_bytes_ = grown;
    // Both sizes are patched after every buffer, so the file reads as a valid WAV while the sink
    // still runs. After 6144 data bytes, data_size is 6144 and riff_size is 6180.
    const uint32_t size = static_cast<uint32_t>(data_bytes_);
    const uint32_t riff = static_cast<uint32_t>(data_bytes_ + kWavHeaderBytes - 8);
    if (file_.WriteAt(&size, 4, offsetof(WavHeader, data_size)) != 4 ||
        file_.WriteAt(&riff, 4, offsetof(WavHeader, riff_size)) != 4) {
      Fail(std::strerror(file_.error()));
    }
  }

  void Close() { file_.Close(); }

 private:
  void Fail(const char* why) {
    failed_ = true;
    std::fprintf(stderr, "audio output %s: %s; no more sound is written\n", path_.c_str(), why);
  }

  std::string path_;
  HostFile file_;
  uint64_t data_bytes_ = 0;
  bool failed_ = false;
};

// Write queues copies under the mutex, and the Play thread paces them one at a time against a
// steady clock. Play appends each buffer to the optional file and then calls done. Close stops the
// thread and writes whatever was still queued to the file.
class RealTimeSink final : public WaveOutput {
 public:
  RealTimeSink(const WaveFormat& format, BufferDone done)
      : format_(format), done_(std::move(done)) {}
  ~RealTimeSink() override { Close(); }

  // The file is created before the thread starts, so a sink whose file fails never runs Play.
  Status Open(const std::string& wav_path) {
    if (!wav_path.empty()) {
      file_ = std::make_unique<WavFile>();
      if (Status created = file_->Create(wav_path, format_); !created.ok()) return created;
    }
    thread_ = std::thread([this] { Play(); });
    return Status();
  }

  bool Write(const void* data, int32_t bytes) override {
    if (bytes <= 0 || bytes % format_.FrameBytes() != 0) return false;
    std::lock_guard lock(mutex_);
    if (closing_) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    queue_.emplace_back(p, p + bytes);
    changed_.notify_all();
    return true;
  }

  void Close() override {
    {
      std::lock_guard lock(mutex_);
      // A second Close finds the thread already joined and returns. The first Close sets closing_,
      // which stops both Play and Write.
      if (closing_ && !thread_.joinable()) return;
      closing_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    if (file_) {
      // What the program handed over is what it played, even when it ended
      // before the output caught up.
      for (const auto& buffer : queue_) file_->Append(buffer);
      file_->Close();
    }
    queue_.clear();
  }

  const char* name() const override { return file_ ? "wav file" : "null"; }

 private:
  void Play() {
    Clock::time_point end = Clock::now();
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (closing_) return;
      const int64_t frames = static_cast<int64_t>(queue_.front().size()) / format_.FrameBytes();
      // A buffer starts when the previous one ended, or now if the sink was idle. For example,
      // 1024 frames at 16000 add 64000 microseconds, and any fraction of a microsecond is cut off.
      end =
          std::max(end, Clock::now()) + std::chrono::microseconds(frames * 1000000 / format_.rate);
      // Close can wake this wait early, leaving the buffer queued so that Close writes it to the
      // file without a callback.
      if (changed_.wait_until(lock, end, [&] { return closing_; })) return;
      std::vector<uint8_t> buffer = std::move(queue_.front());
      queue_.pop_front();
      // The file write and the callback run unlocked, so Write is not held up and the callback may
      // itself Write.
      lock.unlock();
      if (file_) file_->Append(buffer);
      if (done_) done_();
      lock.lock();
    }
  }

  const WaveFormat format_;
  const BufferDone done_;
  std::unique_ptr<WavFile> file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> queue_;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<WaveOutput>> OpenRealTimeSink(const WaveFormat& format, BufferDone done,
                                                     const std::string& wav_path) {
  // Valid keeps the frame bytes and the rate non-zero for the divisions in Write and Play.
  if (!format.Valid())
    return Status(StatusCode::kInvalidArgument, "not a wave format the output plays");
  auto sink = std::make_unique<RealTimeSink>(format, std::move(done));
  if (Status opened = sink->Open(wav_path); !opened.ok()) return opened;
  return std::unique_ptr<WaveOutput>(std::move(sink));
}

}  // namespace platform
