// zdb: creates, lists and extracts package archives (zdb --help).
#include "formats/tool_support.h"
#include "zdb_commands.h"

int main(int argc, char** argv) {
  formats::StartTool("zdb");
  return cli::Main(zdb::Program(), argc, argv);
}
