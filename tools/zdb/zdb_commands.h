// The zdb command: package archives from the shell (zdb --help).
#pragma once

#include "cli/program.h"

namespace zdb {

// The program table: create, list, extract.
const cli::Program& Program();

}  // namespace zdb
