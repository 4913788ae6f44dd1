// tarsel: work on POI files from the shell (tarsel --help).
#include "commands.h"
#include "core/block_memory.h"
#include "poi/container/raised_errors.h"

int main(int argc, char** argv) {
  fw::MemoryStart();
  poi::ConvertRaisedErrors();
  return cli::Main(tarsel_tool::Program(), argc, argv);
}
