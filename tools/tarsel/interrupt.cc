/*
 * A file-scope flag records the first SIGINT or SIGTERM; the constructor clears it and installs
 * Catch, and the destructor puts back the handlers that were there before.
 */
#include "interrupt.h"

#include <csignal>

namespace tarsel_tool {
namespace {

volatile std::sig_atomic_t g_caught = 0;

void Catch(int signal) {
  g_caught = 1;
  // The next one ends the program.
  std::signal(signal, SIG_DFL);
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
  g_caught = 0;
  previous_interrupt_ = std::signal(SIGINT, Catch);
  previous_terminate_ = std::signal(SIGTERM, Catch);
}

InterruptCatcher::~InterruptCatcher() {
  // A failed install left SIG_ERR here, so the default action is restored instead.
  std::signal(SIGINT, previous_interrupt_ == SIG_ERR ? SIG_DFL : previous_interrupt_);
  std::signal(SIGTERM, previous_terminate_ == SIG_ERR ? SIG_DFL : previous_terminate_);
}

bool InterruptCatcher::caught() const { return g_caught != 0; }

}  // namespace tarsel_tool
