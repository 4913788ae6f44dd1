// The SDL2 display: a window of the device screen, scalable, the mouse as the
// stylus and keys as virtual key codes.
#include <SDL.h>

#include <vector>

#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/script_player.h"
#include "platform/window_messages.h"

namespace platform {
namespace {

// Letters map to 'A' to 'Z' and digits to '0' to '9', so SDLK_c gives 'C'. F1 to F12 count up from
// kKeyF1, and the other keys come from the table. Left and right modifier keys share one code. An
// unknown key gives 0, which Translate drops.
uint32_t VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return kKeyF1 + (key - SDLK_F1);
  struct Pair {
    SDL_Keycode key;
    uint32_t code;
  };
  static constexpr Pair kKeys[] = {
      {SDLK_BACKSPACE, kKeyBack},  {SDLK_TAB, kKeyTab},           {SDLK_RETURN, kKeyReturn},
      {SDLK_KP_ENTER, kKeyReturn}, {SDLK_LSHIFT, kKeyShift},      {SDLK_RSHIFT, kKeyShift},
      {SDLK_LCTRL, kKeyControl},   {SDLK_RCTRL, kKeyControl},     {SDLK_LALT, kKeyMenu},
      {SDLK_RALT, kKeyMenu},       {SDLK_ESCAPE, kKeyEscape},     {SDLK_SPACE, kKeySpace},
      {SDLK_PAGEUP, kKeyPageUp},   {SDLK_PAGEDOWN, kKeyPageDown}, {SDLK_END, kKeyEnd},
      {SDLK_HOME, kKeyHome},       {SDLK_LEFT, kKeyLeft},         {SDLK_UP, kKeyUp},
      {SDLK_RIGHT, kKeyRight},     {SDLK_DOWN, kKeyDown},         {SDLK_DELETE, kKeyDelete},
  };
  for (const Pair& p : kKeys) {
    if (p.key == key) return p.code;
  }
  return 0;
}

// The code points of a UTF-8 text; ill-formed bytes are skipped.
void Characters(const char* text, InputSink& sink) {
  // The text ends at its NUL byte.
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    const unsigned char lead = *p++;
    // The lead byte gives the number of continuation bytes: 0 for 0xxxxxxx, 1 for 110xxxxx, 2 for
    // 1110xxxx and 3 for 11110xxx. A stray continuation byte or any other lead gives -1 and is
    // skipped.
    int more = lead < 0x80             ? 0
               : (lead & 0xE0) == 0xC0 ? 1
               : (lead & 0xF0) == 0xE0 ? 2
               : (lead & 0xF8) == 0xF0 ? 3
                                       : -1;
    if (more < 0) continue;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For "é", bytes C3 A9, c starts
    // at 0x03 and becomes 0x03 << 6 | 0x29 = 0xE9.
    uint32_t c = more == 0 ? lead : lead & (0x3F >> more);
    // Stops at any byte that is not a continuation, the terminating NUL included, so it does not
    // read past the text.
    for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = c << 6 | (*p++ & 0x3F);
    // A cut-short sequence is dropped, and the byte that broke it is read as a new lead on the
    // next round.
    if (more > 0) continue;
    InputEvent event;
    event.kind = InputEvent::kCharacter;
    event.code = static_cast<int32_t>(c);
    sink.Input(event);
  }
}

// An SDL window showing the device frame scaled to the window. It turns SDL events into
// InputEvents and optionally drives a ScriptPlayer from PumpInput.
class SdlDisplay final : public Display {
 public:
  SdlDisplay(int32_t width, int32_t height) : Display(width, height) {}

