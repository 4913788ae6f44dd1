// Windows: classes, creation, placement, painting, capture and foreground.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/device.h"
#include "window_state.h"

namespace platform {
namespace internal {
namespace {

// Upper-cases ASCII letters only; any other character, accented letters included, is compared
// unchanged.
char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

// Lengths are compared first, then each character after folding, so "OnceOnly" matches "ONCEONLY".
bool SameClassName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

// The serial is bumped under the queue's mutex so a waiter checking it cannot miss the change;
// waiters are notified after that lock is dropped. OwnedDisplay takes the layer mutex, so callers
// must not hold it here, which is why layer functions collect queues and notify only after
// unlocking.
void Notify(const std::shared_ptr<MessageQueue>& queue) {
  {
    std::lock_guard lock(queue->mutex);
    ++queue->serial;
  }
  queue->changed.notify_all();
  if (Display* display = OwnedDisplay(queue)) display->Wake();
}

// Puts `record` at its place in the z-order: in front of every window, or of
// every window that is not top-most.
void Raise(LayerState& layer, const WindowRecord& record) {
  // Erasing first keeps each handle in the list once. A window that is not top-most goes after the
  // run of top-most ones at the front: raising B in [T1, T2, A] gives [T1, T2, B, A]. Every handle
  // in z_order must have a record, as Find's result is dereferenced unchecked.
  std::erase(layer.z_order, record.handle);
  auto at = layer.z_order.begin();
  if (!record.top_most) {
    while (at != layer.z_order.end() && layer.Find(*at)->top_most) ++at;
  }
  layer.z_order.insert(at, record.handle);
}

// Blackens a screen area that no window covers any longer and asks the
// visible windows over it to paint again. Called with the lock held.
std::vector<std::shared_ptr<MessageQueue>> Uncover(LayerState& layer, const WindowRect& area) {
  std::vector<std::shared_ptr<MessageQueue>> woken;
  Display* display = layer.display.get();
  if (!display) return woken;
  // The area is cut to the screen: x = -5 with width 10 on an 8-wide screen covers columns 0 to 4.
  const int32_t x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
  const int32_t x1 = std::min(area.x + area.width, display->width());
  const int32_t y1 = std::min(area.y + area.height, display->height());
  // Nothing of the area lies on screen, so nothing is blackened and no window is asked to repaint.
  if (x0 >= x1 || y0 >= y1) return woken;
  for (int32_t y = y0; y < y1; ++y) {
    std::fill_n(display->frame() + y * display->width() + x0, x1 - x0, uint16_t{0});
  }
  display->Present(x0, y0, x1 - x0, y1 - y0);
  for (auto& [handle, record] : layer.windows) {
    const WindowRect& r = record.rect;
    // Half-open overlap test: a window that only touches the edge of the area is not asked to
    // repaint.
    const bool meets = r.x < x1 && r.y < y1 && r.x + r.width > x0 && r.y + r.height > y0;
    if (record.visible && meets) {
      record.invalid = true;
      // Queues are returned rather than notified, since Notify must run without the layer lock; a
      // queue may appear more than once.
      woken.push_back(record.queue);
    }
  }
  return woken;
}

void UpdateDisplayVisibility(LayerState& layer) {
  // The display is shown only while at least one window in the z-order is visible.
  if (layer.display) layer.display->SetVisible(FrontWindow(layer) != kNoWindow);
}

// 480 by 272, unless a device is current, in which case its configured size is used.
void DefaultScreenSize(int32_t* width, int32_t* height) {
  *width = 480;
  *height = 272;
  if (Device* device = CurrentDevice()) {
    auto config = device->config();
    *width = config->width;
    *height = config->height;
  }
}

}  // namespace

LayerState& Layer() {
  // Created on first use and never freed in the shown code; every thread shares this one state,
  // guarded by its mutex.
  static LayerState* layer = new LayerState;
  return *layer;
}

intptr_t CallProcedure(const Message& message) {
  // The procedure is looked up under the lock and called without it, so it may call back into the
  // window layer; an unknown window or a missing procedure yields 0.
  WindowProcedure procedure = GetWindowProcedure(message.window);
  if (!procedure) return 0;
  return procedure(message.window, message.id, message.wparam, message.lparam);
}

Display* OwnedDisplay(const std::shared_ptr<MessageQueue>& queue) {
  auto& layer = Layer();
  std::lock_guard lock(layer.mutex);
  // Only the queue that installed the display gets it; once that queue is gone, the weak pointer
  // no longer matches and the result is null.
  if (!layer.display || layer.display_owner.lock() != queue) return nullptr;
  return layer.display.get();
}

WindowHandle FrontWindow(LayerState& layer) {
  // Caller holds the lock. The first visible handle in z-order is the front; hidden windows ahead
  // of it are skipped.
  for (WindowHandle h : layer.z_order) {
    if (layer.Find(h)->visible) return h;
  }
  return kNoWindow;
}

WindowHandle InvalidWindowOf(const MessageQueue* queue, WindowHandle filter) {
  auto& layer = Layer();
  std::lock_guard lock(layer.mutex);
  // Any invalid window of the queue qualifies when filter is kNoWindow; otherwise only the filter
  // window does.
  for (const auto& [handle, record] : layer.windows) {
    if (record.invalid && record.queue.get() == queue &&
        (filter == kNoWindow || filter == handle)) {
      return handle;
    }
  }
  return kNoWindow;
}

bool ServeForegroundRequests(const MessageQueue* queue) {
  // The windows are listed under the lock and served without it, because ShowWindow and
  // SetForegroundWindow take the lock themselves. The result says whether the queue has any
  // registered windows, not whether a request was served.
  std::vector<std::pair<WindowHandle, std::shared_ptr<WindowRegistration>>> listed;
  {
    auto& layer = Layer();
    std::lock_guard lock(layer.mutex);
    for (const auto& [handle, record] : layer.windows) {
      if (record.registration && record.queue.get() == queue)
        listed.emplace_back(handle, record.registration);
    }
  }
  for (auto& [handle, registration] : listed) {
    if (registration->TakeForegroundRequest()) {
      ShowWindow(handle, true, false);
      SetForegroundWindow(handle);
    }
  }
  return !listed.empty();
}

}  // namespace internal

using internal::Layer;
using internal::LayerState;
using internal::WindowRecord;

namespace {

// f(record) under the lock, or `missing` for an unknown window.
template <typename T, typename F>
T WithWindow(WindowHandle window, T missing, F&& f) {
  // The lock is held while f runs, so f must not call anything that takes the layer mutex.
  auto& layer = Layer();
  std::lock_guard lock(layer.mutex);
  WindowRecord* record = layer.Find(window);
  return record ? f(*record) : missing;
}

}  // namespace

bool DeclareWindowClass(const WindowClass& window_class) {
  // An empty name or a missing procedure is refused, and so is a name already declared in any
  // letter case: the first declaration stays.
  if (window_class.name.empty() || !window_class.procedure) return false;
  auto& layer = Layer();
  std::lock_guard lock(layer.mutex);
  for (const WindowClass& c : layer.classes) {
    if (internal::SameClassName(c.name, window_class.name)) return false;
  }
  layer.classes.push_back(window_class);
  return true;
}

bool IsWindowClassDeclared(std::u16string_view name) {
  auto& layer = Layer();
  std::lock_guard lock(layer.mutex);
  return std::any_of(layer.classes.begin(), layer.classes.end(),
                     [&](const WindowClass& c) { return internal::SameClassName(c.name, name); });
}

std::unique_ptr<Display> InstallDisplay(std::unique_ptr<Display> display) {
  auto& layer = Layer();
  std::lock_guard lock(layer.mutex);
  // The stored resolver is handed on, so a resolver set before the display was installed still
  // applies to it.
  if (display && layer.resolver) display->SetResolver(layer.resolver);
  // The previous display goes back to the caller, who then owns it.
  std::swap(display, layer.display);
  // The calling thread's queue becomes the owner, even when display is null.
  layer.display_owner = internal::ThisQueue();
  return display;
}

Display* CurrentDisplay() {
  auto& layer = Layer();
  std::lock_guard lock(layer.mutex);
  return layer.display.get();
}

void SetNamedPointResolver(NamedPointResolver resolver) {
  auto& layer = Layer();
  std::lock_guard lock(layer.mutex);
  layer.resolver = resolver;
  // The copy kept in the layer serves displays installed later.
  if (layer.display) layer.display->SetResolver(std::move(resolver));
}

int32_t ScreenWidth() {
  if (Display* display = CurrentDisplay()) return display->width();
  int32_t width, height;
  internal::DefaultScreenSize(&width, &height);
  return width;
}

int32_t ScreenHeight() {
  if (Display* display = CurrentDisplay()) return display->height();
  int32_t width, height;
  internal::DefaultScreenSize(&width, &height);
  return height;
}

WindowHandle CreateWindow(const WindowSpec& spec) {
  // Negative sizes are refused; a zero size is allowed.
  if (spec.width < 0 || spec.height < 0) return kNoWindow;
  // The first window creates a display from the environment at the default screen size, owned by
  // this thread's queue.
  if (!CurrentDisplay()) {
    int32_t width, height;
    internal::DefaultScreenSize(&width, &height);
    InstallDisplay(CreateDisplayFromEnvironment(width, height));
  }
  WindowHandle handle;
  {
    auto& layer = Layer();
    std::lock_guard lock(layer.mutex);
    auto c = std::find_if(layer.classes.begin(), layer.classes.end(), [&](const WindowClass& wc) {
      return internal::SameClassName(wc.name, spec.class_name);
    });
    // An unknown class leaves no record and uses up no handle, though a display installed just
    // above stays.
    if (c == layer.classes.end()) return kNoWindow;
    handle = layer.next_handle++;
    WindowRecord& record = layer.windows[handle];
    record.handle = handle;
    record.class_name = c->name;
    record.title = spec.title;
    record.procedure = c->procedure;
    record.style = spec.style;
    record.rect = {spec.x, spec.y, spec.width, spec.height};
    record.queue = internal::ThisQueue();
    internal::Raise(layer, record);
    // The window is registered as top-level only when a device is current, which is what lets
    // ServeForegroundRequests find it.
    if (Device* device = CurrentDevice()) {
      record.registration = RegisterTopLevelWindow(*device, record.class_name, record.title);
    }
  }
  // Shown after the lock is released, because ShowWindow takes the lock and sends messages.
  if (spec.style & kStyleVisible) ShowWindow(handle, true, true);
  return handle;
}

bool DestroyWindow(WindowHandle window) {
  if (!IsWindow(window)) return false;
  // kMsgDestroy is sent while the record still exists, so the procedure can still read the
  // window's data and title.
  SendMessage(window, kMsgDestroy, 0, 0);
  auto& layer = Layer();
  std::vector<std::shared_ptr<internal::MessageQueue>> woken;
  std::shared_ptr<internal::MessageQueue> queue;
  bool released_capture = false;
  {
    std::lock_guard lock(layer.mutex);
    WindowRecord* record = layer.Find(window);
    if (!record) return true;  // destroyed while handling kMsgDestroy
    queue = record->queue;
    if (record->visible) woken = internal::Uncover(layer, record->rect);
    std::erase(layer.z_order, window);
    layer.windows.erase(window);
    // Losing the foreground here sends no kMsgActivate, unlike hiding.
    if (layer.foreground == window) layer.foreground = kNoWindow;
    if (layer.capture == window) {
      layer.capture = kNoWindow;
      released_capture = true;
    }
    internal::UpdateDisplayVisibility(layer);
    if (released_capture && layer.display) layer.display->SetPointerCapture(false);
  }
  {
    std::lock_guard lock(queue->mutex);
    // Messages already posted for the window are dropped, so none reach a destroyed handle.
    std::erase_if(queue->posted, [&](const Message& m) { return m.window == window; });
  }
  for (auto& q : woken) internal::Notify(q);
  return true;
}

bool IsWindow(WindowHandle window) {
  return WithWindow(window, false, [](WindowRecord&) { return true; });
}

WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure) {
  // Returns the procedure it replaced, or null for an unknown window, where nothing is replaced.
  return WithWindow(window, WindowProcedure{nullptr},
                    [&](WindowRecord& r) { return std::exchange(r.procedure, procedure); });
}

