/*
 * Stress and lifecycle tests for CDisplayWorker on a headless display. CLoadWindow counts ticks,
 * posts and sends. It records a fault when a tick comes from another worker, when a tick comes
 * before the previous one was handled, or when a thread's posts arrive lost, doubled or out of
 * order. One test floods the window from four threads while a synchronised worker ticks every
 * millisecond, then checks that each message arrived exactly once. The others check that a simple
 * worker stops while blocked in a send, and that restarting drops a queued tick.
 */
#include "ui/display_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/headless_display.h"
#include "ui/window.h"

namespace fw {
namespace {

using namespace platform;

constexpr uint32_t kPosted = kMsgPrivate + 100;
constexpr uint32_t kSent = kMsgPrivate + 101;
constexpr int kThreads = 4;
constexpr int kPerThread = 2000;
// Every fourth post is followed by a send, so 4 x 2000 posts come with 2000 sends.
constexpr int kSendEvery = 4;

// Counts what arrives: each thread's posts in order, sends, and ticks.
class CLoadWindow : public CWindow {
 public:
  CWindowClassInfo ClassInformation() override { return {0, kStylePopup, 0, u"LoadTestWindow"}; }

  bool WindowProcedure(uint32_t message, uintptr_t wparam, intptr_t lparam,
                       intptr_t* result) override {
    switch (message) {
      case kMsgTick: {
        auto* w = reinterpret_cast<CDisplayWorker*>(wparam);
        if (w != worker) ++faults;
        // The worker issues the next tick only after this one is handled.
        if (w->TicksIssued() != ticks + 1) ++faults;
        ++ticks;
        w->TickHandled();
        return true;
      }
      case kPosted: {
        // The sender packs its thread index from bit 20 up and the sequence in the low 20 bits.
        // 2000 fits well below 2^20.
        const int thread = static_cast<int>(wparam >> 20), seq = static_cast<int>(wparam & 0xFFFFF);
        if (seq != next[thread]) ++faults;  // lost, doubled or out of order
        next[thread] = seq + 1;
        ++posts;
        return true;
      }
      case kSent:
        ++sends;
        *result = static_cast<intptr_t>(wparam) * 2 + 1;
        return true;
      default:
        return CWindow::WindowProcedure(message, wparam, lparam, result);
    }
  }

  CDisplayWorker* worker = nullptr;
  int64_t ticks = 0;
  int posts = 0;
  int sends = 0;
  int faults = 0;
  // The next sequence number expected from each thread. After a full run each entry equals
  // kPerThread.
  int next[kThreads] = {};
};

void UseHeadless() {
  InstallDisplay(
      std::make_unique<HeadlessDisplay>(32, 32, std::vector<ScriptCommand>{}, "", false));
}

TEST(DisplayWorker, PostsAndSendsFromManyThreadsArriveOnceEachWhileTicksRun) {
  UseHeadless();
  auto window = MakeRef<CLoadWindow>();
  window->Create(kNoWindow);
  auto worker = MakeRef<CDisplayWorker>(true);
  window->worker = worker.get();
  // A 1 ms period yields many ticks while the posts and sends are in flight.
  worker->Start(window->Handle(), 1);

  std::atomic<int> wrong_results{0};
  std::vector<std::thread> threads;
  const WindowHandle target = window->Handle();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, target, &wrong_results] {
      for (int i = 0; i < kPerThread; ++i) {
        PostMessage(target, kPosted, static_cast<uintptr_t>(t) << 20 | i, 0);
        if (i % kSendEvery == 0) {
          const uintptr_t value = static_cast<uintptr_t>(t * kPerThread + i);
          if (SendMessage(target, kSent, value, 0) != static_cast<intptr_t>(value * 2 + 1))
            ++wrong_results;
        }
      }
    });
  }
  Message m;
  // Dispatches until every post and send has arrived and at least 20 ticks were handled.
  while (window->posts < kThreads * kPerThread ||
         window->sends < kThreads * kPerThread / kSendEvery || window->ticks < 20) {
    ASSERT_TRUE(GetMessage(&m));
    DispatchMessage(m);
  }
  for (auto& t : threads) t.join();
  worker->Stop();

  EXPECT_EQ(window->faults, 0);
  EXPECT_EQ(wrong_results.load(), 0);
  EXPECT_EQ(window->posts, kThreads * kPerThread);
  EXPECT_EQ(window->sends, kThreads * kPerThread / kSendEvery);
  // Every tick issued was handled or taken back by the stop; none is left.
  EXPECT_EQ(window->ticks + worker->TicksRemoved(), worker->TicksIssued());
  // Stop left no tick in the queue.
  EXPECT_FALSE(PeekMessage(&m, kNoWindow, kMsgTick, kMsgTick, false));
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(window->next[t], kPerThread);
}

TEST(DisplayWorker, ASimpleWorkerSendsAndStopsEvenWhileWaitingInASend) {
  UseHeadless();
  auto window = MakeRef<CLoadWindow>();
  window->Create(kNoWindow);
  auto worker = MakeRef<CDisplayWorker>(false);
  window->worker = worker.get();
  worker->Start(window->Handle(), 1);
  Message m;
  // Sent ticks are handled inside the retrieval; a private post ends the wait.
  while (window->ticks < 5) {
    ServeSentMessages();
    std::this_thread::yield();
  }
  // No loop runs now: the worker soon waits in its send, and Stop serves it.
  worker->Stop();
  EXPECT_FALSE(worker->Running());
  EXPECT_EQ(window->faults, 0);
  const int64_t ticks = window->ticks;
  ServeSentMessages();
  EXPECT_EQ(window->ticks, ticks);  // nothing more comes
  (void)m;
}

TEST(DisplayWorker, StartingAgainRestartsWithTheNewPeriodAndDropsQueuedTicks) {
  UseHeadless();
  auto window = MakeRef<CLoadWindow>();
  window->Create(kNoWindow);
  auto worker = MakeRef<CDisplayWorker>(true);
  window->worker = worker.get();
  worker->Start(window->Handle(), 60000);
  // No loop is dispatching, so the first thread's tick is still queued. The restart's Stop removes
  // it, and the new thread posts one more, which the last Stop removes as well. issued_ is not
  // reset by Start, so it reaches 2.
  worker->Start(window->Handle(), 125);  // the first tick is still queued: it goes
  EXPECT_EQ(worker->TicksRemoved(), 1);
  EXPECT_EQ(worker->Period(), 125);
  worker->Stop();
  Message m;
  EXPECT_FALSE(PeekMessage(&m, kNoWindow, kMsgTick, kMsgTick, false));
  EXPECT_EQ(worker->TicksIssued(), 2);
}

}  // namespace
}  // namespace fw
