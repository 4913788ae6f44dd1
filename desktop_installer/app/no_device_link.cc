// Linked when desktop_installer/flow is not built: the program has no
// install flows and says so for every mode that needs the device.
#include "pelquin/install_flows.h"

namespace pelquin {

std::unique_ptr<InstallFlows> BuiltInstallFlows() { return nullptr; }

}  // namespace pelquin