WindowProcedure GetWindowProcedure(WindowHandle window) {
  return WithWindow(window, WindowProcedure{nullptr}, [](WindowRecord& r) { return r.procedure; });
}

bool SetWindowData(WindowHandle window, void* data) {
  return WithWindow(window, false, [&](WindowRecord& r) { return r.data = data, true; });
}

void* GetWindowData(WindowHandle window) {
  return WithWindow(window, static_cast<void*>(nullptr), [](WindowRecord& r) { return r.data; });
}

bool SetWindowTitle(WindowHandle window, std::u16string_view title) {
  return WithWindow(window, false, [&](WindowRecord& r) { return r.title = title, true; });
}

std::u16string GetWindowTitle(WindowHandle window) {
  return WithWindow(window, std::u16string(), [](WindowRecord& r) { return r.title; });
}

std::u16string GetWindowClassName(WindowHandle window) {
  return WithWindow(window, std::u16string(), [](WindowRecord& r) { return r.class_name; });
}

intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wparam,
                                intptr_t lparam) {
  (void)lparam;
  // BeginPaint clears the invalid flag even when nothing is drawn, so an unpainted window stops
  // asking to paint.
  if (message == kMsgPaint) {
    PaintContext context;
    if (BeginPaint(window, &context)) EndPaint(&context);
  } else if (message == kMsgSysCommand && wparam == kSysCommandClose) {
    DestroyWindow(window);
  }
  return 0;
}

