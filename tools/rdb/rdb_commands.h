// The rdb command: packed resource databases from the shell (rdb --help).
#pragma once

#include "cli/program.h"

namespace rdb {

// The program table: build, list, get, dump.
const cli::Program& Program();

}  // namespace rdb
