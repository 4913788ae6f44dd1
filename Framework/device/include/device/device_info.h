// The device model: which of the supported navigation devices this is.
//
// Model numbers: 0 unknown (also when detection could not run, as on the
// host); 1 an OEM name "KM42" or "Orvanta Unit K3" whose device library
// offers no receiver probe; 2 and 3 those names on other platforms without
// and with a receiver; 4 and 5 the same on a CE 5 generic platform; 6
// "Orvanta Unit K1"; 7 "Orvanta Unit K2".
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "core/string.h"

namespace fw {

class CDeviceInfo : public CRefObject {
 public:
  // The process-wide instance; the first call runs the detection. Used from
  // the user-interface thread only.
  static CRef<CDeviceInfo> Instance();

  bool Ce5GenericPlatform() const { return ce5_generic_; }
  // "UNKOWN" until a version query succeeded.
  const CNarrowString& OemName() const { return oem_name_; }
  int32_t ModelNumber() const { return model_number_; }

 protected:
  ~CDeviceInfo() override = default;

 private:
  CDeviceInfo();
  void Detect();

  bool ce5_generic_ = false;
  CNarrowString oem_name_;
  int32_t model_number_ = 0;
};

// The model number; the detection runs once per process.
int32_t DeviceModelNumber();
// Destroys the process-wide instance (program end); a later query detects
// again.
void ReleaseDeviceInformation();

}  // namespace fw