bool SetWindowPosition(WindowHandle window, ZPlace place, int32_t x, int32_t y, int32_t width,
                       int32_t height, uint32_t flags) {
  auto& layer = Layer();
  WindowPosition position;
  std::vector<std::shared_ptr<internal::MessageQueue>> woken;
  {
    std::lock_guard lock(layer.mutex);
    WindowRecord* record = layer.Find(window);
    if (!record) return false;
    const WindowRect old = record->rect;
    // Each flag protects part of the placement: with kPositionNoMove alone, (1, 2, 3, 4) given 10,
    // 20, 30, 40 becomes (1, 2, 30, 40).
    if (!(flags & kPositionNoMove)) {
      record->rect.x = x;
      record->rect.y = y;
    }
    if (!(flags & kPositionNoSize)) {
      // Negative sizes are clamped to 0.
      record->rect.width = std::max(width, 0);
      record->rect.height = std::max(height, 0);
    }
    if (!(flags & kPositionNoZOrder)) {
      // kTopMost and kNoTopMost set the flag before Raise places the window; every place except
      // kBottom raises it, and kBottom moves it to the end of the z-order.
      if (place == ZPlace::kTopMost) record->top_most = true;
      if (place == ZPlace::kNoTopMost) record->top_most = false;
      if (place == ZPlace::kBottom) {
        std::erase(layer.z_order, window);
        layer.z_order.push_back(window);
      } else {
        internal::Raise(layer, *record);
      }
    }
    // Only a visible window whose rectangle changed blackens its old area and repaints itself.
    if (record->visible && !(old == record->rect)) {
      woken = internal::Uncover(layer, old);
      record->invalid = true;
      woken.push_back(record->queue);
    }
    // Captured under the lock; the procedure receives it by address in lparam, so it is valid only
    // during the SendMessage below.
    position = {window, record->rect.x, record->rect.y, record->rect.width, record->rect.height,
                flags};
  }
  for (auto& q : woken) internal::Notify(q);
  // Visibility changes come before kMsgWindowPosChanged, so the procedure sees the final state.
  if (flags & kPositionShow) ShowWindow(window, true, !(flags & kPositionNoActivate));
  if (flags & kPositionHide) ShowWindow(window, false, false);
  SendMessage(window, kMsgWindowPosChanged, 0, reinterpret_cast<intptr_t>(&position));
  return true;
}

