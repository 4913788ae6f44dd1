// Progress of long work, for a person watching.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "cli/program.h"

namespace cli {

// Shows "program: VERB 42%" on one line of the standard error while work
// toward `total` advances - only when the standard error is a terminal, -q
// was not given and the work has lasted half a second, so that quick runs,
// logs and pipes see nothing. The line is ended when this object goes.
class Progress {
 public:
  Progress(Context& context, std::string verb, uint64_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Advance(uint64_t amount);

 private:
  Context& context_;
  std::string verb_;
  uint64_t total_;
  uint64_t done_ = 0;
  int shown_percent_ = -1;
  bool enabled_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace cli
