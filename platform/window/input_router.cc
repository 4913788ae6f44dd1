// The routing of display input: pointer events to the window under the
// pointer (or the one holding the capture), keys, the wheel and the close
// command to the foreground window, else the front-most one.
#include "platform/window_messages.h"
#include "window_state.h"

namespace platform::internal {
namespace {

// Half-open test: a point on the right or bottom edge is outside, and a rect with zero or negative
// width or height contains nothing. For example, (10, 10, 20, 20) contains (29, 29) but not (30,
// 10).
bool Contains(const WindowRect& r, int32_t x, int32_t y) {
  return x >= r.x && y >= r.y && x - r.x < r.width && y - r.y < r.height;
}

// Turns each display event into at most one window message, chosen under the layer mutex, then
// posts it to the target's queue once the lock is released.
class Router final : public InputSink {
 public:
  void Input(const InputEvent& event) override {
    auto& layer = Layer();
    std::shared_ptr<MessageQueue> queue;
    Message message;
    {
      std::lock_guard lock(layer.mutex);
      // Route reads and updates the layer's pointer position and button state, so it runs under
      // the lock. An event that no window takes is dropped here.
      if (!Route(layer, event, &message)) return;
      // Holding the queue as a shared_ptr keeps it alive for PostTo after the lock is dropped.
      queue = layer.Find(message.window)->queue;
    }
    PostTo(queue, message);
  }

 private:
  // The final return covers a Button value outside the enum.
  static uintptr_t ButtonFlag(InputEvent::Button button) {
    switch (button) {
      case InputEvent::kLeft:
        return kKeyStateLeft;
      case InputEvent::kMiddle:
        return kKeyStateMiddle;
      case InputEvent::kRight:
        return kKeyStateRight;
    }
    return 0;
  }

  static uint32_t PointerMessage(const InputEvent& event) {
    static constexpr uint32_t kDown[] = {kMsgLeftDown, kMsgMiddleDown, kMsgRightDown};
    static constexpr uint32_t kUp[] = {kMsgLeftUp, kMsgMiddleUp, kMsgRightUp};
    if (event.kind == InputEvent::kPointerMove) return kMsgPointerMove;
    // Indexes by the Button value (kLeft 0, kMiddle 1, kRight 2), matching the array order, so a
    // right-button down gives kMsgRightDown.
    return (event.kind == InputEvent::kPointerDown ? kDown : kUp)[event.button];
  }

  // The window that takes keys, the wheel and the close command.
  static WindowHandle KeyTarget(LayerState& layer) {
    // The foreground window takes keys only while it is visible and enabled. Otherwise the front
    // window takes them if it is enabled, else no window does.
    const WindowRecord* fg = layer.Find(layer.foreground);
    if (fg && fg->visible && fg->enabled) return layer.foreground;
    WindowHandle front = FrontWindow(layer);
    const WindowRecord* record = layer.Find(front);
    return record && record->enabled ? front : kNoWindow;
  }

  static bool Route(LayerState& layer, const InputEvent& event, Message* message) {
    const uintptr_t modifiers =
        (event.shift ? kKeyStateShift : 0) | (event.control ? kKeyStateControl : 0);
    switch (event.kind) {
      case InputEvent::kPointerDown:
      case InputEvent::kPointerUp:
      case InputEvent::kPointerMove: {
        // Buttons are updated before the message is built, so its flags show the buttons held
        // after the event: a left down carries kKeyStateLeft, and a left up no longer does.
        if (event.kind == InputEvent::kPointerDown) layer.buttons |= ButtonFlag(event.button);
        if (event.kind == InputEvent::kPointerUp) layer.buttons &= ~ButtonFlag(event.button);
        layer.pointer_x = event.x;
        layer.pointer_y = event.y;
        // A capture window that still exists gets every pointer event, even outside its rect, so
        // its client coordinates can be negative.
        WindowHandle target = layer.capture;
        if (!layer.Find(target)) {
          target = kNoWindow;
          // Searches z_order in order. The first visible window under the pointer ends the search,
          // so a disabled one there swallows the event instead of passing it to windows behind.
          for (WindowHandle h : layer.z_order) {
            const WindowRecord* r = layer.Find(h);
            if (r->visible && Contains(r->rect, event.x, event.y)) {
              if (r->enabled) target = h;
              break;
            }
          }
        }
        const WindowRecord* record = layer.Find(target);
        if (!record) return false;
        *message = Message{target, PointerMessage(event), layer.buttons | modifiers,
                           PackPoint(event.x - record->rect.x, event.y - record->rect.y)};
        return true;
      }
      case InputEvent::kWheel: {
        WindowHandle target = KeyTarget(layer);
        if (target == kNoWindow) return false;
        // The delta goes into wparam's high 16 bits: -120 becomes 0xFF88, giving 0xFF880000 plus
        // the flags. The point is the last pointer position in screen coordinates.
        const uintptr_t delta = static_cast<uint16_t>(event.code);
        *message = Message{target, kMsgWheel, delta << 16 | layer.buttons | modifiers,
                           PackPoint(layer.pointer_x, layer.pointer_y)};
        return true;
      }
      case InputEvent::kKeyDown:
      case InputEvent::kKeyUp:
      case InputEvent::kCharacter: {
        WindowHandle target = KeyTarget(layer);
        if (target == kNoWindow) return false;
        const uint32_t id = event.kind == InputEvent::kKeyDown ? kMsgKeyDown
                            : event.kind == InputEvent::kKeyUp ? kMsgKeyUp
                                                               : kMsgChar;
        *message = Message{target, id, static_cast<uintptr_t>(event.code), 0};
        return true;
      }
      case InputEvent::kClose: {
        WindowHandle target = KeyTarget(layer);
        if (target == kNoWindow) return false;
        *message = Message{target, kMsgSysCommand, kSysCommandClose, 0};
        return true;
      }
    }
    return false;
  }
};

}  // namespace

// One router serves the whole process and is built on the first call.
InputSink& InputRouter() {
  static Router router;
  return router;
}

}  // namespace platform::internal
