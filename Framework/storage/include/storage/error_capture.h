// Turns errors raised on the calling thread into a C++ exception for as long
// as the object lives, so that a raised error can be observed or reported
// instead of ending the process.
#pragma once

#include <cstdint>

#include "core/error.h"

namespace fw {

struct CRaisedError {
  uint32_t code;
};

class CErrorCapture {
 public:
  CErrorCapture() : previous_(CurrentThreadErrorHandler()) { InstallThreadErrorHandler(&Throw); }
  ~CErrorCapture() { InstallThreadErrorHandler(previous_); }
  CErrorCapture(const CErrorCapture&) = delete;
  CErrorCapture& operator=(const CErrorCapture&) = delete;

 private:
  static void Throw(uint32_t code) { throw CRaisedError{code}; }
  ErrorHandler previous_;
};

}  // namespace fw
