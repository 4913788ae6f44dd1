#include "platform/device_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/unicode.h"

extern char** environ;

namespace platform {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The host command words of a program, or none when it does not run on the
// host.
std::vector<std::string> HostCommand(Device& device, const ResolvedPath& file,
                                     std::u16string_view program) {
  const size_t slash = program.find_last_of(u"\\/");
  const std::u16string_view name = slash == std::u16string_view::npos ? program : program.substr(slash + 1);
  if (const ProgramConfig* entry = device.config()->FindProgram(name)) {
    std::vector<std::string> words = SplitCommandLine(entry->command);
    if (!words.empty()) {
      std::string& first = words[0];
      if (StartsWith(first, "@")) {
        first = ProjectBinaryFolder() + "/" + first.substr(1);
      } else if (!StartsWith(first, "/")) {
        first = device.folder() + "/" + first;
      }
    }
    return words;
  }
  struct stat st;
  if (::stat(file.host.c_str(), &st) == 0 && (st.st_mode & S_IXUSR)) return {file.host};
  return {};
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::string word;
    bool quoted = false;
    while (i < text.size()) {
      const char c = text[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        size_t n = 0;
        while (i < text.size() && text[i] == '\\') ++n, ++i;
        const bool before_quote = i < text.size() && text[i] == '"';
        word.append(before_quote ? n / 2 : n, '\\');
        if (before_quote && n % 2 == 1) {
          word += '"';
          ++i;
        }
        continue;
      }
      if (c == '"') {
        quoted = !quoted;
      } else {
        word += c;
      }
      ++i;
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string ProjectBinaryFolder() {
  const char* bin = getenv("CEDEV_BIN");
  if (bin && *bin) return bin;
  const std::string self = ProgramPath();
  return self.substr(0, self.find_last_of('/'));
}

namespace {

// What starting a program needs once its file is found and its start logged.
struct Launch {
  std::string program8;
  std::string line8;
  std::string host;       // the program file on the host
  std::string lock_path;
  std::vector<std::string> argv;  // empty: the program does not run on the host
};

// Resolves `program`, works out its host command and logs the start; an
// unmapped program is logged as ended at once.
FsStatus PrepareLaunch(Device& device, std::u16string_view program, std::u16string_view command_line,
                       Launch* launch, std::string* why) {
  ResolvedPath file;
  FsStatus status = device.Resolve(program, &file);
  if (status == FsStatus::kOk && (!file.exists || file.directory || file.kind != ResolvedPath::kEntry)) {
    status = FsStatus::kFileNotFound;
  }
  launch->program8 = Utf16ToUtf8(program);
  if (status != FsStatus::kOk) {
    *why = launch->program8 + ": no such program on the device";
    return status;
  }
  launch->line8 = Utf16ToUtf8(command_line);
  launch->argv = HostCommand(device, file, program);
  launch->host = file.host;
  launch->lock_path = device.ProgramLockPath(file.host);
  device.Log({"start", launch->program8, launch->line8});
  if (launch->argv.empty()) {
    device.Log({"exit", launch->program8, "0"});
    return FsStatus::kOk;
  }
  for (std::string& word : SplitCommandLine(launch->line8)) launch->argv.push_back(std::move(word));
  return FsStatus::kOk;
}

// Runs the prepared host command. Attached: *pid is the host process and
// *exit_fd where it reports its whole exit code. Detached: the program runs
// as a grandchild that nobody waits for, with its standard streams on
// /dev/null, and *pid stays 0.
FsStatus Spawn(Device& device, Launch& launch, bool detached, int* pid_out, int* exit_fd,
               std::string* why) {
  int exit_pipe[2] = {-1, -1}, exec_pipe[2];
  if (!detached && pipe2(exit_pipe, O_CLOEXEC) != 0) return *why = ErrorText(errno), FsStatus::kIoError;
  if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
    if (!detached) ::close(exit_pipe[0]), ::close(exit_pipe[1]);
    return *why = ErrorText(errno), FsStatus::kIoError;
  }
  MakeDirectories(launch.lock_path.substr(0, launch.lock_path.find_last_of('/')));
  const int lock_fd = ::open(launch.lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock_fd >= 0) {
    struct flock hold = {};
    hold.l_type = F_RDLCK;
    hold.l_whence = SEEK_SET;
    ::fcntl(lock_fd, F_OFD_SETLK, &hold);
    const std::string note = launch.host + "\n";
    if (::pwrite(lock_fd, note.data(), note.size(), 0) < 0) {
      // The note is for people reading run/locks; the lock stands without it.
    }
  }

  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    if (!StartsWith(*e, "CEDEV_DEVICE=") && !StartsWith(*e, "CEDEV_PROGRAM=") &&
        !StartsWith(*e, "CEDEV_COMMAND_LINE=") && !StartsWith(*e, "CEDEV_EXIT_FD=") &&
        !StartsWith(*e, "CEDEV_BIN=")) {
      env_strings.emplace_back(*e);
    }
  }
  env_strings.push_back("CEDEV_DEVICE=" + device.folder());
  env_strings.push_back("CEDEV_PROGRAM=" + launch.program8);
  env_strings.push_back("CEDEV_COMMAND_LINE=" + launch.line8);
  if (!detached) env_strings.push_back("CEDEV_EXIT_FD=" + std::to_string(exit_pipe[1]));
  env_strings.push_back("CEDEV_BIN=" + ProjectBinaryFolder());
  std::vector<char*> argv = Pointers(launch.argv);
  std::vector<char*> envp = Pointers(env_strings);

  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    if (detached) {
      const pid_t grandchild = fork();
      if (grandchild != 0) _exit(grandchild < 0 ? 127 : 0);
      const int null_fd = ::open("/dev/null", O_RDWR);
      if (null_fd >= 0) {
        ::dup2(null_fd, 0), ::dup2(null_fd, 1), ::dup2(null_fd, 2);
        if (null_fd > 2) ::close(null_fd);
      }
    } else {
      ::fcntl(exit_pipe[1], F_SETFD, 0);
    }
    if (lock_fd >= 0) ::fcntl(lock_fd, F_SETFD, 0);
    ::execve(argv[0], argv.data(), envp.data());
    const int error = errno;
    if (::write(exec_pipe[1], &error, sizeof error) < 0) {
    }
    _exit(127);
  }
  const int fork_error = errno;
  if (!detached) ::close(exit_pipe[1]);
  ::close(exec_pipe[1]);
  if (lock_fd >= 0) ::close(lock_fd);
  if (pid < 0) {
    if (!detached) ::close(exit_pipe[0]);
    ::close(exec_pipe[0]);
    *why = "cannot start " + launch.program8 + ": " + ErrorText(fork_error);
    return FsStatus::kIoError;
  }
  if (detached) {
    // The intermediate process ends at once; the program is nobody's child.
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
  }
  int exec_error = 0;
  ssize_t n;
  do {
    n = ::read(exec_pipe[0], &exec_error, sizeof exec_error);
  } while (n < 0 && errno == EINTR);
  ::close(exec_pipe[0]);
  if (n == static_cast<ssize_t>(sizeof exec_error)) {
    if (!detached) {
      int wstatus = 0;
      while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
      }
      ::close(exit_pipe[0]);
    }
    *why = "cannot run " + launch.argv[0] + " for " + launch.program8 + ": " + ErrorText(exec_error);
    device.Log({"exit", launch.program8, "127"});
    return exec_error == ENOENT ? FsStatus::kFileNotFound : FsStatus::kAccessDenied;
  }
  *pid_out = detached ? 0 : pid;
  *exit_fd = exit_pipe[0];
  return FsStatus::kOk;
}

}  // namespace

