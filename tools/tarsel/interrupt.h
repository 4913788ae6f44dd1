// Ctrl-C (SIGINT) and SIGTERM during a long change of a POI file.
//
// While a catcher lives, the first such signal only marks that the user
// wants to stop: the change stops at the next POI and its session closes
// cleanly. A second one ends the program as usual; the file's journal then
// takes it back to where the session began. Outside a catcher the signals
// end the program at once, as they always do. One catcher at a time.
#pragma once

namespace tarsel_tool {

class InterruptCatcher {
 public:
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  // True once a signal came.
  bool caught() const;

 private:
  using Handler = void (*)(int);
  Handler previous_interrupt_;
  Handler previous_terminate_;
};

}  // namespace tarsel_tool
