/*
 * Backs the installer tests with emulated devices, each kept in its own unique temporary folder
 * that the destructor removes. The constructor runs the cedev tool to make the device and then
 * writes a sample card into it; the copy constructor duplicates another device's whole folder, so
 * a prepared device can be cloned for each run. Run, and UnpackWithZdb through the zdb tool, start
 * host tools through the shell with every path single-quoted. The other members read and write
 * files below the device folder. Failures are recorded with ADD_FAILURE and do not stop the test.
 */
#include "kelbrin_device.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "platform/host_file.h"

namespace kelbrin_test {
namespace {

// Wraps text in single quotes for the shell, writing each quote as '\'' : it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string TempFolder(const char* prefix) {
  platform::Result<std::string> folder = platform::MakeUniqueTempDirectory(prefix);
  if (!folder.ok()) ADD_FAILURE() << folder.status().ToString();
  // An empty folder name comes back when no folder could be made; the failure is already recorded.
  return std::move(folder).value_or("");
}

// Gives -1 when the shell could not be run, the exit code after a normal end, or 128 plus the
// signal number after a crash.
int System(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status == -1) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

void ListFiles(const std::string& root, const std::string& relative,
               std::vector<std::string>* out) {
  // A folder that cannot be listed counts as empty; subfolders are walked depth first and only
  // files are listed.
  const std::vector<platform::HostEntry> entries =
      platform::ListDirectory(root + (relative.empty() ? "" : "/" + relative)).value_or({});
  for (const platform::HostEntry& e : entries) {
    const std::string path = relative.empty() ? e.name : relative + "/" + e.name;
    if (e.directory) {
      ListFiles(root, path, out);
    } else {
      out->push_back(path);
    }
  }
}

}  // namespace

samplecard::Options DefaultCard() {
  samplecard::Options card;
  card.rondel = true;
  return card;
}

KelbrinDevice::KelbrinDevice(const std::string& profile, samplecard::Options card)
    : folder_(TempFolder("kelbrin-")) {
  // cedev new wants an empty or missing folder.
  (void)platform::RemoveTree(folder_);
  // cedev's own output is dropped; only its status counts.
  if (System(Quote(KLB_BIN_DIR "/cedev") + " new " + Quote(folder_) + " --profile " +
             Quote(profile) + " >/dev/null") != 0) {
    ADD_FAILURE() << "cedev new failed";
  }
  card.out = Host("cards/Storage Card");
  if (card.rdb.empty()) {
    // The km42 profile takes the 320x240 resources and every other profile the 480x272 ones.
    card.rdb = std::string(KLB_CONTENT_DIR) + (profile == "km42" ? "/320x240" : "/480x272") +
               "/Kelbrin.rdb";
  }
  std::string why;
  if (!samplecard::MakeSampleCard(card, &why)) ADD_FAILURE() << why;
}

// The source folder gets its own new temporary folder; cp -a of "/." copies hidden files and keeps
// modes and times.
KelbrinDevice::KelbrinDevice(const KelbrinDevice& other) : folder_(TempFolder("kelbrin-")) {
  if (System("cp -a " + Quote(other.folder_) + "/. " + Quote(folder_)) != 0)
    ADD_FAILURE() << "cannot copy";
}

KelbrinDevice::~KelbrinDevice() { (void)platform::RemoveTree(folder_); }

int KelbrinDevice::Run(const std::string& switches, const std::string& environment,
                       int seconds) const {
  // timeout ends the run after `seconds` and kills it 5 seconds later if it still lives; a
  // timed-out run reports 124. `environment` is not quoted so it can carry several NAME=value
  // words.
  return System("timeout -k 5 " + std::to_string(seconds) + " env CEDEV_DISPLAY=headless " +
                environment + " " + Quote(KLB_BIN_DIR "/cedev") + " run " + Quote(folder_) +
                " '\\Storage Card\\Kelbrin\\Kelbrin.exe' " + switches + " >/dev/null 2>&1");
}

std::string KelbrinDevice::Read(const std::string& relative) const {
  return platform::ReadWholeFile(Host(relative)).value_or("");
}

bool KelbrinDevice::Exists(const std::string& relative) const {
  return platform::PathExists(Host(relative));
}

void KelbrinDevice::Write(const std::string& relative, const std::string& data) const {
  const std::string path = Host(relative);
  (void)platform::MakeDirectories(path.substr(0, path.find_last_of('/')));
  if (!platform::WriteFileAtomically(path, data).ok()) ADD_FAILURE() << "cannot write " << path;
}

std::vector<std::string> KelbrinDevice::Files(const std::string& relative) const {
  std::vector<std::string> files;
  ListFiles(Host(relative), "", &files);
  std::sort(files.begin(), files.end());
  return files;
}

// The line goes right after the section header, so it becomes the section's first line; a missing
// section is added at the end after a blank line.
void KelbrinDevice::AddIniLine(const std::string& section, const std::string& line) const {
  std::string ini = Read("device.ini");
  const std::string header = "[" + section + "]\n";
  const size_t at = ini.find(header);
  if (at == std::string::npos) {
    ini += "\n" + header + line + "\n";
  } else {
    ini.insert(at + header.size(), line + "\n");
  }
  Write("device.ini", ini);
}

std::vector<std::pair<std::string, std::string>> UnpackWithZdb(const KelbrinDevice& device,
                                                               const std::string& archive) {
  // The unpacked files are read in sorted order and their folder is removed before returning.
  const std::string folder = TempFolder("zdb-");
  std::vector<std::pair<std::string, std::string>> files;
  if (System(Quote(KLB_BIN_DIR "/zdb") + " extract " + Quote(device.Host(archive)) + " " +
             Quote(folder) + " >/dev/null") != 0) {
    ADD_FAILURE() << "zdb extract " << archive << " failed";
  }
  std::vector<std::string> names;
  ListFiles(folder, "", &names);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    files.emplace_back(name, platform::ReadWholeFile(folder + "/" + name).value_or(""));
  }
  (void)platform::RemoveTree(folder);
  return files;
}

}  // namespace kelbrin_test
