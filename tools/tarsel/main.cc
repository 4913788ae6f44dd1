// tarsel: work on POI files from the shell (tarsel --help).
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "commands.h"
#include "core/block_memory.h"
#include "poi/container/raised_errors.h"

int main(int argc, char** argv) {
  fw::MemoryStart();
  poi::ConvertRaisedErrors();
  tarsel_tool::Context context{std::cout, std::cerr, isatty(fileno(stderr)) != 0};
  try {
    return tarsel_tool::RunTarsel(std::vector<std::string>(argv + 1, argv + argc), context);
  } catch (const std::exception& e) {
    std::cerr << "tarsel: " << e.what() << "\n";
    return tarsel_tool::kFailed;
  }
}