bool ShowWindow(WindowHandle window, bool visible, bool activate) {
  auto& layer = Layer();
  std::vector<std::shared_ptr<internal::MessageQueue>> woken;
  WindowHandle deactivated = kNoWindow;
  {
    std::lock_guard lock(layer.mutex);
    WindowRecord* record = layer.Find(window);
    if (!record) return false;
    // Asking for the current visibility changes nothing here, but activation below still happens.
    if (record->visible != visible) {
      record->visible = visible;
      if (visible) {
        // A shown window is marked invalid and its own queue is woken, so it paints.
        record->invalid = true;
        woken.push_back(record->queue);
      } else {
        woken = internal::Uncover(layer, record->rect);
        // The foreground is given up here; its kMsgActivate with wparam 0 is sent only after the
        // lock is released.
        if (layer.foreground == window) {
          layer.foreground = kNoWindow;
          deactivated = window;
        }
        if (layer.capture == window) {
          layer.capture = kNoWindow;
          if (layer.display) layer.display->SetPointerCapture(false);
        }
      }
      internal::UpdateDisplayVisibility(layer);
    }
  }
  for (auto& q : woken) internal::Notify(q);
  if (deactivated != kNoWindow) SendMessage(deactivated, kMsgActivate, 0, 0);
  if (visible && activate) SetForegroundWindow(window);
  return true;
}

