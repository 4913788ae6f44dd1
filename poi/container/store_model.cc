#include "poi/container/store_model.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/faulty_file_system.h"
#include "poi/container/block_store.h"
#include "poi/container/rollback_journal.h"
#include "poi/container/storage_error.h"

namespace poi::testing {
namespace {

// Streams stay small so that a run tries many operations, yet span enough
// blocks that evictions, gaps and neighbouring blocks all occur.
constexpr uint32_t kLongestStream = 24 * 1024;
constexpr uint32_t kMostStreams = 12;
// A run ends after so many operations, and closes or crashes at most so
// many sessions (each one costs a journal, a rollback or a check of every
// stream): a fuzzer learns more from many short runs than from a few long
// ones.
constexpr uint32_t kMostSteps = 256;
constexpr uint32_t kMostSessions = 8;

// The choices a run makes, taken from its bytes; 0 once they run out.
class Choices {
 public:
  Choices(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  bool done() const { return at_ >= size_; }
  uint32_t Byte() { return at_ < size_ ? bytes_[at_++] : 0; }
  // A value in [0, bound).
  uint32_t Below(uint32_t bound) {
    if (bound <= 1) return 0;
    uint32_t v = 0;
    for (uint32_t range = 1; range < bound; range <<= 8) v = v << 8 | Byte();
    return v % bound;
  }
  // Mostly small, sometimes up to `bound`: short writes are the common case,
  // long ones cross many blocks.
  uint32_t Length(uint32_t bound) {
    return Below(4) == 0 ? Below(bound + 1) : Below(std::min<uint32_t>(bound, 300) + 1);
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t at_ = 0;
};

using Model = std::vector<std::optional<std::vector<uint8_t>>>;

class Run {
 public:
  Run(const std::string& path, Choices& choices) : path_(path), choices_(choices) {}

  std::string Go() {
    static const uint32_t kCaches[] = {256, 512, 1024, 4096, 16384};
    cache_bytes_ = kCaches[choices_.Below(5)];
    try {
      auto created = CBlockStore::Create(path_, cache_bytes_);
      if (!created.ok()) return "create: " + created.status().ToString();
      store_ = *created;
      // A file being created has no earlier state to go back to.
      Reopen(false);
      while (failure_.empty() && !choices_.done() && steps_ < kMostSteps) Step();
      if (failure_.empty()) Reopen(true);
      if (failure_.empty()) CheckAll("at the end");
      if (store_) store_->Close();
    } catch (const CStorageError& e) {
      Fail(std::string("storage error: ") + e.what());
    }
    if (store_) store_->Abandon();
    return failure_;
  }

 private:
  void Fail(const std::string& what) {
    if (failure_.empty()) failure_ = what + " (after " + std::to_string(steps_) + " operations)";
  }

  // A stream that exists in the model, or -1.
  int64_t AnyStream() {
    std::vector<uint32_t> live;
    for (uint32_t s = 0; s < model_.size(); ++s) {
      if (model_[s]) live.push_back(s);
    }
    if (live.empty()) return -1;
    return live[choices_.Below(static_cast<uint32_t>(live.size()))];
  }

  std::vector<uint8_t> Pattern(uint32_t count) {
    std::vector<uint8_t> bytes(count);
    const uint32_t seed = choices_.Byte() | ++writes_ << 8;
    for (uint32_t i = 0; i < count; ++i)
      bytes[i] = static_cast<uint8_t>(seed * 131 + i * 7 + (i >> 7));
    return bytes;
  }

  void Step() {
    ++steps_;
    switch (choices_.Below(11)) {
      case 0:
        CreateStream();
        break;
      case 1:
        DeleteStream();
        break;
      case 2:
      case 3:
        SetLength();
        break;
      case 4:
      case 5:
        Write();
        break;
      case 6:
        Read();
        break;
      case 7:
        ReadRanges();
        break;
      case 8:
        if (++sessions_ <= kMostSessions) Reopen(choices_.Below(2) == 0);
        break;
      case 9:
        CheckLayout();
        break;
      case 10:
        if (++sessions_ <= kMostSessions) Crash();
        break;
    }
  }

  void CreateStream() {
    if (std::count_if(model_.begin(), model_.end(), [](const auto& s) { return s.has_value(); }) >=
        kMostStreams)
      return;
    const uint32_t s = store_->CreateStream();
    if (s > model_.size() || (s < model_.size() && model_[s])) {
      return Fail("create stream gave " + std::to_string(s) + ", which is in use");
    }
    if (s == model_.size()) model_.emplace_back();
    model_[s].emplace();
  }

  void DeleteStream() {
    const int64_t s = AnyStream();
    if (s < 0) return;
    store_->DeleteStream(static_cast<uint32_t>(s));
    if (static_cast<size_t>(s) + 1 == model_.size()) {
      model_.pop_back();
    } else {
      model_[s].reset();
    }
  }

  void SetLength() {
    const int64_t s = AnyStream();
    if (s < 0) return;
    const uint32_t length = choices_.Length(kLongestStream);
    store_->SetStreamLength(static_cast<uint32_t>(s), length);
    // Bytes past the old end are undefined until written: take what the
    // store holds there, after checking the kept part.
    std::vector<uint8_t>& bytes = *model_[s];
    const size_t kept = std::min<size_t>(bytes.size(), length);
    bytes.resize(length);
    if (length > kept)
      store_->Read(static_cast<uint32_t>(s), static_cast<uint32_t>(kept),
                   static_cast<uint32_t>(length - kept), &bytes[kept]);
  }

  void Write() {
    const int64_t s = AnyStream();
    if (s < 0 || model_[s]->empty()) return;
    std::vector<uint8_t>& bytes = *model_[s];
    const uint32_t offset = choices_.Below(static_cast<uint32_t>(bytes.size()));
    const uint32_t count = std::min<uint32_t>(choices_.Length(static_cast<uint32_t>(bytes.size())),
                                              static_cast<uint32_t>(bytes.size()) - offset);
    const std::vector<uint8_t> data = Pattern(count);
    store_->Write(static_cast<uint32_t>(s), offset, count, data.data());
    std::copy(data.begin(), data.end(), bytes.begin() + offset);
  }

  // A range of stream s: [offset, offset + count).
  void PickRange(uint32_t s, uint32_t* offset, uint32_t* count) {
    const auto size = static_cast<uint32_t>(model_[s]->size());
    *offset = choices_.Below(size + 1);
    *count = std::min(choices_.Length(size), size - *offset);
  }

  void Read() {
    const int64_t s = AnyStream();
    if (s < 0) return;
    uint32_t offset, count;
    PickRange(static_cast<uint32_t>(s), &offset, &count);
    std::vector<uint8_t> back(count);
    store_->Read(static_cast<uint32_t>(s), offset, count, back.data());
    if (!std::equal(back.begin(), back.end(), model_[s]->begin() + offset)) {
      Fail("read of " + std::to_string(count) + " bytes at " + std::to_string(offset) +
           " of stream " + std::to_string(s) + " differs");
    }
  }

  // Several ranges of any streams read into one buffer, one after the other,
  // as a walk gathers the values of a batch.
  void ReadRanges() {
    const uint32_t n = 1 + choices_.Below(12);
    std::vector<StreamRange> ranges;
    std::vector<size_t> starts;
    size_t total = 0;
    for (uint32_t k = 0; k < n; ++k) {
      const int64_t s = AnyStream();
      if (s < 0) return;
      uint32_t offset, count;
      PickRange(static_cast<uint32_t>(s), &offset, &count);
      ranges.push_back({static_cast<uint32_t>(s), offset, count, nullptr});
      starts.push_back(total);
      total += count;
    }
    std::vector<uint8_t> out(total + 1);
    for (size_t k = 0; k < ranges.size(); ++k) ranges[k].out = out.data() + starts[k];
    store_->ReadRanges(ranges);
    for (const StreamRange& r : ranges) {
      if (!std::equal(r.out, r.out + r.count, model_[r.stream]->begin() + r.offset)) {
        return Fail("gathered read of " + std::to_string(r.count) + " bytes at " +
                    std::to_string(r.offset) + " of stream " + std::to_string(r.stream) +
                    " differs");
      }
    }
  }

  void CheckLayout() {
    if (store_->LastStream() != static_cast<int64_t>(model_.size()) - 1) {
      return Fail("last stream " + std::to_string(store_->LastStream()) + ", model " +
                  std::to_string(static_cast<int64_t>(model_.size()) - 1));
    }
    for (uint32_t s = 0; s < model_.size(); ++s) {
      if (store_->StreamExists(s) != model_[s].has_value())
        return Fail("stream " + std::to_string(s) + " exists?");
      if (model_[s] && store_->StreamLength(s) != model_[s]->size()) {
        return Fail("stream " + std::to_string(s) + " has length " +
                    std::to_string(store_->StreamLength(s)) + ", model " +
                    std::to_string(model_[s]->size()));
      }
    }
  }

  void CheckAll(const char* when) {
    CheckLayout();
    for (uint32_t s = 0; s < model_.size() && failure_.empty(); ++s) {
      if (!model_[s]) continue;
      std::vector<uint8_t> back(model_[s]->size());
      store_->Read(s, 0, static_cast<uint32_t>(back.size()), back.data());
      if (back != *model_[s])
        Fail(std::string(when) + ": stream " + std::to_string(s) + " differs");
    }
  }

  // The session dies without closing: the next open rolls the file back to
  // what the last closed session left.
  void Crash() {
    store_->Abandon();
    store_ = nullptr;
    const platform::Status rolled_back = RollBack(path_);
    if (!rolled_back.ok()) return Fail("roll back: " + rolled_back.ToString());
    model_ = committed_;
    if (!OpenStore(true, "open after the rollback")) return;
    CheckAll("after a rollback");
    store_->Close();
    OpenStore(false, "reopen for writing");
  }

  // Closes the session and opens the file again; read-only sessions check
  // everything and then go back to writing.
  void Reopen(bool read_only) {
    store_->Close();
    store_ = nullptr;
    committed_ = model_;
    if (!OpenStore(read_only, "reopen") || !read_only) return;
    CheckAll("after reopening");
    store_->Close();
    OpenStore(false, "reopen for writing");
  }

  bool OpenStore(bool read_only, const char* what) {
    auto opened = CBlockStore::Open(path_, read_only, cache_bytes_);
    store_ = opened.ok() ? *opened : nullptr;
    if (!opened.ok()) Fail(std::string(what) + ": " + opened.status().ToString());
    return opened.ok();
  }

  std::string path_;
  Choices& choices_;
  uint32_t cache_bytes_ = 0;
  fw::CRef<CBlockStore> store_;
  Model model_;
  Model committed_;  // what the last closed session left
  uint32_t steps_ = 0;
  uint32_t sessions_ = 0;  // reopenings and crashes asked for
  uint32_t writes_ = 0;
  std::string failure_;
};

}  // namespace

std::string RunStoreModel(const std::string& path, const uint8_t* bytes, size_t size) {
  // Nothing here cuts power, and a run closes hundreds of sessions.
  platform::FaultyFileSystem no_waits(platform::HostFileSystem());
  no_waits.SkipSyncs(true);
  platform::ScopedFileSystem scope(no_waits);
  Choices choices(bytes, size);
  return Run(path, choices).Go();
}

}  // namespace poi::testing
