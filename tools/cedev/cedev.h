// The command line of the device emulator, callable from tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/program.h"

namespace cedev {

// The program table: new, run, log, reg, card.
const cli::Program& Program();

// Runs one cedev command (`args` without the program name) and returns its
// exit status: a program's status for "run", else 0, 1 for a failure, 2 for
// a usage error. "run" answers 127 when the program is not there and 125
// when it cannot start it at all.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The device.ini text of a profile ("unit-k3", "km42", "bare"); false for
// another name.
bool ProfileText(const std::string& name, std::string* text);

}  // namespace cedev
