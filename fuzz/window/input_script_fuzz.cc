// Input scripts: any bytes either read as commands or fail with a line
// number; a script that reads runs to its end on a headless display.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/headless_display.h"

namespace {

struct Sink : platform::InputSink {
  void Input(const platform::InputEvent& event) override {
    if (event.kind > platform::InputEvent::kClose) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = platform::ParseInputScript(text);
  if (!parsed.ok()) {
    if (parsed.status().code() != platform::StatusCode::kInvalidArgument ||
        parsed.status().message().rfind("line ", 0) != 0) {
      std::abort();
    }
    return 0;
  }
  std::vector<platform::ScriptCommand> commands = std::move(*parsed);
  for (auto& c : commands) {
    if (c.kind == platform::ScriptCommand::kWait) c.value = 0;  // no sleeping
  }
  platform::HeadlessDisplay display(16, 8, std::move(commands), "");
  // A press of a widget the resolver does not know gives up at once rather
  // than waiting for the widget to appear.
  display.SetPressTimeout(std::chrono::milliseconds(0));
  display.SetResolver([](std::string_view name, int32_t* x, int32_t* y) {
    *x = static_cast<int32_t>(name.size());
    *y = 1;
    return name.size() % 2 == 0;
  });
  Sink sink;
  for (size_t steps = 0; steps < 4 * size + 8 && !display.finished(); ++steps) {
    display.PumpInput(sink, true);
  }
  if (!display.finished()) std::abort();
  return 0;
}
