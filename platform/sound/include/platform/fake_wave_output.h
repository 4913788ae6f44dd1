// A hand-stepped wave output for tests: it keeps what is written and hands a
// buffer back only when the test says so, on the test's own thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/wave_output.h"

namespace platform {

class FakeWaveOutput final : public WaveOutput {
 public:
  FakeWaveOutput(const WaveFormat& format, BufferDone done);
  ~FakeWaveOutput() override;

  bool Write(const void* data, int32_t bytes) override;
  void Close() override;
  const char* name() const override { return "fake"; }

  // Buffers written and not handed back yet.
  int32_t Queued() const;
  // Waits up to `timeout_ms` until at least `count` buffers are queued; true
  // iff they are.
  bool WaitForQueued(int32_t count, int32_t timeout_ms) const;
  // Hands the oldest queued buffer back: runs the done callback on the
  // calling thread. False when none is queued or the output is closed.
  bool CompleteOne();
  // Every buffer written so far, in order.
  std::vector<std::vector<uint8_t>> Written() const;
  bool Closed() const;

 private:
  const WaveFormat format_;
  const BufferDone done_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::vector<uint8_t>> written_;
  int32_t queued_ = 0;
  bool closed_ = false;
};

}  // namespace platform
