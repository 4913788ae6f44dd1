/*
 * Keeps a table of top-level windows that several processes share, as files in run/windows under
 * the device folder. Registering creates a ".window" file with a unique name that holds "pid
 * class\ntitle\n", and the WindowRegistration holds an open-file-description write lock on it for
 * as long as it lives. A finder treats a file with no lock as left behind by an owner that has
 * exited, and deletes it. A foreground request is an empty ".window.foreground" file next to the
 * entry, which the owner consumes with TakeForegroundRequest. Destroying the registration unlinks
 * both files and closes the descriptor, which drops the lock.
 */
#include "platform/window_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/unicode.h"

namespace platform {
namespace {

// Makes names unique within one process; the pid in the name makes them unique across processes.
std::atomic<int> g_sequence{0};

std::string WindowFolder(Device& device) { return device.folder() + "/run/windows"; }

// True iff some process holds the entry's lock.
bool Held(int fd) {
  // The probe runs on a newly opened description, so with OFD locks even a lock held in the same
  // process conflicts with it and is reported. If nothing conflicts, l_type comes back as F_UNLCK.
  struct flock probe = {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// Needs two newlines and a space inside the first line. For example, "42 Cls\nTitle\n" gives pid
// 42, class "Cls" and title "Title".
bool ParseEntry(const std::string& text, TopLevelWindow* window) {
  const size_t first = text.find('\n');
  if (first == std::string::npos) return false;
  const size_t second = text.find('\n', first + 1);
  if (second == std::string::npos) return false;
  const size_t space = text.find(' ');
  if (space == std::string::npos || space > first) return false;
  // atoi gives 0 when there are no leading digits.
  window->pid = std::atoi(text.substr(0, space).c_str());
  window->class_name = Utf8ToUtf16(text.substr(space + 1, first - space - 1));
  window->title = Utf8ToUtf16(text.substr(first + 1, second - first - 1));
  return true;
}

}  // namespace

WindowRegistration::~WindowRegistration() {
  ::unlink(path_.c_str());
  ::unlink((path_ + ".foreground").c_str());
  ::close(fd_);
}

bool WindowRegistration::TakeForegroundRequest() {
  // Returns true once per request, because the unlink succeeds only while the request file exists.
  return ::unlink((path_ + ".foreground").c_str()) == 0;
}

std::unique_ptr<WindowRegistration> RegisterTopLevelWindow(Device& device,
                                                           std::u16string_view class_name,
                                                           std::u16string_view title) {
  const std::string folder = WindowFolder(device);
  if (!MakeDirectories(folder).ok()) return nullptr;
  char name[64];
  // For example, pid 4321 and sequence 3 give "0000004321-000003". The zero padding makes the
  // sorted listing order entries by pid and then by sequence.
  std::snprintf(name, sizeof name, "%010d-%06d", static_cast<int>(getpid()), ++g_sequence);
  const std::string path = folder + "/" + name + ".window";
  // O_EXCL makes a leftover file with the same name fail the registration instead of being shared.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  struct flock hold = {};
  hold.l_type = F_WRLCK;
  hold.l_whence = SEEK_SET;
  // Undoes the file on any later failure, so that no unlocked, half-written entry is left behind.
  auto clean = [&] {
    ::unlink(path.c_str());
    ::close(fd);
    return nullptr;
  };
  // F_OFD_SETLK does not wait.
  if (::fcntl(fd, F_OFD_SETLK, &hold) != 0) return clean();
  // The entry format is line-based, so newlines in the class or title become spaces.
  auto line = [](std::u16string_view text) {
    std::string s = Utf16ToUtf8(text);
    for (char& c : s) {
      if (c == '\n') c = ' ';
    }
    return s;
  };
  const std::string text =
      std::to_string(getpid()) + " " + line(class_name) + "\n" + line(title) + "\n";
  // Between open and this write, a finder can read an empty entry; it skips it, since n <= 0.
  if (::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    return clean();
  // The name without ".window" is the id that RequestForeground uses to build the request path.
  TopLevelWindow window{std::u16string(class_name), std::u16string(title), getpid(), name};
  return std::unique_ptr<WindowRegistration>(new WindowRegistration(path, fd, std::move(window)));
}

bool FindTopLevelWindow(Device& device, std::u16string_view class_name, TopLevelWindow* found) {
  const std::string folder = WindowFolder(device);
  const Result<std::vector<HostEntry>> entries = ListDirectory(folder);
  if (!entries.ok()) return false;
  for (const HostEntry& e : *entries) {
    // The name must be longer than ".window" (7 characters) and end with it.
    if (e.name.size() < 8 || e.name.substr(e.name.size() - 7) != ".window") continue;
    const std::string path = folder + "/" + e.name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (!Held(fd)) {
      ::close(fd);
      ::unlink(path.c_str());  // its owner has gone
      ::unlink((path + ".foreground").c_str());
      continue;
    }
    // Only the first 2048 bytes are read; an entry whose second newline lies beyond them does not
    // parse and is skipped.
    char buffer[2048];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    ::close(fd);
    TopLevelWindow window;
    if (n <= 0 || !ParseEntry(std::string(buffer, static_cast<size_t>(n)), &window)) continue;
    // ListDirectory returns names sorted, so the first match is the entry with the lowest pid and
    // sequence.
    if (!EqualsIgnoreCase(window.class_name, class_name)) continue;
    window.id = e.name.substr(0, e.name.size() - 7);
    *found = std::move(window);
    return true;
  }
  return false;
}

bool RequestForeground(Device& device, const TopLevelWindow& window) {
  // The file is opened without O_EXCL, so repeated requests before the owner takes one merge into
  // one.
  const std::string path = WindowFolder(device) + "/" + window.id + ".window.foreground";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  device.Log({"foreground", Utf16ToUtf8(window.class_name), Utf16ToUtf8(window.title)});
  return true;
}

}  // namespace platform
