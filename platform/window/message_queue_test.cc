/*
 * Exercises the public message calls on a 100 by 100 headless display. Each test gets a fresh
 * window from MakeWindow and an empty record of received messages. The tests cover filtering and
 * peeking, flushing input, removing a range, the place of quit and paint in the order, and a send
 * from another thread. They also cover two threads sending to each other, and sends to a thread
 * whose owner has ended. Cross-thread tests depend on the owner touching its queue, through
 * PeekMessage or GetMessage, for sends to be served.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "window_test_support.h"

namespace platform {
namespace {

using test::MakeWindow;
using test::Received;

class MessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseHeadless(100, 100);
    window_ = MakeWindow(0, 0, 10, 10, false);
    test::TakeReceived();
  }
  void TearDown() override { DestroyWindow(window_); }

  WindowHandle window_ = kNoWindow;
};

TEST_F(MessageQueueTest, PeekFiltersByWindowAndRangeAndKeepsUnlessAskedToRemove) {
  const WindowHandle other = MakeWindow(0, 0, 5, 5, false);
  PostMessage(window_, 1100, 1, 0);
  PostMessage(other, 1200, 2, 0);
  PostMessage(window_, 1300, 3, 0);
  Message m;
  // With no window filter, the first match in posting order is other's 1200, and it stays in the
  // queue because removal is off.
  ASSERT_TRUE(PeekMessage(&m, kNoWindow, 1200, 1300, false));
  EXPECT_EQ(m.wparam, 2u);
  // Filtering to window_ skips other's 1200 and removes the 1300.
  ASSERT_TRUE(PeekMessage(&m, window_, 1200, 1300, true));
  EXPECT_EQ(m.wparam, 3u);
  EXPECT_FALSE(PeekMessage(&m, window_, 1200, 1300, true));
  std::vector<uintptr_t> order;
  while (PeekMessage(&m, kNoWindow, 0, 0, true)) order.push_back(m.wparam);
  // What remains comes out in posting order.
  EXPECT_EQ(order, (std::vector<uintptr_t>{1, 2}));
  DestroyWindow(other);
}

TEST_F(MessageQueueTest, FlushingInputDropsKeysAndPointerMessagesOnly) {
  const uint32_t ids[] = {kMsgKeyDown,    kMsgPrivate + 4,  kMsgLeftDown,        kMsgChar,
                          kMsgWheel,      kMsgFirstKey - 1, kMsgLastPointer + 1, kMsgLastKey,
                          kMsgPointerMove};
  for (uint32_t id : ids) PostMessage(window_, id, 0, 0);
  FlushPendingInput();
  std::vector<uint32_t> left;
  Message m;
  while (PeekMessage(&m, kNoWindow, 0, 0, true)) left.push_back(m.id);
  // Ids just outside the key and pointer ranges survive, and the survivors keep their posting
  // order.
  EXPECT_EQ(left, (std::vector<uint32_t>{kMsgPrivate + 4, kMsgFirstKey - 1, kMsgLastPointer + 1}));
}

TEST_F(MessageQueueTest, RemovesARangeOfOneWindowAndCountsThem) {
  for (int i = 0; i < 3; ++i) PostMessage(window_, kMsgPrivate + 4, i, 0);
  PostMessage(window_, kMsgPrivate + 5, 0, 0);
  // first equal to last selects exactly one id, so the three matching posts go and the kMsgPrivate
  // + 5 post stays.
  EXPECT_EQ(RemoveMessages(window_, kMsgPrivate + 4, kMsgPrivate + 4), 3);
  Message m;
  ASSERT_TRUE(PeekMessage(&m, kNoWindow, 0, 0, true));
  EXPECT_EQ(m.id, kMsgPrivate + 5);
}

TEST_F(MessageQueueTest, QuitComesAfterThePostedMessagesWithItsCode) {
  // Posted before the 1100 message, but still expected after it.
  PostQuitMessage(7);
  PostMessage(window_, 1100, 0, 0);
  Message m;
  EXPECT_TRUE(GetMessage(&m));
  EXPECT_EQ(m.id, 1100u);
  EXPECT_FALSE(GetMessage(&m));
  EXPECT_EQ(m.id, kMsgQuit);
  // The quit code travels in wparam.
  EXPECT_EQ(m.wparam, 7u);
}

TEST_F(MessageQueueTest, PaintRequestsComeLastAndEndWhenValidated) {
  InvalidateWindow(window_);
  PostMessage(window_, 1100, 0, 0);
  Message m;
  ASSERT_TRUE(PeekMessage(&m, kNoWindow, 0, 0, true));
  EXPECT_EQ(m.id, 1100u);
  ASSERT_TRUE(PeekMessage(&m, kNoWindow, 0, 0, true));
  EXPECT_EQ(m.id, kMsgPaint);
  // Dispatching the paint validates the window, so the next peek finds nothing.
  DispatchMessage(m);
  EXPECT_FALSE(PeekMessage(&m, kNoWindow, 0, 0, true));
}

TEST_F(MessageQueueTest, SendFromAnotherThreadRunsOnTheOwnerAndReturnsTheResult) {
  auto result = std::async(std::launch::async, [&] { return SendMessage(window_, 1100, 5, 6); });
  // The send is served when the owner next looks at its queue.
  while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    Message m;
    if (PeekMessage(&m, kNoWindow, 0, 0, true)) DispatchMessage(m);
    std::this_thread::yield();
  }
  // The test expects 1000 above the id, so 1100 gives 2100.
  EXPECT_EQ(result.get(), 2100);
  EXPECT_EQ(test::TakeReceived(), (std::vector<Received>{{window_, 1100, 5, 6}}));
}

// The owner of `b` sends back to `a` while `a`'s owner waits in its own send.
WindowHandle g_back_to = kNoWindow;
// A plain function, so the target window has to come through the global g_back_to. On 1100 it
// sends 1200 back to window_, whose owner is at that moment blocked in its own SendMessage.
intptr_t SendBackProcedure(WindowHandle window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
  if (id == 1100) return SendMessage(g_back_to, 1200, 0, 0) + 1;
  return DefaultWindowProcedure(window, id, wparam, lparam);
}

TEST_F(MessageQueueTest, ThreadsSendingToEachOtherServeEachOther) {
  g_back_to = window_;
  std::promise<WindowHandle> made;
  std::thread owner([&] {
    DeclareWindowClass({u"SendBack", SendBackProcedure});
    WindowSpec spec;
    spec.class_name = u"SendBack";
    WindowHandle b = CreateWindow(spec);
    made.set_value(b);
    Message m;
    while (GetMessage(&m)) DispatchMessage(m);
    DestroyWindow(b);
  });
  const WindowHandle b = made.get_future().get();
  // The reply from window_ can arrive only because SendMessage serves incoming sends while it
  // waits.
  EXPECT_EQ(SendMessage(b, 1100, 0, 0), 2201);  // 1200 + 1000 from the recorder, + 1
  EXPECT_EQ(SendMessage(b, 1300, 0, 0), 0);     // the default handler
  // End the owner's loop from its own thread.
  SetWindowProcedure(b, [](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t {
    PostQuitMessage(0);
    return 0;
  });
  // The post wakes the owner's GetMessage loop; the new procedure posts quit on the owner's
  // thread, the loop ends and the thread exits.
  PostMessage(b, kMsgPrivate, 0, 0);
  owner.join();
  // Only the 1200 sent back reached window_.
  EXPECT_EQ(test::TakeReceived(), (std::vector<Received>{{window_, 1200, 0, 0}}));
}

// The owner never looks at its queue, so the send stays blocked until the thread exits and its
// holder's Shutdown completes it with 0.
TEST_F(MessageQueueTest, SendsToAThreadThatEndsReturnZero) {
  std::promise<WindowHandle> made;
  std::promise<void> release;
  std::thread owner([&] {
    WindowHandle w = MakeWindow(0, 0, 1, 1, false);
    made.set_value(w);
    release.get_future().wait();
  });
  const WindowHandle w = made.get_future().get();
  auto waiting = std::async(std::launch::async, [w] { return SendMessage(w, 1100, 0, 0); });
  // Still blocked after 20 ms, because nothing serves the owner's queue.
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  release.set_value();
  owner.join();
  EXPECT_EQ(waiting.get(), 0);
  // After the thread has ended, sends give 0 and posts fail, because the queue is no longer alive.
  EXPECT_EQ(SendMessage(w, 1100, 0, 0), 0);
  EXPECT_FALSE(PostMessage(w, 1100, 0, 0));
  DestroyWindow(w);
  EXPECT_TRUE(test::TakeReceived().empty());
}

}  // namespace
}  // namespace platform
