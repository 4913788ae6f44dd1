// For tests and fuzz targets: turns the process error entry into a C++
// exception for as long as the object lives, so that a raised error can be
// observed instead of ending the process.
#pragma once

#include <cstdint>

#include "core/error.h"

namespace fw {

struct CRaisedError {
  uint32_t code;
};

class CErrorCapture {
 public:
  CErrorCapture() : previous_(CurrentErrorHandler()) { InstallErrorHandler(&Throw); }
  ~CErrorCapture() { InstallErrorHandler(previous_); }
  CErrorCapture(const CErrorCapture&) = delete;
  CErrorCapture& operator=(const CErrorCapture&) = delete;

 private:
  static void Throw(uint32_t code) { throw CRaisedError{code}; }
  ErrorHandler previous_;
};

}  // namespace fw