bool IsWindowVisible(WindowHandle window) {
  return WithWindow(window, false, [](WindowRecord& r) { return r.visible; });
}

bool EnableWindow(WindowHandle window, bool enabled) {
  {
    auto& layer = Layer();
    std::lock_guard lock(layer.mutex);
    WindowRecord* record = layer.Find(window);
    if (!record) return false;
    // An unchanged state sends no kMsgEnable.
    if (record->enabled == enabled) return true;
    record->enabled = enabled;
  }
  SendMessage(window, kMsgEnable, enabled ? 1 : 0, 0);
  return true;
}

bool GetWindowRect(WindowHandle window, WindowRect* rect) {
  return WithWindow(window, false, [&](WindowRecord& r) { return *rect = r.rect, true; });
}

bool GetClientRect(WindowHandle window, WindowRect* rect) {
  if (!GetWindowRect(window, rect)) return false;
  // Same size as the window rectangle, with the origin at 0, 0; no frame is subtracted.
  rect->x = rect->y = 0;
  return true;
}

bool InvalidateWindow(WindowHandle window) {
  std::shared_ptr<internal::MessageQueue> queue;
  {
    auto& layer = Layer();
    std::lock_guard lock(layer.mutex);
    WindowRecord* record = layer.Find(window);
    if (!record) return false;
    // Only marks the window and wakes its owning queue; the paint happens when that thread handles
    // it.
    record->invalid = true;
    queue = record->queue;
  }
  internal::Notify(queue);
  return true;
}

bool UpdateWindow(WindowHandle window) {
  bool invalid;
  {
    auto& layer = Layer();
    std::lock_guard lock(layer.mutex);
    WindowRecord* record = layer.Find(window);
    if (!record) return false;
    invalid = record->invalid;
  }
  // kMsgPaint goes straight to the procedure, and only while the window is invalid.
  if (invalid) SendMessage(window, kMsgPaint, 0, 0);
  return true;
}

bool BeginPaint(WindowHandle window, PaintContext* context) {
  auto& layer = Layer();
  std::lock_guard lock(layer.mutex);
  WindowRecord* record = layer.Find(window);
  if (!record) return false;
  // The window counts as painted from here on, whether or not anything is copied.
  record->invalid = false;
  *context = PaintContext();
  // Visibility is taken once here; CopyPixels refuses when the window was hidden or no display
  // existed at this point.
  context->visible_ = record->visible && layer.display != nullptr;
  context->window_ = record->rect;
  return true;
}

