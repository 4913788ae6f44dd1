// The install flows built into the program: both tasks on the process-wide
// device link.
#include "pelquin/install_flows.h"

#include <memory>

#include "pelquin/device_link.h"
#include "pelquin/pnd_install_task.h"
#include "pelquin/ppc_install_task.h"
#include "pelquin/program_folder.h"

namespace pelquin {
namespace {

class DeviceLinkFlows final : public InstallFlows {
 public:
  ~DeviceLinkFlows() override { CDeviceLink::ReleaseInstance(); }
  bool LinkLibraryPresent() override { return Link().LibraryPresent(); }
  fw::CRef<CInstallTask> CreatePocketPcTask(const TaskSettings& settings,
                                            TaskContext& context) override {
    return fw::CRef<CInstallTask>(
        new CPPCInstallTask(settings, context, Link(context.program_folder)));
  }
  fw::CRef<CInstallTask> CreateNavigationDeviceTask(const TaskSettings& settings,
                                                    TaskContext& context) override {
    return fw::CRef<CInstallTask>(
        new CPNDInstallTask(settings, context, Link(context.program_folder)));
  }

 private:
  // The link of the program folder the tasks work in; the library is looked
  // for there first.
  static CDeviceLink& Link(const fw::CNarrowString& program_folder) {
    return CDeviceLink::Instance(program_folder);
  }
  static CDeviceLink& Link() {
    platform::Result<fw::CNarrowString> folder = ProgramFolder();
    return CDeviceLink::Instance(folder.ok() ? folder.value() : fw::CNarrowString());
  }
};

}  // namespace

std::unique_ptr<InstallFlows> BuiltInstallFlows() { return std::make_unique<DeviceLinkFlows>(); }

}  // namespace pelquin