  // Handles a Start that stopped partway: each object is destroyed only if it was made, and video
  // is quit only if it was started.
  ~SdlDisplay() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Call once, before any other method. The order matters: video starts, the driver is checked,
  // then the window, renderer and texture are made, and any failure returns SDL's own reason.
  Status Start() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SdlFailure(StatusCode::kUnavailable);
    started_ = true;
    // Without a screen SDL falls back to drivers that show nothing; a window
    // there waits for ever for a close no one can give. Only a driver named
    // in SDL_VIDEODRIVER may be one of them.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // A driver counts as chosen only when SDL_VIDEODRIVER names exactly the driver in use.
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
      return Status(StatusCode::kUnavailable,
                    "no screen to show a window on (SDL found only its \"" + driver + "\" driver)");
    }
    // The event type Wake pushes, so another thread can end SDL_WaitEvent.
    wake_event_ = SDL_RegisterEvents(1);
    // Opens hidden at twice the device size and stays hidden until SetVisible.
    window_ = SDL_CreateWindow("cedev", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width() * 2,
                               height() * 2, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) return SdlFailure(StatusCode::kUnavailable);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return SdlFailure(StatusCode::kUnavailable);
    // With a logical size set, SDL scales the device picture to the window and reports mouse
    // positions in device pixels.
    SDL_RenderSetLogicalSize(renderer_, width(), height());
    // RGB565 matches the 16-bit frame, which is why pitches below are width * 2 bytes.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                 width(), height());
    if (!texture_) return SdlFailure(StatusCode::kUnavailable);
    // Without this, SDL_TEXTINPUT events do not arrive and typed characters are lost.
    SDL_StartTextInput();
    return Status();
  }

  void Present(int32_t x, int32_t y, int32_t w, int32_t h) override {
    SDL_Rect area{x, y, w, h};
    // Only the changed rectangle is copied. The source starts at row y, column x of the frame; for
    // example, x 3, y 2 and width 240 give frame + 483.
    SDL_UpdateTexture(texture_, &area, frame() + y * width() + x, width() * 2);
    Show();
  }

  int32_t PumpInput(InputSink& sink, bool idle) override {
    SDL_Event e;
    bool any = false;
    while (SDL_PollEvent(&e)) any |= Translate(e, sink);
    // Without a script, -1 lets the caller wait without a time limit.
    if (!script_) return -1;
    // The user's input first; the script goes on once the thread is idle.
    if (any) return 0;
    return script_->Step(sink, idle, [this](const std::string& path) { return Shot(path); });
  }

  void SetResolver(NamedPointResolver resolver) override {
    // A resolver given when there is no script is dropped.
    if (script_) script_->SetResolver(std::move(resolver));
  }
  void SetScript(std::unique_ptr<ScriptPlayer> script) { script_ = std::move(script); }
  std::vector<std::string> ScriptProblems() const override {
    return script_ ? script_->problems() : std::vector<std::string>();
  }

  // Returns true every time, so GetMessage re-checks its queue after any event, Wake or timeout.
  bool WaitForInput(int32_t timeout_ms) override {
    if (timeout_ms < 0) {
      SDL_WaitEvent(nullptr);
    } else {
      SDL_WaitEventTimeout(nullptr, timeout_ms);
    }
    return true;
  }

  // SDL_PushEvent may be called from any thread, which PostTo and SendMessage rely on when they
  // wake an owner blocked in WaitForInput.
  void Wake() override {
    SDL_Event e{};
    e.type = wake_event_;
    SDL_PushEvent(&e);
  }

  void SetPointerCapture(bool captured) override {
    SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
  }
  void SetVisible(bool visible) override {
    if (visible) {
      SDL_ShowWindow(window_);
      // Draws the current frame at once so the newly shown window is not blank.
      Show();
    } else {
      SDL_HideWindow(window_);
    }
  }
  void Raise() override { SDL_RaiseWindow(window_); }
  const char* name() const override { return "sdl"; }

 private:
  // SDL's own reason for what just failed.
  static Status SdlFailure(StatusCode code) { return Status(code, SDL_GetError()); }

  void Show() {
    Render();
    SDL_RenderPresent(renderer_);
  }

  void Render() {
    SDL_RenderClear(renderer_);
    // Null rectangles stretch the whole texture over the logical area.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  }

  // What the window shows, read back from the renderer and taken at the
  // centre of each device pixel, so the shot is the device screen as the
  // window draws it (scaled or not).
  Status Shot(const std::string& path) {
    // Size of the renderer's output in real pixels, which may differ from the device size.
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0)
      return SdlFailure(StatusCode::kIoError);
    Render();
    // One 16-bit pixel per output pixel, with a row pitch of out_w * 2 bytes.
    std::vector<uint16_t> window(static_cast<size_t>(out_w) * out_h);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB565, window.data(),
                             out_w * 2) != 0) {
      return SdlFailure(StatusCode::kIoError);
    }
    // Render cleared the back buffer before the read, so presenting keeps the window showing the
    // frame that was read.
    SDL_RenderPresent(renderer_);
    // The logical size keeps the aspect: the device picture is the centred
    // viewport of the output.
    SDL_Rect view;
    SDL_RenderGetViewport(renderer_, &view);
    float scale_x = 1, scale_y = 1;
    SDL_RenderGetScale(renderer_, &scale_x, &scale_y);
    std::vector<uint16_t> device(static_cast<size_t>(width()) * height());
    for (int32_t y = 0; y < height(); ++y) {
      for (int32_t x = 0; x < width(); ++x) {
        // Samples the output pixel at the centre of each device pixel, clamped to the last column;
        // for example, with no viewport offset and scale 2, x 10 reads column 21.
        const int wx = std::min(out_w - 1, static_cast<int>((view.x + x + 0.5f) * scale_x));
        const int wy = std::min(out_h - 1, static_cast<int>((view.y + y + 0.5f) * scale_y));
        device[static_cast<size_t>(y) * width() + x] = window[static_cast<size_t>(wy) * out_w + wx];
      }
    }
    // The picture has the device size, with a stride of one device row.
    return WriteFramePng(path, device.data(), width(), height(), width());
  }

  static InputEvent::Button Button(uint8_t button) {
    // Any button other than right or middle, side buttons included, counts as left.
    return button == SDL_BUTTON_RIGHT    ? InputEvent::kRight
           : button == SDL_BUTTON_MIDDLE ? InputEvent::kMiddle
                                         : InputEvent::kLeft;
  }

  // True when the event became input.
  bool Translate(const SDL_Event& e, InputSink& sink) {
    InputEvent event;
    // Modifiers come from SDL's current state, not from the event, and are set on every kind of
    // event.
    const SDL_Keymod mods = SDL_GetModState();
    event.shift = (mods & KMOD_SHIFT) != 0;
    event.control = (mods & KMOD_CTRL) != 0;
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        event.kind =
            e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::kPointerDown : InputEvent::kPointerUp;
        event.button = Button(e.button.button);
        event.x = e.button.x;
        event.y = e.button.y;
        break;
      case SDL_MOUSEMOTION:
        event.kind = InputEvent::kPointerMove;
        event.x = e.motion.x;
        event.y = e.motion.y;
        break;
      case SDL_MOUSEWHEEL:
        event.kind = InputEvent::kWheel;
        // Each wheel step becomes kWheelNotch, with SDL's sign.
        event.code = e.wheel.y * kWheelNotch;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        event.kind = e.type == SDL_KEYDOWN ? InputEvent::kKeyDown : InputEvent::kKeyUp;
        event.code = static_cast<int32_t>(VirtualKey(e.key.keysym.sym));
        // Keys that VirtualKey does not know are dropped and do not count as input.
        if (event.code == 0) return false;
        break;
      case SDL_TEXTINPUT:
        // Each code point becomes its own kCharacter event, and the text counts as input even when
        // all of its bytes were skipped.
        Characters(e.text.text, sink);
        return true;
      case SDL_QUIT:
        event.kind = InputEvent::kClose;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          Show();
        return false;
      default:
        return false;
    }
    sink.Input(event);
    return true;
  }

  // Created in Start and destroyed in the destructor, in reverse order.
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // Event type from SDL_RegisterEvents, used only by Wake.
  uint32_t wake_event_ = 0;
  bool started_ = false;
  // Null when no script was given.
  std::unique_ptr<ScriptPlayer> script_;
};

}  // namespace

Result<std::unique_ptr<Display>> CreateScriptedSdlDisplay(int32_t width, int32_t height,
                                                          std::unique_ptr<ScriptPlayer> script) {
  auto display = std::make_unique<SdlDisplay>(width, height);
  // On failure the partly started display is destroyed here and the status is returned.
  if (Status started = display->Start(); !started.ok()) return started;
  display->SetScript(std::move(script));
  return std::unique_ptr<Display>(std::move(display));
}

Result<std::unique_ptr<Display>> CreateSdlDisplay(int32_t width, int32_t height) {
  // With no script, PumpInput only turns user events into input and returns -1.
  return CreateScriptedSdlDisplay(width, height, nullptr);
}

}  // namespace platform
