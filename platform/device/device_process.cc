#include "platform/device_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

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
  const std::u16string_view name =
      slash == std::u16string_view::npos ? program : program.substr(slash + 1);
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

// What both kinds of start prepare before the fork: the host command, its
// environment and the lock that stands for the program file.
struct PreparedStart {
  std::string program8;
  std::vector<std::string> argv;  // empty: the program ends at once
  std::vector<std::string> env;
  int lock_fd = -1;
  int exit_pipe[2] = {-1, -1};
  int exec_pipe[2] = {-1, -1};

  ~PreparedStart() {
    for (int fd : {lock_fd, exit_pipe[0], exit_pipe[1], exec_pipe[0], exec_pipe[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  // The starter's side after the fork: the ends the child keeps are closed.
  void DropChildEnds() {
    for (int* fd : {&exit_pipe[1], &exec_pipe[1], &lock_fd}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }
};

// Resolves the program, logs its start and prepares the host process. A
// program that does not run on the host has ended when this returns kOk
// with an empty argv.
Status Prepare(Device& device, std::u16string_view program, std::u16string_view command_line,
               PreparedStart* start) {
  ResolvedPath file;
  FsStatus status = device.Resolve(program, &file);
  if (status == FsStatus::kOk &&
      (!file.exists || file.directory || file.kind != ResolvedPath::kEntry)) {
    status = FsStatus::kFileNotFound;
  }
  start->program8 = Utf16ToUtf8(program);
  if (status != FsStatus::kOk) {
    return Status(StatusCodeFromFs(status), start->program8 + ": no such program on the device");
  }
  const std::string line8 = Utf16ToUtf8(command_line);
  start->argv = HostCommand(device, file, program);
  // A program the table maps to a binary that is not there (not built yet,
  // or a wrong path) never starts, so it is not logged as started.
  if (!start->argv.empty() && ::access(start->argv[0].c_str(), X_OK) != 0) {
    const int error = errno;
    return Status(error == ENOENT ? StatusCode::kNotFound : StatusCode::kAccessDenied,
                  start->program8 + " runs as " + start->argv[0] + ", which " +
                      (error == ENOENT ? std::string("is not there (not built yet?)")
                                       : "cannot run: " + ErrorText(error)));
  }
  device.Log({"start", start->program8, line8});
  if (start->argv.empty()) {
    device.Log({"exit", start->program8, "0"});
    return Status();
  }
  for (std::string& word : SplitCommandLine(line8)) start->argv.push_back(std::move(word));

  if (pipe2(start->exit_pipe, O_CLOEXEC) != 0 || pipe2(start->exec_pipe, O_CLOEXEC) != 0) {
    return Status(StatusCode::kIoError, ErrorText(errno));
  }
  const std::string lock_path = device.ProgramLockPath(file.host);
  MakeDirectories(device.HostPath("run/locks"));
  start->lock_fd =
      lock_path.empty() ? -1 : ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (start->lock_fd >= 0) {
    struct flock hold = {};
    hold.l_type = F_RDLCK;
    hold.l_whence = SEEK_SET;
    ::fcntl(start->lock_fd, F_OFD_SETLK, &hold);
    const std::string note = file.host + "\n";
    if (::pwrite(start->lock_fd, note.data(), note.size(), 0) < 0) {
      // The note is for people reading run/locks; the lock stands without it.
    }
  }

  for (char** e = environ; *e; ++e) {
    if (!StartsWith(*e, "CEDEV_DEVICE=") && !StartsWith(*e, "CEDEV_PROGRAM=") &&
        !StartsWith(*e, "CEDEV_COMMAND_LINE=") && !StartsWith(*e, "CEDEV_EXIT_FD=") &&
        !StartsWith(*e, "CEDEV_BIN=")) {
      start->env.emplace_back(*e);
    }
  }
  start->env.push_back("CEDEV_DEVICE=" + device.folder());
  start->env.push_back("CEDEV_PROGRAM=" + start->program8);
  start->env.push_back("CEDEV_COMMAND_LINE=" + line8);
  start->env.push_back("CEDEV_EXIT_FD=" + std::to_string(start->exit_pipe[1]));
  start->env.push_back("CEDEV_BIN=" + ProjectBinaryFolder());
  return Status();
}

// The host command of a prepared start could not be run.
Status CannotRun(const PreparedStart& start, int error) {
  return Status(error == ENOENT ? StatusCode::kNotFound : StatusCode::kAccessDenied,
                "cannot run " + start.argv[0] + " for " + start.program8 + ": " + ErrorText(error));
}

// In a forked child: makes the exit report and the lock survive the exec,
// runs the program, or reports errno on `report_fd` and ends with 127.
// Only async-signal-safe calls.
[[noreturn]] void ExecProgram(PreparedStart& start, char** argv, char** envp, int report_fd) {
  ::fcntl(start.exit_pipe[1], F_SETFD, 0);
  if (start.lock_fd >= 0) ::fcntl(start.lock_fd, F_SETFD, 0);
  ::execve(argv[0], argv, envp);
  const int error = errno;
  if (::write(report_fd, &error, sizeof error) < 0) {
  }
  _exit(127);
}

bool ReadAll(int fd, void* buffer, size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(size);
}

// Decimal text of `value` into `out` (room for 12); async-signal-safe.
size_t FormatInt32(int32_t value, char* out) {
  char digits[12];
  size_t n = 0;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  size_t length = 0;
  if (value < 0) out[length++] = '-';
  while (n > 0) out[length++] = digits[--n];
  return length;
}

}  // namespace

Result<std::unique_ptr<DeviceProcess>> StartDeviceProgram(Device& device,
                                                          std::u16string_view program,
                                                          std::u16string_view command_line) {
  PreparedStart start;
  if (Status prepared = Prepare(device, program, command_line, &start); !prepared.ok()) {
    return prepared;
  }
  std::unique_ptr<DeviceProcess> started(new DeviceProcess(device, std::u16string(program)));
  if (start.argv.empty()) {
    started->ended_ = true;
    return started;
  }
  std::vector<char*> argv = Pointers(start.argv);
  std::vector<char*> envp = Pointers(start.env);

  const pid_t pid = fork();
  if (pid == 0) ExecProgram(start, argv.data(), envp.data(), start.exec_pipe[1]);
  const int fork_error = errno;
  start.DropChildEnds();
  if (pid < 0) {
    return Status(StatusCode::kIoError,
                  "cannot start " + start.program8 + ": " + ErrorText(fork_error));
  }
  int exec_error = 0;
  const bool failed = ReadAll(start.exec_pipe[0], &exec_error, sizeof exec_error);
  started->pid_ = pid;
  started->exit_fd_ = std::exchange(start.exit_pipe[0], -1);
  if (failed) {
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    device.Log({"exit", start.program8, "127"});
    return CannotRun(start, exec_error);
  }
  return started;
}

Result<int> StartDetachedDeviceProgram(Device& device, std::u16string_view program,
                                       std::u16string_view command_line) {
  PreparedStart start;
  if (Status prepared = Prepare(device, program, command_line, &start); !prepared.ok()) {
    return prepared;
  }
  if (start.argv.empty()) return 0;
  std::vector<char*> argv = Pointers(start.argv);
  std::vector<char*> envp = Pointers(start.env);
  // Everything the watcher needs is made before the fork.
  const std::string log_path = device.folder() + "/device.log";
  std::string log_prefix = "exit\t" + start.program8 + "\t";
  for (size_t i = 5; i + 1 < log_prefix.size(); ++i) {
    if (log_prefix[i] == '\t' || log_prefix[i] == '\n' || log_prefix[i] == '\r')
      log_prefix[i] = ' ';
  }
  int child_pipe[2];
  if (pipe2(child_pipe, O_CLOEXEC) != 0) return Status(StatusCode::kIoError, ErrorText(errno));

  // The starter's child forks the watcher and ends at once, so the watcher
  // belongs to init and the starter has nothing left to reap. The watcher
  // runs the program, waits for it and logs its exit when the program did
  // not. Messages on the exec pipe: {0, pid} started, {1, errno} not.
  const pid_t first = fork();
  if (first == 0) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, 0), ::dup2(null_fd, 1), ::dup2(null_fd, 2);
      if (null_fd > 2) ::close(null_fd);
    }
    if (fork() != 0) _exit(0);
    const pid_t program_pid = fork();
    if (program_pid == 0) ExecProgram(start, argv.data(), envp.data(), child_pipe[1]);
    int message[2] = {1, errno};
    ::close(child_pipe[1]);
    ::close(start.exit_pipe[1]);
    // The watcher keeps its hold on the program's lock until it ends, so the
    // program counts as running until its exit is in the log: whoever waits
    // for the lock to go (a desktop installer polling the device) finds the
    // log complete and the device folder left alone.
    if (program_pid > 0) {
      int exec_error = 0;
      if (ReadAll(child_pipe[0], &exec_error, sizeof exec_error)) {
        message[1] = exec_error;
      } else {
        message[0] = 0, message[1] = program_pid;
      }
    }
    if (::write(start.exec_pipe[1], message, sizeof message) < 0) {
    }
    ::close(start.exec_pipe[1]);
    if (program_pid <= 0) _exit(0);
    int wstatus = 0;
    while (waitpid(program_pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (message[0] != 0) _exit(0);  // the starter logs a failed exec
    const int host = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    int32_t reported = 0;
    ::fcntl(start.exit_pipe[0], F_SETFL, O_NONBLOCK);
    if (ReadAll(start.exit_pipe[0], &reported, sizeof reported) && (reported & 0xFF) == host) {
      _exit(0);  // the program logged its own exit
    }
    char line[4096];
    size_t length = std::min(log_prefix.size(), sizeof line - 16);
    std::memcpy(line, log_prefix.data(), length);
    length += FormatInt32(host, line + length);
    line[length++] = '\n';
    const int fd = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && ::write(fd, line, length) < 0) {
    }
    _exit(0);
  }
  const int fork_error = errno;
  ::close(child_pipe[0]);
  ::close(child_pipe[1]);
  start.DropChildEnds();
  if (first < 0) {
    return Status(StatusCode::kIoError,
                  "cannot start " + start.program8 + ": " + ErrorText(fork_error));
  }
  int wstatus = 0;
  while (waitpid(first, &wstatus, 0) < 0 && errno == EINTR) {
  }
  int message[2] = {1, EAGAIN};
  if (!ReadAll(start.exec_pipe[0], message, sizeof message)) message[1] = EAGAIN;
  if (message[0] != 0) {
    device.Log({"exit", start.program8, "127"});
    return CannotRun(start, message[1]);
  }
  return message[1];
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
