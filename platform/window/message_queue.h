// The message queue of one user-interface thread (private to the window
// layer).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/window.h"

namespace platform::internal {

class MessageQueue;

// A message sent from another thread, waiting on the sender's stack.
struct SentMessage {
  Message message;
  intptr_t result = 0;
  bool done = false;                     // under waiter->mutex
  std::shared_ptr<MessageQueue> waiter;  // the sender's queue
};

class MessageQueue {
 public:
  // Every field is guarded by `mutex`.
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Message> posted;
  std::deque<SentMessage*> sent;
  bool quit = false;
  int32_t quit_code = 0;
  bool alive = true;
  // Counts every change a waiting owner must look at.
  uint64_t serial = 0;

  // Hands `result` to the sender of `message` and wakes it; `message` may be
  // gone as soon as this returns.
  static void Complete(SentMessage* message, intptr_t result);
  // The owner thread ended: pending senders get 0, posted messages go.
  void Shutdown();
};

// The calling thread's queue, made on first use.
std::shared_ptr<MessageQueue> ThisQueue();

}  // namespace platform::internal
