// A device program that takes memory until there is none: from the C++ heap
// in small pieces ("heap"), in one piece far beyond the budget ("huge"), or
// from the block memory manager ("blocks"). Running out must end it through
// the error entry with exit code 1; it ends with 0 only if memory never ran
// out.
#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "core/block_memory.h"
#include "core/error.h"
#include "platform/device_program.h"

int main(int argc, char** argv) {
  platform::DeviceProgram program;
  if (!program.Start(argc, argv).ok()) return 255;
  fw::MemoryStart();
  fw::RaiseErrorWhenTheHeapFails();
  fw::InstallErrorHandler(&fw::ApplicationErrorHandler);
  const std::string how = argc > 1 ? argv[1] : "heap";
  if (how == "heap") {
    std::list<std::string> strings;
    for (int i = 0; i < 1 << 22; ++i) strings.emplace_back(1000, 'x');
  } else if (how == "huge") {
    std::vector<char> huge(static_cast<size_t>(1) << 31);
    huge[0] = 1;
  } else if (how == "blocks") {
    for (int i = 0; i < 1 << 16; ++i) std::memset(fw::MemoryAllocate(4096), 1, 4096);
  }
  return program.Finish(0);
}
