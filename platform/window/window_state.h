// The process-wide state of the window layer (private).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "message_queue.h"
#include "platform/window.h"
#include "platform/window_table.h"

namespace platform::internal {

struct WindowRecord {
  WindowHandle handle = kNoWindow;
  std::u16string class_name;
  std::u16string title;
  WindowProcedure procedure = nullptr;
  void* data = nullptr;
  uint32_t style = 0;
  WindowRect rect;
  bool visible = false;
  bool enabled = true;
  bool top_most = false;
  bool invalid = false;
  std::shared_ptr<MessageQueue> queue;  // of the owner thread
  // The listing in the emulated device's window table, if any.
  std::shared_ptr<WindowRegistration> registration;
};

struct LayerState {
  // Guards every field. Taken before a queue's mutex, never after.
  std::mutex mutex;
  std::vector<WindowClass> classes;
  std::map<WindowHandle, WindowRecord> windows;
  std::vector<WindowHandle> z_order;  // front-most first
  WindowHandle next_handle = 1;
  WindowHandle capture = kNoWindow;
  WindowHandle foreground = kNoWindow;
  std::unique_ptr<Display> display;
  std::weak_ptr<MessageQueue> display_owner;
  NamedPointResolver resolver;
  uintptr_t buttons = 0;  // key-state flags of the pointer buttons held
  int32_t pointer_x = 0;
  int32_t pointer_y = 0;

  WindowRecord* Find(WindowHandle window) {
    auto it = windows.find(window);
    return it == windows.end() ? nullptr : &it->second;
  }
};

// Never destroyed: threads may still post while the process ends.
LayerState& Layer();

// Queues `message` on `queue` and wakes its owner; false when it has ended.
bool PostTo(const std::shared_ptr<MessageQueue>& queue, const Message& message);
// Calls the window's current procedure, outside the layer lock.
intptr_t CallProcedure(const Message& message);
// The display when the calling thread owns it, else null.
Display* OwnedDisplay(const std::shared_ptr<MessageQueue>& queue);
// Routes display input (the sink handed to Display::PumpInput).
InputSink& InputRouter();
// The front-most visible window, or kNoWindow. Called with the lock held.
WindowHandle FrontWindow(LayerState& layer);
// An invalid window of `queue` matching the filter, or kNoWindow.
WindowHandle InvalidWindowOf(const MessageQueue* queue, WindowHandle filter);
// Brings the windows of `queue` that other programs asked for to the
// foreground; returns whether `queue` has listed windows at all (their
// requests are then worth looking for again later).
bool ServeForegroundRequests(const MessageQueue* queue);

}  // namespace platform::internal
