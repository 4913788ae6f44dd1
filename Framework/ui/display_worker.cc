/*
 * Runs a background thread that delivers a tick message to a window every period milliseconds, in
 * one of two modes. In simple mode it sends each tick, blocking until the window thread handles
 * it, then waits out the rest of the period. In synchronised mode it posts the tick and waits for
 * TickHandled before waiting out the rest, so at most one of its ticks is outstanding. A mutex and
 * condition variable share stop_, handled_ and ended_ between thread and owner. Start stops any
 * running thread first, and Stop serves sent messages until the thread ends, then joins it.
 */
#include "ui/display_worker.h"

#include <algorithm>
#include <chrono>

namespace fw {
namespace {

using Clock = std::chrono::steady_clock;

// What is left of `period` ms since `start`, at least 0.
int32_t Rest(Clock::time_point start, int32_t period) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  // For example, period 125 with 40 ms elapsed gives 85. With 200 ms elapsed it gives 0, so the
  // wait only checks for a stop.
  return static_cast<int32_t>(std::max<int64_t>(period - elapsed.count(), 0));
}

}  // namespace

CDisplayWorker::CDisplayWorker(bool synchronised) : synchronised_(synchronised) {}

CDisplayWorker::~CDisplayWorker() { Stop(); }

void CDisplayWorker::Start(platform::WindowHandle window, int32_t period) {
  Stop();
  window_ = window;
  // The loop reloads the period on each round.
  period_.store(period);
  // The thread captures this, so the worker must outlive it. The destructor's Stop joins the
  // thread first.
  thread_ = std::thread([this] { synchronised_ ? RunSynchronised() : RunSimple(); });
}

bool CDisplayWorker::WaitForStop(int32_t ms) {
  std::unique_lock lock(mutex_);
  // True if stop_ was set before the timeout, false on timeout.
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop_; });
}

bool CDisplayWorker::WaitForStopOrHandled() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stop_ || handled_; });
  if (stop_) return true;
  // Reset here so the next tick needs its own TickHandled.
  handled_ = false;
  return false;
}

void CDisplayWorker::RunSimple() {
  for (;;) {
    const auto start = Clock::now();
    // Counted before delivery, so while the window handles tick n, TicksIssued is already n.
    ++issued_;
    platform::SendMessage(window_, kMsgTick, reinterpret_cast<uintptr_t>(this), 0);
    // Rest measures from before the send, so a slow handler shortens the following wait.
    if (WaitForStop(Rest(start, period_.load()))) break;
  }
  std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

void CDisplayWorker::RunSynchronised() {
  for (;;) {
    const auto start = Clock::now();
    {
      // Cleared before the post, so the first tick is waited for too.
      std::lock_guard lock(mutex_);
      handled_ = false;
    }
    ++issued_;
    platform::PostMessage(window_, kMsgTick, reinterpret_cast<uintptr_t>(this), 0);
    // A stop while the tick is unhandled ends the loop without waiting for the handling.
    if (WaitForStopOrHandled()) break;
    if (WaitForStop(Rest(start, period_.load()))) break;
  }
  std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

void CDisplayWorker::TickHandled() {
  // In simple mode the return of the send already marks the tick handled.
  if (!synchronised_) return;
  std::lock_guard lock(mutex_);
  handled_ = true;
  changed_.notify_all();
}

void CDisplayWorker::Stop() {
  // A worker never started, or already stopped, returns at once.
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }
  // A simple-mode worker may be waiting in a send to this very thread: serve
  // it while the worker ends.
  for (;;) {
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, std::chrono::milliseconds(5), [&] { return ended_; })) break;
    lock.unlock();
    platform::ServeSentMessages();
  }
  thread_.join();
  std::lock_guard lock(mutex_);
  // Cleared so the same worker can be started again.
  stop_ = ended_ = false;
  if (synchronised_) {
    handled_ = true;
    // Takes back ticks still queued for the window. TicksRemoved adds them up, so issued equals
    // handled plus removed.
    removed_ += platform::RemoveMessages(window_, kMsgTick, kMsgTick);
  }
}

}  // namespace fw
