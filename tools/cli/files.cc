/*
 * Gives commands file access that either finishes whole or leaves nothing behind. InputFile hands
 * readers a path they can open and seek in: a regular file is used where it is, while standard
 * input, pipes and devices are first copied to a temporary file that the InputFile deletes when it
 * is destroyed. OutputFile writes to a temporary file, beside the target or in the temporary
 * folder for "-". Only Commit makes the output visible, by renaming the temporary over the target
 * or streaming it to the context's output; without Commit, destruction discards it.
 */
#include "cli/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

namespace cli {
namespace {

using platform::Status;
using platform::StatusCode;

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return folder && *folder ? folder : "/tmp";
}

// The folder part and the last name of a path.
std::string FolderOf(const std::string& path) {
  // For example, "x/y/z" gives "x/y", "/a" gives "/" and "a" gives ".".
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// umask can only be read by setting it, so it is set to 0 and restored at once. With a mask of 022
// the mode is 0644.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A failed rename has already replaced nothing; a failed folder sync leaves
// the new file in place, which is what the caller asked for.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// Compares device and inode numbers, so a symbolic link or a "/./" spelling matches the file
// itself. If either path cannot be stat'ed, for example an output not yet made, the result is
// false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

namespace {

// Copies what `read` gives (bytes read, 0 at the end, -1 with errno set) to
// a new temporary file whose name goes to `copy`; `source` names it.
Status CopyToTemporary(const std::function<ssize_t(char*, size_t)>& read, const std::string& source,
                       std::string* copy) {
  *copy = TemporaryFolder() + "/klb-input.XXXXXX";
  // mkstemp writes the unique name into *copy and creates the file, so *copy already names the
  // file if a later read or write fails.
  const int fd = ::mkstemp(copy->data());
  if (fd < 0) {
    const int error = errno;
    copy->clear();
    return Status::FromErrno(error, "cannot copy " + source + " to " + TemporaryFolder());
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(buffer, sizeof buffer);
    // Interrupted reads and writes are retried, and a short write continues from where it stopped.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return Status::FromErrno(error, "cannot read " + source);
    }
    if (got == 0) break;
    for (const char* p = buffer; p < buffer + got;) {
      const ssize_t n = ::write(fd, p, static_cast<size_t>(buffer + got - p));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int error = errno;
        ::close(fd);
        return Status::FromErrno(error, "cannot copy " + source + " to " + TemporaryFolder());
      }
      p += n;
    }
  }
  if (::close(fd) != 0)
    return Status::FromErrno(errno, "cannot copy " + source + " to " + TemporaryFolder());
  return Status::Ok();
}

}  // namespace

platform::Result<std::unique_ptr<InputFile>> InputFile::Open(const std::string& path,
                                                             Context& context) {
  std::string copy;
  if (path == "-") {
    std::istream& in = context.in;
    // Made first, so that a failed copy is removed with it.
    std::unique_ptr<InputFile> input(new InputFile("", "standard input"));
    const Status copied = CopyToTemporary(
        [&in](char* buffer, size_t size) -> ssize_t {
          // At end of input, read sets the fail flag and gcount gives the bytes actually read, so
          // a count of 0 ends the copy. Only a bad stream counts as an error, and it is reported
          // as EIO to keep CopyToTemporary's errno contract.
          in.read(buffer, static_cast<std::streamsize>(size));
          if (in.bad()) {
            errno = EIO;
            return -1;
          }
          return in.gcount();
        },
        "the standard input", &input->path_);
    if (!copied.ok()) return copied;
    return input;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Status::FromErrno(errno, "cannot open " + path);
  struct stat st;
  // If fstat fails, the kind of file is unknown and the path is used directly, like a regular
  // file.
  const bool known = ::fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Status(StatusCode::kInvalidArgument, path + " is a folder");
  }
  if (!known || S_ISREG(st.st_mode)) {
    ::close(fd);
    // An empty label marks the path as the caller's own file, which the destructor never deletes.
    return std::unique_ptr<InputFile>(new InputFile(path, ""));
  }
  // A pipe or a device (such as <(...) in a shell) cannot be read twice or
  // seeked in: it is copied, like the standard input.
  std::unique_ptr<InputFile> input(new InputFile("", path));
  const Status copied = CopyToTemporary(
      [fd](char* buffer, size_t size) { return ::read(fd, buffer, size); }, path, &input->path_);
  ::close(fd);
  if (!copied.ok()) return copied;
  return input;
}

InputFile::~InputFile() {
  if (!label_.empty() && !path_.empty()) ::unlink(path_.c_str());
}

platform::Result<std::unique_ptr<OutputFile>> OutputFile::Open(
    const std::string& path, bool force, Context& context, const std::vector<std::string>& inputs) {
  std::unique_ptr<OutputFile> output(new OutputFile);
  output->context_ = &context;
  output->path_ = path;
  std::string pattern;
  // Data for "-" is kept in a temporary file until Commit, so writers may seek back.
  if (path == "-") {
    output->to_standard_output_ = true;
    pattern = TemporaryFolder() + "/klb-output.XXXXXX";
  } else {
    struct stat st;
    // A missing target skips these checks. Otherwise they run in order: a folder, an input under
    // another name, then an existing file without force.
    if (::stat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return Status(StatusCode::kInvalidArgument, path + " is a folder");
      for (const std::string& input : inputs) {
        if (SameFile(path, input)) {
          return Status(StatusCode::kInvalidArgument,
                        path + " is an input too; the output must be another file");
        }
      }
      if (!force) return Status(StatusCode::kAlreadyExists, path + " exists (--force replaces it)");
    }
    // The temporary has a hidden name in the target's own folder, so Commit's rename stays within
    // one file system. A missing folder makes mkstemp fail with ENOENT.
    pattern = FolderOf(path) + "/." + BaseOf(path) + ".XXXXXX";
  }
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return Status::FromErrno(errno, "cannot create " + output->name());
  output->temporary_ = pattern;
  output->file_ = ::fdopen(fd, "w+b");
  if (!output->file_) {
    const int error = errno;
    ::close(fd);
    return Status::FromErrno(error, "cannot create " + output->name());
  }
  if (output->to_standard_output_) context.out_is_data = true;
  return output;
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

platform::Status OutputFile::Commit() {
  // file_ is null after a Commit or a Discard, so a second Commit is refused with kInternal.
  if (!file_)
    return Status(StatusCode::kInternal, "the output " + name() + " was committed already");
  const std::string what = "cannot write " + name();
  if (std::fflush(file_) != 0) {
    const int error = errno;
    Discard();
    return Status::FromErrno(error, what);
  }
  if (to_standard_output_) {
    // Rewinding copies everything written, including bytes a writer overwrote after seeking back.
    std::rewind(file_);
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
      context_->out.write(buffer, static_cast<std::streamsize>(n));
    }
    const bool read_ok = !std::ferror(file_);
    Discard();
    context_->out.flush();
    if (!read_ok || !context_->out) return Status(StatusCode::kIoError, what);
    return Status::Ok();
  }
  struct stat st;
  // An existing target keeps its permission bits; otherwise the file gets the mode a new file
  // would get under the umask. The fsync before the rename makes the contents durable before the
  // new name appears.
  const mode_t mode = ::stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
  const int fd = ::fileno(file_);
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
    const int error = errno;
    Discard();
    return Status::FromErrno(error, what);
  }
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    Discard();
    return Status::FromErrno(error, what);
  }
  // Cleared so that the destructor's Discard does not unlink a temporary name the rename has
  // already moved.
  temporary_.clear();
  SyncFolder(FolderOf(path_));
  return Status::Ok();
}

}  // namespace cli
