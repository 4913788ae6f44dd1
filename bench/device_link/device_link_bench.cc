// Copies through the device link beside cp: 4 files of 64 MiB and 2 000
// files of 4 KiB from a host folder onto an emulated device's card, each
// run into an empty folder, the two sides taking turns in one run.
//
//   device_link_bench [--runs N] [--dir DIR] [--set large|small]
//       the comparison: each run's wall and processor seconds, the medians
//       and the ratios (goals: within 1.25x of cp for the large files and
//       within 2x for the small ones)
//   device_link_bench --prepare DIR      only make the sources and the device
//   device_link_bench --copy DIR SET     one copy through the link, for timing
//                                        the whole process from outside
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pelquin/device_link.h"
#include "platform/file_system.h"
#include "platform/host_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Ignores progress and turns a retry request into an exit with status 1, so a failed copy ends the
// benchmark instead of asking for input.
struct NoUi final : pelquin::CCopyListUi {
  void OpenProgress(pelquin::CProgressRange&) override {}
  void CloseProgress() override {}
  bool AskRetry(const fw::CNarrowString& source) override {
    std::fprintf(stderr, "device_link_bench: cannot copy %s\n", source.Text());
    std::exit(1);
  }
};

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "device_link_bench: %s\n", why.c_str());
  std::exit(1);
}

// `name`, `files` and `size` describe a set; Lay fills `sources` and adds to `bytes`, so a Set
// must go through Lay before a copy.
struct Set {
  const char* name;
  int files;
  size_t size;
  std::vector<fw::CNarrowString> sources;
  int64_t bytes = 0;
};

// large: 4 files of 64 MiB (256 MiB in all); small: 2000 files of 4096 bytes.
std::vector<Set> Sets() { return {{"large", 4, size_t{64} << 20, {}}, {"small", 2000, 4096, {}}}; }

// Gives names such as "f00007.bin" for 7; both the source and the device destination use it, so
// the names match.
std::string SourceName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "f%05d.bin", i);
  return name;
}

// The sources of `set` under DIR/src (made when `make`), and the device.
void Lay(const std::string& dir, Set& set, bool make) {
  const std::string folder = dir + "/src/" + set.name;
  (void)platform::MakeDirectories(folder);
  // Left empty when `make` is false, since then no file is written.
  std::string data(make ? set.size : 0, '\0');
  // One xorshift state runs across all files of the set, so every file gets different bytes, and
  // every prepare run writes the same bytes.
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < set.files; ++i) {
    const std::string path = folder + "/" + SourceName(i);
    if (make) {
      for (size_t j = 0; j < set.size; j += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // Writes the low byte of each 64-bit value first; the `j + k` test cuts off the last word
        // when the size is not a multiple of 8.
        for (size_t k = 0; k < 8 && j + k < set.size; ++k)
          data[j + k] = static_cast<char>(x >> (8 * k));
      }
      if (!platform::WriteFileAtomically(path, data).ok()) Die("cannot write " + path);
    }
    // Recorded even when nothing is written, so --copy can use sources made by an earlier
    // --prepare.
    set.sources.emplace_back(path.c_str());
    set.bytes += static_cast<int64_t>(set.size);
  }
  (void)platform::MakeDirectories(dir + "/device/root");
  (void)platform::MakeDirectories(dir + "/device/cards/Storage Card");
  (void)platform::WriteFileAtomically(dir + "/device/device.ini",
                                      "[cards]\nStorage Card = cards/Storage Card\n");
}

// `who` is RUSAGE_SELF for the link, which runs in this process, or RUSAGE_CHILDREN for cp; the
// result adds user and system time.
double CpuSeconds(int who) {
  rusage usage;
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing {
  double wall;
  double cpu;
};

Timing LinkRun(pelquin::CDeviceLink& link, const std::string& dir, Set& set) {
  (void)platform::RemoveTree(dir + "/device/cards/Storage Card/" + set.name);
  std::vector<fw::CNarrowString> destinations;
  for (int i = 0; i < set.files; ++i) {
    destinations.emplace_back(
        (std::string("\\Storage Card\\") + set.name + "\\" + SourceName(i)).c_str());
  }
  fw::CRef<pelquin::CProgressRange> range(new pelquin::CProgressRange(0, set.bytes));
  NoUi ui;
  // The clock starts after the destination list and the progress range are made, so only CopyList
  // is timed.
  const double cpu = CpuSeconds(RUSAGE_SELF);
  const Clock::time_point start = Clock::now();
  if (link.CopyList(*range, set.sources, destinations, ui) != pelquin::CopyListResult::kComplete) {
    Die("the copy through the link did not complete");
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(),
          CpuSeconds(RUSAGE_SELF) - cpu};
}

Timing CpRun(const std::string& dir, const Set& set) {
  const std::string target = dir + "/cp/" + set.name;
  (void)platform::RemoveTree(target);
  (void)platform::MakeDirectories(target);
  // The shell expands the `*` outside the quotes, so cp gets every file of the set as a separate
  // argument.
  const std::string command = "cp '" + dir + "/src/" + set.name + "/'* '" + target + "/'";
  // RUSAGE_CHILDREN counts only children that have been waited for; std::system waits for cp, so
  // the difference holds its time.
  const double cpu = CpuSeconds(RUSAGE_CHILDREN);
  const Clock::time_point start = Clock::now();
  if (std::system(command.c_str()) != 0) Die("cp failed");
  return {std::chrono::duration<double>(Clock::now() - start).count(),
          CpuSeconds(RUSAGE_CHILDREN) - cpu};
}

// Takes the upper of the two middle values for an even count (4 runs give index 2); `runs` is at
// least 1, so `v` is never empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

fw::CRef<pelquin::CDeviceLink> Connect(const std::string& dir) {
  // Set before the link is made, so the link finds the device in DIR/device.
  setenv("RAPI_DEVICE", (dir + "/device").c_str(), 1);
  fw::CRef<pelquin::CDeviceLink> link(new pelquin::CDeviceLink({KLB_RAPI_PATH}));
  if (link->Connect() != pelquin::ConnectResult::kConnected)
    Die("no connection to " + dir + "/device");
  return link;
}

}  // namespace

