/*
 * An error Status owns a heap Rep holding the code, message, file and offset, while an ok Status
 * holds none, so the accessors fall back to fixed values when rep_ is null. Every error passes
 * through the constructor, which fills an empty message with the code's text, and the errno
 * mapping turns system error numbers into codes.
 */
#include "platform/status.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {
// A function-local static lets message() and file() return a reference when there is no Rep.
const std::string& Empty() {
  static const std::string empty;
  return empty;
}
}  // namespace

const char* StatusCodeText(StatusCode code) {
  switch (code) {
    case StatusCode::kOk:
      return "ok";
    case StatusCode::kNotFound:
      return "not found";
    case StatusCode::kAlreadyExists:
      return "already exists";
    case StatusCode::kAccessDenied:
      return "access denied";
    case StatusCode::kBusy:
      return "in use";
    case StatusCode::kNoSpace:
      return "disk full";
    case StatusCode::kIoError:
      return "input/output error";
    case StatusCode::kCorrupt:
      return "damaged data";
    case StatusCode::kInvalidArgument:
      return "invalid argument";
    case StatusCode::kOutOfMemory:
      return "out of memory";
    case StatusCode::kUnavailable:
      return "unavailable";
    case StatusCode::kCancelled:
      return "cancelled";
    case StatusCode::kUnsupported:
      return "not supported";
    case StatusCode::kInternal:
      return "internal error";
    case StatusCode::kPathNotFound:
      return "path not found";
    case StatusCode::kNotEmpty:
      return "folder not empty";
  }
  // Reached only for a value outside the enumerators.
  return "unknown error";
}

Status::Status(StatusCode code, std::string message, std::string file, int64_t offset) {
  // A kOk code gives an ok status and drops the message.
  if (code == StatusCode::kOk) return;
  if (message.empty()) message = StatusCodeText(code);
  rep_ = std::make_unique<Rep>(Rep{code, std::move(message), std::move(file), offset});
}

Status Status::FromErrno(int error, const std::string& what, std::string file) {
  std::string message = what;
  // An empty `what` leaves only the system's text, with no leading colon.
  if (!message.empty()) message += ": ";
  message += std::strerror(error);
  return Status(StatusCodeFromErrno(error), std::move(message), std::move(file));
}

const std::string& Status::message() const { return rep_ ? rep_->message : Empty(); }
const std::string& Status::file() const { return rep_ ? rep_->file : Empty(); }

std::string Status::ToString() const {
  if (!rep_) return "ok";
  std::string out;
  // The file prefix is skipped when the message already contains it. For example, file x.bin,
  // offset 12 and message "damaged" give "x.bin: at offset 12: damaged".
  if (!rep_->file.empty() && rep_->message.find(rep_->file) == std::string::npos) {
    out = rep_->file + ": ";
  }
  if (rep_->offset >= 0) out += "at offset " + std::to_string(rep_->offset) + ": ";
  return out + rep_->message;
}

Status Status::WithContext(const std::string& context) const {
  if (!rep_) return Status();
  // Keeps the code, file and offset; only the message grows.
  return Status(rep_->code, context + ": " + rep_->message, rep_->file, rep_->offset);
}

StatusCode StatusCodeFromErrno(int error) {
  switch (error) {
    case 0:
      return StatusCode::kOk;
    case ENOENT:
    case ENOTDIR:
      return StatusCode::kNotFound;
    case EEXIST:
    // ENOTEMPTY maps to kAlreadyExists, not kNotEmpty.
    case ENOTEMPTY:
      return StatusCode::kAlreadyExists;
    case EACCES:
    case EPERM:
    case EROFS:
      return StatusCode::kAccessDenied;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return StatusCode::kBusy;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return StatusCode::kNoSpace;
    case ENOMEM:
      return StatusCode::kOutOfMemory;
    case EINVAL:
    case ENAMETOOLONG:
    case EISDIR:
      return StatusCode::kInvalidArgument;
    case ECANCELED:
    case EINTR:
      return StatusCode::kCancelled;
    case ENOSYS:
    case EOPNOTSUPP:
      return StatusCode::kUnsupported;
    case ENODEV:
    case ENXIO:
    case ECONNRESET:
    case ECONNREFUSED:
    case ENOTCONN:
      return StatusCode::kUnavailable;
    // Any number not listed counts as an input/output error.
    default:
      return StatusCode::kIoError;
  }
}

}  // namespace platform
