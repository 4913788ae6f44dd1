// The window layer: top-level windows with window procedures, one message
// queue per user-interface thread, pointer capture, the foreground window,
// and painting into the display's screen frame.
//
// A window belongs to the thread that created it; its procedure runs on that
// thread only. Any thread may post to a window, or send to it: a send from
// another thread waits until the owner takes the message (in GetMessage or
// PeekMessage) and its procedure returned. A thread waiting in a send still
// serves the messages sent to it, so two threads sending to each other do not
// block. A thread gets its queue when it first uses one.
//
// Retrieval order: sent messages (handled inside the call), posted messages in
// posting order, then display input, the quit, and paint requests for invalid
// windows. Display input is routed to the pointer's capture window or else
// the front-most visible enabled window under the pointer (pointer
// messages, client coordinates), and to the foreground window (keys, the
// wheel and the system close command).
//
// Windows have no decorations: the client area is the whole window. All
// functions are thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/window_messages.h"

namespace platform {

using WindowHandle = uint32_t;
inline constexpr WindowHandle kNoWindow = 0;

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wparam,
                                     intptr_t lparam);

struct Message {
  WindowHandle window = kNoWindow;
  uint32_t id = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

// Window styles the programs use.
inline constexpr uint32_t kStylePopup = 0x80000000;
inline constexpr uint32_t kStyleVisible = 0x10000000;
inline constexpr uint32_t kStyleCaption = 0x00C00000;
inline constexpr uint32_t kStyleSystemMenu = 0x00080000;

inline constexpr int32_t kArrowCursor = 0x7F00;

struct WindowClass {
  std::u16string name;
  WindowProcedure procedure = nullptr;
  uint32_t style = 0;
  int32_t cursor = kArrowCursor;
};

// Declares a class for CreateWindow. False when a class of that name (any
// case) is already declared, or the name is empty or the procedure null.
bool DeclareWindowClass(const WindowClass& window_class);
bool IsWindowClassDeclared(std::u16string_view name);

struct WindowSpec {
  std::u16string class_name;
  std::u16string title;
  uint32_t style = 0;
  uint32_t extended_style = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  WindowHandle parent = kNoWindow;
};

// A window of a declared class, owned by the calling thread, hidden unless
// the style holds kStyleVisible. kNoWindow for an unknown class, a negative
// size, or when no display can be had. On an emulated device the window is
// listed in the device's table of top-level windows while it lives.
WindowHandle CreateWindow(const WindowSpec& spec);
// Sends kMsgDestroy, then forgets the window: its capture, its foreground
// role and its queued messages go. False for an unknown window.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

// The procedure that DispatchMessage and SendMessage call; returns the
// previous one (null for an unknown window).
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure);
WindowProcedure GetWindowProcedure(WindowHandle window);
// One pointer-sized value for the window's owner.
bool SetWindowData(WindowHandle window, void* data);
void* GetWindowData(WindowHandle window);
bool SetWindowTitle(WindowHandle window, std::u16string_view title);
std::u16string GetWindowTitle(WindowHandle window);
std::u16string GetWindowClassName(WindowHandle window);

// The default handling: paint requests are validated, the system close
// command destroys the window; everything else gives 0.
intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wparam,
                                intptr_t lparam);

struct WindowRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// Flags of SetWindowPosition (and of WindowPosition::flags).
inline constexpr uint32_t kPositionNoSize = 0x0001;
inline constexpr uint32_t kPositionNoMove = 0x0002;
inline constexpr uint32_t kPositionNoZOrder = 0x0004;
inline constexpr uint32_t kPositionNoActivate = 0x0010;
inline constexpr uint32_t kPositionShow = 0x0040;
inline constexpr uint32_t kPositionHide = 0x0080;

// Where SetWindowPosition puts the window in the z-order.
enum class ZPlace { kTop, kTopMost, kNoTopMost, kBottom };

// What kMsgWindowPosChanged carries.
struct WindowPosition {
  WindowHandle window = kNoWindow;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t flags = 0;
};

// Moves, sizes, re-orders, shows or hides, as the flags say, then sends
// kMsgWindowPosChanged. A top-most window stays in front of the others.
bool SetWindowPosition(WindowHandle window, ZPlace place, int32_t x, int32_t y, int32_t width,
                       int32_t height, uint32_t flags);