int main(int argc, char** argv) {
  // Installed before anything else calls the platform file functions.
  platform::InstallFileSystem(&platform::HostFileSystem());
  int runs = 5;
  std::string dir, only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--prepare" && i + 1 < argc) {
      for (Set& set : Sets()) Lay(argv[i + 1], set, true);
      return 0;
    }
    // --prepare and --copy act at once with the options read so far; later arguments are ignored.
    if (arg == "--copy" && i + 2 < argc) {
      std::vector<Set> sets = Sets();
      auto set = std::find_if(sets.begin(), sets.end(),
                              [&](const Set& s) { return argv[i + 2] == std::string(s.name); });
      if (set == sets.end()) Die("no set " + std::string(argv[i + 2]));
      // Lays with `make` false: the sources must already exist. One copy, nothing printed, for
      // timing from outside.
      Lay(argv[i + 1], *set, false);
      LinkRun(*Connect(argv[i + 1]), argv[i + 1], *set);
      return 0;
    }
    if (arg == "--runs" && i + 1 < argc) {
      // A non-number gives 0 from atoi, which becomes 1 run.
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg == "--set" && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::printf(
          "usage: device_link_bench [--runs N] [--dir DIR] [--set large|small]\n"
          "       device_link_bench --prepare DIR | --copy DIR large|small\n");
      // Status 0 for a help request, 2 for any other unknown argument.
      return arg == "--help" || arg == "-h" ? 0 : 2;
    }
  }
  const bool own_dir = dir.empty();
  if (own_dir) {
    // Without --dir a new temporary folder is used and removed at the end; a given folder is kept.
    dir = platform::MakeUniqueTempDirectory("device-link-bench-").value_or("");
    if (dir.empty()) Die("no temporary folder");
  }
  std::vector<Set> sets = Sets();
  if (!only.empty()) std::erase_if(sets, [&](const Set& s) { return only != s.name; });
  for (Set& set : sets) Lay(dir, set, true);
  fw::CRef<pelquin::CDeviceLink> link = Connect(dir);

  std::printf("%-6s %6s %9s %9s %7s %9s %9s %7s\n", "set", "run", "link s", "cp s", "ratio",
              "link cpu", "cp cpu", "ratio");
  for (Set& set : sets) {
    std::vector<double> ours, peer, ours_cpu, peer_cpu;
    for (int r = 0; r < runs; ++r) {
      // The link and cp take turns within each run, so a slow period of the machine affects both.
      const Timing o = LinkRun(*link, dir, set), p = CpRun(dir, set);
      ours.push_back(o.wall), peer.push_back(p.wall), ours_cpu.push_back(o.cpu),
          peer_cpu.push_back(p.cpu);
      std::printf("%-6s %6d %9.3f %9.3f %7.2f %9.3f %9.3f %7.2f\n", set.name, r + 1, o.wall, p.wall,
                  o.wall / p.wall, o.cpu, p.cpu, o.cpu / std::max(p.cpu, 1e-6));
    }
    const double o = Median(ours), p = Median(peer), oc = Median(ours_cpu), pc = Median(peer_cpu);
    std::printf("%-6s median %9.3f %9.3f %7.2f %9.3f %9.3f %7.2f   (%d x %zu bytes; goal %s)\n",
                set.name, o, p, o / p, oc, pc, oc / std::max(pc, 1e-6), set.files, set.size,
                set.files == 4 ? "<= 1.25" : "<= 2");
  }
  link->Disconnect();
  if (own_dir) (void)platform::RemoveTree(dir);
  return 0;
}