FsStatus StartDeviceProgram(Device& device, std::u16string_view program,
                            std::u16string_view command_line,
                            std::unique_ptr<DeviceProcess>* process, std::string* why) {
  Launch launch;
  const FsStatus status = PrepareLaunch(device, program, command_line, &launch, why);
  if (status != FsStatus::kOk) return status;
  std::unique_ptr<DeviceProcess> started(new DeviceProcess(device, std::u16string(program)));
  if (launch.argv.empty()) {
    started->ended_ = true;
    *process = std::move(started);
    return FsStatus::kOk;
  }
  const FsStatus spawned = Spawn(device, launch, false, &started->pid_, &started->exit_fd_, why);
  if (spawned == FsStatus::kOk) *process = std::move(started);
  return spawned;
}

FsStatus StartDetachedDeviceProgram(Device& device, std::u16string_view program,
                                    std::u16string_view command_line, std::string* why) {
  Launch launch;
  const FsStatus status = PrepareLaunch(device, program, command_line, &launch, why);
  if (status != FsStatus::kOk || launch.argv.empty()) return status;
  int pid = 0, exit_fd = -1;
  return Spawn(device, launch, true, &pid, &exit_fd, why);
}

DeviceProcess::~DeviceProcess() {
  if (exit_fd_ >= 0) ::close(exit_fd_);
}

void DeviceProcess::Reap(int status) {
  ended_ = true;
  int32_t reported = 0;
  ssize_t n = -1;
  if (exit_fd_ >= 0) {
    ::fcntl(exit_fd_, F_SETFL, O_NONBLOCK);
    n = ::read(exit_fd_, &reported, sizeof reported);
  }
  const int host = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (n == static_cast<ssize_t>(sizeof reported) && (reported & 0xFF) == host) {
    code_ = reported;  // the program logged its own exit
    return;
  }
  code_ = host;
  device_.Log({"exit", Utf16ToUtf8(program_), std::to_string(code_)});
}

int32_t DeviceProcess::Wait() {
  if (ended_) return code_;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      ended_ = true;  // reaped elsewhere: nothing more to learn
      return code_;
    }
  }
  Reap(status);
  return code_;
}

bool DeviceProcess::Poll(int32_t* code) {
  if (!ended_) {
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == 0) return false;
    if (got == pid_) {
      Reap(status);
    } else {
      ended_ = true;
    }
  }
  *code = code_;
  return true;
}

}  // namespace platform
