// The display-update worker: a thread that gives the display manager its
// heartbeat by sending the tick message kMsgTick to a window.
//
// Simple mode sends the tick and waits for it to be handled, then sleeps the
// rest of the period. Synchronised mode posts the tick and waits until
// TickHandled is called before it counts the next period, so ticks never
// pile up in the queue. The object itself is used from the user-interface
// thread; TickHandled may be called from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/ref_object.h"
#include "platform/window.h"

namespace fw {

// The first private message number plus 4; the first parameter is the
// worker.
inline constexpr uint32_t kMsgTick = platform::kMsgPrivate + 4;

class CDisplayWorker : public CRefObject {
 public:
  explicit CDisplayWorker(bool synchronised);

  // Stops a running thread, then ticks `window` every `period` ms.
  void Start(platform::WindowHandle window, int32_t period);
  // Ends the thread. In synchronised mode the ticks still queued for the
  // window are removed. Called on the window's thread, it keeps serving
  // messages sent to that thread while the worker finishes.
  void Stop();
  // The tick was handled (synchronised mode).
  void TickHandled();
  // The period from the next tick on.
  void SetPeriod(int32_t period) { period_.store(period); }

  bool Synchronised() const { return synchronised_; }
  bool Running() const { return thread_.joinable(); }
  int32_t Period() const { return period_.load(); }
  // Ticks sent or posted so far, and ticks removed by Stop.
  int64_t TicksIssued() const { return issued_.load(); }
  int64_t TicksRemoved() const { return removed_; }

 protected:
  ~CDisplayWorker() override;

 private:
  void RunSimple();
  void RunSynchronised();
  // Waits up to `ms` for the stop (-1: for the stop or the handled tick);
  // true when stopping.
  bool WaitForStop(int32_t ms);
  bool WaitForStopOrHandled();

  const bool synchronised_;
  platform::WindowHandle window_ = platform::kNoWindow;
  std::atomic<int32_t> period_{500};
  std::thread thread_;
  // Three manual-reset events under one lock: stop, ended, handled (which
  // starts signalled).
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  bool ended_ = false;
  bool handled_ = true;
  std::atomic<int64_t> issued_{0};
  int64_t removed_ = 0;
};

}  // namespace fw
