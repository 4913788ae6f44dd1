// rdb: builds, lists and reads packed resource databases (rdb --help).
#include "formats/tool_support.h"
#include "rdb_commands.h"

int main(int argc, char** argv) {
  formats::StartTool("rdb");
  return cli::Main(rdb::Program(), argc, argv);
}
