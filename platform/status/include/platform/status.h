// The one way library boundaries report failure.
//
// A Status is either ok (no allocation: one null pointer) or an error with a
// code, a message and, where there are any, the file and the byte offset the
// failure is about. The message says what failed and why in words a person
// reads ("cannot create \Storage Card\x.bin: disk full"); the code is for
// callers that branch on the kind of failure.
//
//   platform::Status s = archive.ExtractAll(dest);
//   if (!s.ok()) { std::fprintf(stderr, "zdb: %s\n", s.ToString().c_str()); return 1; }
//
// Result<T> carries a value or the Status that explains why there is none.
//
// Fatal conditions of device programs still go through the process error
// entry (core/error.h); a Status is for what the caller can live with.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform {

enum class StatusCode : uint8_t {
  kOk = 0,
  kNotFound,         // a file, folder, key or entry is missing
  kAlreadyExists,    // something is in the way and may not be replaced
  kAccessDenied,     // read-only, no permission
  kBusy,             // in use elsewhere: a sharing violation, a locked or running program
  kNoSpace,          // the disk or card is full
  kIoError,          // the medium failed or went away (a card pulled)
  kCorrupt,          // damaged data; file and offset say where
  kInvalidArgument,  // the caller's input is unusable
  kOutOfMemory,
  kUnavailable,  // a device, library or connection is not there
  kCancelled,    // the user or the caller stopped it
  kUnsupported,
  kInternal,
  kPathNotFound,  // a folder on the way to it is missing, or the path can name nothing
  kNotEmpty,      // a folder to remove still holds entries
};

// "not found", "disk full", ...
const char* StatusCodeText(StatusCode code);

class [[nodiscard]] Status {
 public:
  Status() = default;  // ok
  Status(StatusCode code, std::string message, std::string file = {}, int64_t offset = -1);

  Status(const Status& other) : rep_(other.rep_ ? std::make_unique<Rep>(*other.rep_) : nullptr) {}
  Status& operator=(const Status& other) {
    if (this != &other) rep_ = other.rep_ ? std::make_unique<Rep>(*other.rep_) : nullptr;
    return *this;
  }
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;

  static Status Ok() { return Status(); }
  // From a system error number: the code it maps to and strerror's text after
  // `what` ("cannot open x: No such file or directory").
  static Status FromErrno(int error, const std::string& what, std::string file = {});

  bool ok() const { return rep_ == nullptr; }
  StatusCode code() const { return rep_ ? rep_->code : StatusCode::kOk; }
  // Empty when ok.
  const std::string& message() const;
  const std::string& file() const;
  // -1 when the failure is not about a place in a file.
  int64_t offset() const { return rep_ ? rep_->offset : -1; }

  // "FILE: at offset N: MESSAGE", leaving out what is not known; "ok" when ok.
  // The file is left out when the message already names it.
  std::string ToString() const;

  // The same failure with `context` in front of the message ("reading x: ...").
  Status WithContext(const std::string& context) const;

 private:
  struct Rep {
    StatusCode code;
    std::string message;
    std::string file;
    int64_t offset;
  };
  std::unique_ptr<Rep> rep_;
};

// The code for a system error number (one place converts errno).
StatusCode StatusCodeFromErrno(int error);

// A value, or the Status that says why there is none.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}          // NOLINT: implicit on purpose
  Result(Status status) : status_(std::move(status)) {}  // NOLINT
  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace platform
