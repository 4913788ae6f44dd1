/*
 * Keeps a copy of every written buffer and counts the ones not yet handed back; nothing is handed
 * back until a test calls CompleteOne, which runs the done callback on the calling thread. One
 * mutex guards the copies, the count and the closed flag, and the condition variable wakes
 * WaitForQueued when a write or Close changes the count.
 */
#include "platform/fake_wave_output.h"

#include <chrono>

namespace platform {

FakeWaveOutput::FakeWaveOutput(const WaveFormat& format, BufferDone done)
    : format_(format), done_(std::move(done)) {}

FakeWaveOutput::~FakeWaveOutput() { Close(); }

bool FakeWaveOutput::Write(const void* data, int32_t bytes) {
  if (bytes <= 0 || bytes % format_.FrameBytes() != 0) return false;
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  written_.emplace_back(p, p + bytes);
  ++queued_;
  changed_.notify_all();
  return true;
}

void FakeWaveOutput::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  // Close forgets the queued buffers, so a WaitForQueued for a positive count then ends only at
  // its timeout.
  queued_ = 0;
  changed_.notify_all();
}

int32_t FakeWaveOutput::Queued() const {
  std::lock_guard lock(mutex_);
  return queued_;
}

bool FakeWaveOutput::WaitForQueued(int32_t count, int32_t timeout_ms) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return queued_ >= count; });
}

bool FakeWaveOutput::CompleteOne() {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || queued_ == 0) return false;
    --queued_;
  }
  // Runs outside the lock, so the callback may call Write without blocking on the same mutex.
  if (done_) done_();
  return true;
}

std::vector<std::vector<uint8_t>> FakeWaveOutput::Written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

bool FakeWaveOutput::Closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace platform
