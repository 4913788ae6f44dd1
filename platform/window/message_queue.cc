// Message queues: posting, sending between threads, retrieval and removal.
#include "message_queue.h"

#include <algorithm>

#include "window_state.h"

namespace platform {
namespace internal {
namespace {

// The longest single wait in GetMessage while ServeForegroundRequests reports true.
constexpr int32_t kForegroundPollMs = 250;

// Shuts the thread's queue down when the thread ends.
struct QueueHolder {
  std::shared_ptr<MessageQueue> queue;
  // Runs at thread exit. Senders still blocked on this thread are completed with 0, and later
  // posts are refused. The shared_ptr keeps the queue object alive for anyone else still holding
  // it.
  ~QueueHolder() {
    if (queue) queue->Shutdown();
  }
};
// One holder per thread, destroyed when that thread ends.
thread_local QueueHolder t_holder;

// A range of 0 to 0 matches any id. For example, id 1250 lies in 1200 to 1300, and id 5 lies in 0
// to 0.
bool InRange(uint32_t id, uint32_t first, uint32_t last) {
  return (first == 0 && last == 0) || (id >= first && id <= last);
}

bool Matches(const Message& m, WindowHandle window, uint32_t first, uint32_t last) {
  // kNoWindow as the filter matches messages for any window.
  return (window == kNoWindow || m.window == window) && InRange(m.id, first, last);
}

// Serves the messages other threads sent to `queue`; `lock` holds its mutex
// and is held again on return.
void ServeSent(MessageQueue& queue, std::unique_lock<std::mutex>& lock) {
  // Each message is popped before the unlock, so a nested ServeSent reached from inside the
  // procedure cannot serve it twice. The mutex is released around the call so the procedure can
  // post to or send to this queue.
  while (!queue.sent.empty()) {
    SentMessage* sent = queue.sent.front();
    queue.sent.pop_front();
    lock.unlock();
    intptr_t result = CallProcedure(sent->message);
    // After Complete the SentMessage may already be gone, because it lives on the sender's stack.
    MessageQueue::Complete(sent, result);
    lock.lock();
  }
}

struct TakeResult {
  // wait_hint stays -1, meaning no time limit, unless the display gave one.
  bool found = false;
  int32_t wait_hint = -1;  // from the display: how long a wait may last
};

// One retrieval round, in the order the header gives.
TakeResult Take(const std::shared_ptr<MessageQueue>& queue, Message* out, WindowHandle window,
                uint32_t first, uint32_t last, bool remove, uint64_t* serial_seen) {
  TakeResult result;
  // Only a call with no window and no range filter may count as idle, and only idle pumps let a
  // script step in PumpInput.
  const bool unfiltered = window == kNoWindow && first == 0 && last == 0;
  for (;;) {
    bool quit = false;
    int32_t quit_code = 0;
    uint64_t serial = 0;
    {
      std::unique_lock lock(queue->mutex);
      ServeSent(*queue, lock);
      auto it = std::find_if(queue->posted.begin(), queue->posted.end(),
                             [&](const Message& m) { return Matches(m, window, first, last); });
      // Posted messages come out in posting order, and the first match wins; a peek without
      // removal leaves it in place.
      if (it != queue->posted.end()) {
        *out = *it;
        if (remove) queue->posted.erase(it);
        result.found = true;
        return result;
      }
      quit = queue->quit;
      quit_code = queue->quit_code;
      // The snapshot lets the code below, and GetMessage's wait, see whether anything arrived
      // while the mutex was free.
      serial = queue->serial;
      *serial_seen = serial;
    }
    const WindowHandle paint = InvalidWindowOf(queue.get(), window);
    if (Display* display = OwnedDisplay(queue)) {
      // Idle means nothing is left to hand out: no filter, no pending quit, and no window waiting
      // for paint.
      const bool idle = unfiltered && !quit && paint == kNoWindow;
      result.wait_hint = display->PumpInput(InputRouter(), idle);
      bool changed;
      {
        std::lock_guard lock(queue->mutex);
        changed = queue->serial != serial;
      }
      // When pumping changed the queue, the loop goes round so that new input comes out before
      // quit or paint. An idle hint of 0 means the display has more to give at once, such as the
      // release that follows a scripted press.
      if (changed || (idle && result.wait_hint == 0)) continue;
    }
    // Quit comes out only after every matching posted message. Removing it clears the flag; a peek
    // leaves the flag set.
    if (quit && InRange(kMsgQuit, first, last)) {
      *out = Message{kNoWindow, kMsgQuit, static_cast<uintptr_t>(quit_code), 0};
      if (remove) {
        std::lock_guard lock(queue->mutex);
        queue->quit = false;
      }
      result.found = true;
      return result;
    }
    // Paint is built afresh on each call while the window stays invalid and is not kept in the
    // queue, so `remove` has no effect on it. It ends once the window is validated.
    if (paint != kNoWindow && InRange(kMsgPaint, first, last)) {
      *out = Message{paint, kMsgPaint, 0, 0};
      result.found = true;
    }
    return result;
  }
}

}  // namespace

void MessageQueue::Complete(SentMessage* message, intptr_t result) {
  // The waiter is copied first because `message` can vanish once `done` is set and the mutex is
  // released, while the queue is still needed for the notify.
  std::shared_ptr<MessageQueue> waiter = message->waiter;
  {
    std::lock_guard lock(waiter->mutex);
    message->result = result;
    message->done = true;
    // Bumping serial wakes waits whose predicate compares serial, as GetMessage's does.
    ++waiter->serial;
  }
  waiter->changed.notify_all();
}

// Sets alive to false, so PostTo returns false and SendMessage returns 0 from then on. Pending
// senders are completed outside the mutex because Complete locks each sender's own queue.
void MessageQueue::Shutdown() {
  std::deque<SentMessage*> pending;
  {
    std::lock_guard lock(mutex);
    alive = false;
    posted.clear();
    pending.swap(sent);
  }
  for (SentMessage* message : pending) Complete(message, 0);
}

// Made lazily on the first call from each thread and kept by that thread's holder.
std::shared_ptr<MessageQueue> ThisQueue() {
  if (!t_holder.queue) t_holder.queue = std::make_shared<MessageQueue>();
  return t_holder.queue;
}

bool PostTo(const std::shared_ptr<MessageQueue>& queue, const Message& message) {
  {
    std::lock_guard lock(queue->mutex);
    if (!queue->alive) return false;
    queue->posted.push_back(message);
    ++queue->serial;
  }
  // Both the condition variable, for an owner waiting without a display, and the display, for an
  // owner blocked in WaitForInput, are woken.
  queue->changed.notify_all();
  if (Display* display = OwnedDisplay(queue)) display->Wake();
  return true;
}

}  // namespace internal

using internal::Layer;
using internal::MessageQueue;
using internal::ThisQueue;

bool PostMessage(WindowHandle window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
  std::shared_ptr<MessageQueue> queue;
  {
    // The layer mutex is released before the queue mutex is taken, so these two locks are not held
    // together here.
    auto& layer = Layer();
    std::lock_guard lock(layer.mutex);
    auto* record = layer.Find(window);
    if (!record) return false;
    queue = record->queue;
  }
  return internal::PostTo(queue, Message{window, id, wparam, lparam});
}

// Returns the procedure's result, or 0 when the window is unknown or its owning thread has ended.
intptr_t SendMessage(WindowHandle window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
  std::shared_ptr<MessageQueue> target;
  {
    auto& layer = Layer();
    std::lock_guard lock(layer.mutex);
    auto* record = layer.Find(window);
    if (!record) return 0;
    target = record->queue;
  }
  const Message message{window, id, wparam, lparam};
  std::shared_ptr<MessageQueue> self = ThisQueue();
  // A send to the caller's own thread is a plain call with no queueing.
  if (target == self) return internal::CallProcedure(message);

  // `sent` lives on this stack while `target` holds its address; the loop below returns only after
  // `done` is set, either by the owner serving it or by Shutdown.
  internal::SentMessage sent{message, 0, false, self};
  {
    std::lock_guard lock(target->mutex);
    if (!target->alive) return 0;
    target->sent.push_back(&sent);
    ++target->serial;
  }
  target->changed.notify_all();
  if (Display* display = internal::OwnedDisplay(target)) display->Wake();

  std::unique_lock lock(self->mutex);
  for (;;) {
    if (sent.done) return sent.result;
    // While waiting, the thread serves sends aimed at itself, so two threads sending to each other
    // both go on.
    if (!self->sent.empty()) {
      internal::ServeSent(*self, lock);
      continue;
    }
    self->changed.wait(lock);
  }
}

// Quit is a flag, not a posted message. A second call only replaces the code, and the quit is
// delivered after posted messages.
void PostQuitMessage(int32_t code) {
  std::shared_ptr<MessageQueue> queue = ThisQueue();
  {
    std::lock_guard lock(queue->mutex);
    queue->quit = true;
    queue->quit_code = code;
    ++queue->serial;
  }
  queue->changed.notify_all();
}

bool GetMessage(Message* message) {
  std::shared_ptr<MessageQueue> queue = ThisQueue();
  for (;;) {
    uint64_t serial = 0;
    auto taken = internal::Take(queue, message, kNoWindow, 0, 0, true, &serial);
    // GetMessage returns false only for quit.
    if (taken.found) return message->id != kMsgQuit;
    // Windows listed for other programs look for their foreground requests
    // whenever the thread would wait, and at least every kForegroundPollMs.
    if (internal::ServeForegroundRequests(queue.get())) {
      // Caps the hint so foreground requests are looked at again within kForegroundPollMs even
      // when the display would wait longer.
      if (taken.wait_hint < 0 || taken.wait_hint > internal::kForegroundPollMs) {
        taken.wait_hint = internal::kForegroundPollMs;
      }
    }
    Display* display = internal::OwnedDisplay(queue);
    // SdlDisplay's WaitForInput returns true every time, so with it the thread goes round to Take
    // again and does not use the condition variable.
    if (display && display->WaitForInput(taken.wait_hint)) continue;
    std::unique_lock lock(queue->mutex);
    // The predicate compares against the serial Take saw, so a change made between Take releasing
    // the mutex and this wait is not missed.
    auto changed = [&] { return queue->serial != serial; };
    if (taken.wait_hint < 0) {
      queue->changed.wait(lock, changed);
    } else {
      queue->changed.wait_for(lock, std::chrono::milliseconds(taken.wait_hint), changed);
    }
  }
}

// Never blocks. It serves sent messages and pumps the display once, as Take does.
bool PeekMessage(Message* message, WindowHandle window, uint32_t first, uint32_t last,
                 bool remove) {
  uint64_t serial = 0;
  return internal::Take(ThisQueue(), message, window, first, last, remove, &serial).found;
}

void ServeSentMessages() {
  std::shared_ptr<MessageQueue> queue = ThisQueue();
  std::unique_lock lock(queue->mutex);
  internal::ServeSent(*queue, lock);
}

intptr_t DispatchMessage(const Message& message) {
  // Messages with no window, such as quit, reach no procedure and give 0.
  if (message.window == kNoWindow) return 0;
  return internal::CallProcedure(message);
}

// With a window, this acts on that window's owner queue, which may belong to another thread;
// without one, it acts on the caller's queue for any window. It returns the number of posted
// messages removed, and touches neither the quit flag nor paint.
int32_t RemoveMessages(WindowHandle window, uint32_t first, uint32_t last) {
  std::shared_ptr<MessageQueue> queue = ThisQueue();
  if (window != kNoWindow) {
    auto& layer = Layer();
    std::lock_guard lock(layer.mutex);
    auto* record = layer.Find(window);
    if (!record) return 0;
    queue = record->queue;
  }
  std::lock_guard lock(queue->mutex);
  const size_t before = queue->posted.size();
  std::erase_if(queue->posted,
                [&](const Message& m) { return internal::Matches(m, window, first, last); });
  return static_cast<int32_t>(before - queue->posted.size());
}

void FlushPendingInput() {
  Message message;
  // Keys are drained first, then pointer messages. Every peek also pumps the display, so input
  // that arrives during the flush is dropped too.
  while (PeekMessage(&message, kNoWindow, kMsgFirstKey, kMsgLastKey, true)) {
  }
  while (PeekMessage(&message, kNoWindow, kMsgFirstPointer, kMsgLastPointer, true)) {
  }
}

}  // namespace platform