// Shows (and, when `activate`, makes it the foreground window) or hides.
bool ShowWindow(WindowHandle window, bool visible, bool activate = true);
bool IsWindowVisible(WindowHandle window);
// Sends kMsgEnable when the state changes; disabled windows get no input.
bool EnableWindow(WindowHandle window, bool enabled);
bool GetWindowRect(WindowHandle window, WindowRect* rect);
// (0, 0, width, height).
bool GetClientRect(WindowHandle window, WindowRect* rect);

// The screen size (the display's, once there is one; else the emulated
// device's, or 480 x 272).
int32_t ScreenWidth();
int32_t ScreenHeight();

// Marks the whole window for painting: a kMsgPaint comes when the owner's
// queue has nothing else.
bool InvalidateWindow(WindowHandle window);
// Sends kMsgPaint at once when the window is invalid.
bool UpdateWindow(WindowHandle window);

// Painting into the screen frame, between BeginPaint and EndPaint (which
// presents what was copied).
class PaintContext {
 public:
  // Copies the w x h block at (sx, sy) of a 5-6-5 picture with `stride`
  // pixels a row to client (dx, dy). The parts outside the window or the
  // screen are cut; false when nothing reached the screen (hidden window).
  bool CopyPixels(int32_t dx, int32_t dy, int32_t w, int32_t h, const uint16_t* pixels,
                  int32_t stride, int32_t sx, int32_t sy);

 private:
  friend bool BeginPaint(WindowHandle, PaintContext*);
  friend void EndPaint(PaintContext*);
  bool visible_ = false;
  WindowRect window_;
  int32_t left_ = 0, top_ = 0, right_ = -1, bottom_ = -1;  // screen area written
};
// Validates the window and readies `context`; false for an unknown window.
bool BeginPaint(WindowHandle window, PaintContext* context);
void EndPaint(PaintContext* context);

// Pointer capture: the capture window gets every pointer message. SetCapture
// returns the previous holder.
WindowHandle SetCapture(WindowHandle window);
bool ReleaseCapture();
WindowHandle GetCapture();

// Makes the window the foreground window (it gets keys): sends kMsgActivate
// with 0 to the previous one and 1 to it, and raises the display.
bool SetForegroundWindow(WindowHandle window);
WindowHandle GetForegroundWindow();

// Queues a message for the window's owner; false for an unknown window or
// one whose thread has ended.
bool PostMessage(WindowHandle window, uint32_t id, uintptr_t wparam, intptr_t lparam);
// Calls the window's procedure on its owner's thread and returns its result
// (0 for an unknown window, or when the owner ends first).
intptr_t SendMessage(WindowHandle window, uint32_t id, uintptr_t wparam, intptr_t lparam);
// Asks the calling thread's message loop to end with `code`.
void PostQuitMessage(int32_t code);

// Waits for the next message of the calling thread; false when it is the
// quit (then `message` holds kMsgQuit and the code in wparam).
bool GetMessage(Message* message);
// The first message for `window` (kNoWindow: any) with an id in first..last
// (0, 0: any) if there is one, without waiting; removed when `remove`.
bool PeekMessage(Message* message, WindowHandle window, uint32_t first, uint32_t last, bool remove);
// Handles the messages other threads sent to the calling thread, and
// nothing else.
void ServeSentMessages();
// Calls the procedure of the message's window; 0 when there is none.
intptr_t DispatchMessage(const Message& message);
// Removes the queued messages for `window` with ids in first..last from its
// owner's queue (kNoWindow: those of any window from the calling thread's
// queue); returns how many.
int32_t RemoveMessages(WindowHandle window, uint32_t first, uint32_t last);
// Removes every queued keyboard message, then every queued pointer message,
// of the calling thread, one at a time until none is left.
void FlushPendingInput();

// Makes `display` the process's display, owned by the calling thread, which
// then pumps its input; returns the previous one. Until one is installed,
// the first window creation installs CreateDisplayFromEnvironment's.
std::unique_ptr<Display> InstallDisplay(std::unique_ptr<Display> display);
// The process's display, or null before the first.
Display* CurrentDisplay();
// Where the headless display's "press" finds widget centres.
void SetNamedPointResolver(NamedPointResolver resolver);

}  // namespace platform