// Copies a w by h block read at (sx, sy) of pixels, stride in pixels, to client (dx, dy). Example:
// window (5, 3, 4, 4) on an 8 by 6 screen, dx -1, dy 0, a 5 by 5 block from (1, 1): screen (4,
// 3)-(9, 8) is cut to (5, 3)-(8, 6), and sx grows to 2, so picture columns 2 to 4 of rows 1 to 3
// land on screen columns 5 to 7 of rows 3 to 5.
bool PaintContext::CopyPixels(int32_t dx, int32_t dy, int32_t w, int32_t h, const uint16_t* pixels,
                              int32_t stride, int32_t sx, int32_t sy) {
  Display* display = visible_ ? CurrentDisplay() : nullptr;
  if (!display || w <= 0 || h <= 0) return false;
  // Screen area: the block, cut to the window and the screen.
  int32_t x0 = window_.x + dx, y0 = window_.y + dy;
  int32_t x1 = x0 + w, y1 = y0 + h;
  const int32_t cx0 = std::max({x0, window_.x, 0}), cy0 = std::max({y0, window_.y, 0});
  const int32_t cx1 = std::min({x1, window_.x + window_.width, display->width()});
  const int32_t cy1 = std::min({y1, window_.y + window_.height, display->height()});
  if (cx0 >= cx1 || cy0 >= cy1) return false;
  // The source start moves by as much as the destination was cut on its left and top.
  sx += cx0 - x0;
  sy += cy0 - y0;
  for (int32_t y = cy0; y < cy1; ++y) {
    // Offsets are computed in intptr_t so large frames do not overflow int; each pixel takes 2
    // bytes.
    const uint16_t* from = pixels + static_cast<intptr_t>(sy + y - cy0) * stride + sx;
    std::memcpy(display->frame() + static_cast<intptr_t>(y) * display->width() + cx0, from,
                static_cast<size_t>(cx1 - cx0) * 2);
  }
  // left_ > right_ marks an empty dirty area; otherwise the new block is merged into it, with
  // inclusive bounds.
  if (left_ > right_) {
    left_ = cx0, top_ = cy0, right_ = cx1 - 1, bottom_ = cy1 - 1;
  } else {
    left_ = std::min(left_, cx0), top_ = std::min(top_, cy0);
    right_ = std::max(right_, cx1 - 1), bottom_ = std::max(bottom_, cy1 - 1);
  }
  return true;
}

void EndPaint(PaintContext* context) {
  // Nothing copied means nothing presented; otherwise the bounding box of all copies is presented
  // once.
  if (context->left_ > context->right_) return;
  if (Display* display = CurrentDisplay()) {
    display->Present(context->left_, context->top_, context->right_ - context->left_ + 1,
                     context->bottom_ - context->top_ + 1);
  }
  // Empties the dirty area again, as left 0 and right -1.
  context->left_ = 0;
  context->right_ = -1;
}

WindowHandle SetCapture(WindowHandle window) {
  auto& layer = Layer();
  std::lock_guard lock(layer.mutex);
  // An unknown window leaves the capture as it is and returns its current holder.
  if (!layer.Find(window)) return layer.capture;
  // Returns the previous holder, kNoWindow if there was none.
  WindowHandle previous = std::exchange(layer.capture, window);
  if (layer.display) layer.display->SetPointerCapture(true);
  return previous;
}

bool ReleaseCapture() {
  auto& layer = Layer();
  std::lock_guard lock(layer.mutex);
  layer.capture = kNoWindow;
  if (layer.display) layer.display->SetPointerCapture(false);
  return true;
}

WindowHandle GetCapture() {
  auto& layer = Layer();
  std::lock_guard lock(layer.mutex);
  return layer.capture;
}

bool SetForegroundWindow(WindowHandle window) {
  WindowHandle previous;
  {
    auto& layer = Layer();
    std::lock_guard lock(layer.mutex);
    if (!layer.Find(window)) return false;
    // The display is raised even when the window is already in the foreground, but then no
    // messages are sent.
    if (layer.display) layer.display->Raise();
    if (layer.foreground == window) return true;
    previous = std::exchange(layer.foreground, window);
  }
  // After the lock: the old window gets kMsgActivate with wparam 0, then the new one with 1.
  // Visibility is not checked.
  if (previous != kNoWindow) SendMessage(previous, kMsgActivate, 0, 0);
  SendMessage(window, kMsgActivate, 1, 0);
  return true;
}

WindowHandle GetForegroundWindow() {
  auto& layer = Layer();
  std::lock_guard lock(layer.mutex);
  return layer.foreground;
}

}  // namespace platform
