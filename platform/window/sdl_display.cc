// The SDL2 display: a window of the device screen, scalable, the mouse as the
// stylus and keys as virtual key codes.
#include <SDL.h>

#include "platform/display.h"
#include "platform/window_messages.h"

namespace platform {
namespace {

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
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    const unsigned char lead = *p++;
    int more = lead < 0x80             ? 0
               : (lead & 0xE0) == 0xC0 ? 1
               : (lead & 0xF0) == 0xE0 ? 2
               : (lead & 0xF8) == 0xF0 ? 3
                                       : -1;
    if (more < 0) continue;
    uint32_t c = more == 0 ? lead : lead & (0x3F >> more);
    for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = c << 6 | (*p++ & 0x3F);
    if (more > 0) continue;
    InputEvent event;
    event.kind = InputEvent::kCharacter;
    event.code = static_cast<int32_t>(c);
    sink.Input(event);
  }
}

class SdlDisplay final : public Display {
 public:
  SdlDisplay(int32_t width, int32_t height) : Display(width, height) {}

  ~SdlDisplay() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Start(std::string* why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(why);
    started_ = true;
    // Without a screen SDL falls back to drivers that show nothing; a window
    // there waits for ever for a close no one can give. Only a driver named
    // in SDL_VIDEODRIVER may be one of them.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
      *why = "no screen to show a window on (SDL found only its \"" + driver + "\" driver)";
      return false;
    }
    wake_event_ = SDL_RegisterEvents(1);
    window_ = SDL_CreateWindow("cedev", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width() * 2,
                               height() * 2, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) return Fail(why);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return Fail(why);
    SDL_RenderSetLogicalSize(renderer_, width(), height());
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                 width(), height());
    if (!texture_) return Fail(why);
    SDL_StartTextInput();
    return true;
  }

  void Present(int32_t x, int32_t y, int32_t w, int32_t h) override {
    SDL_Rect area{x, y, w, h};
    SDL_UpdateTexture(texture_, &area, frame() + y * width() + x, width() * 2);
    Show();
  }

  int32_t PumpInput(InputSink& sink, bool idle) override {
    (void)idle;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(e, sink);
    return -1;
  }

  bool WaitForInput(int32_t timeout_ms) override {
    if (timeout_ms < 0) {
      SDL_WaitEvent(nullptr);
    } else {
      SDL_WaitEventTimeout(nullptr, timeout_ms);
    }
    return true;
  }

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
      Show();
    } else {
      SDL_HideWindow(window_);
    }
  }
  void Raise() override { SDL_RaiseWindow(window_); }
  const char* name() const override { return "sdl"; }

 private:
  bool Fail(std::string* why) {
    *why = SDL_GetError();
    return false;
  }

  void Show() {
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  static InputEvent::Button Button(uint8_t button) {
    return button == SDL_BUTTON_RIGHT    ? InputEvent::kRight
           : button == SDL_BUTTON_MIDDLE ? InputEvent::kMiddle
                                         : InputEvent::kLeft;
  }

  void Translate(const SDL_Event& e, InputSink& sink) {
    InputEvent event;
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
        event.code = e.wheel.y * kWheelNotch;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        event.kind = e.type == SDL_KEYDOWN ? InputEvent::kKeyDown : InputEvent::kKeyUp;
        event.code = static_cast<int32_t>(VirtualKey(e.key.keysym.sym));
        if (event.code == 0) return;
        break;
      case SDL_TEXTINPUT:
        Characters(e.text.text, sink);
        return;
      case SDL_QUIT:
        event.kind = InputEvent::kClose;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          Show();
        return;
      default:
        return;
    }
    sink.Input(event);
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t wake_event_ = 0;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<Display> CreateSdlDisplay(int32_t width, int32_t height, std::string* why) {
  auto display = std::make_unique<SdlDisplay>(width, height);
  if (!display->Start(why)) return nullptr;
  return display;
}

}  // namespace platform
