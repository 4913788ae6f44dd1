// The C interface of the device library "EXTERNAPI.DLL" as the emulated
// devices have it. Programs never link against it: they load it at run time
// and look the functions up by name, so every function is optional.
#pragma once

#include <cstdint>

extern "C" {

// "ConnectRdsDevice": the receiver probe; the low byte is non-zero when a
// receiver is present.
using ConnectRdsDeviceFunction = uint32_t (*)();
// "CloseRdsDevice": closes what the probe opened.
using CloseRdsDeviceFunction = void (*)();
// "CDS_OP_EN": 1 switches the speaker output on, 0 off.
using CdsOpEnFunction = void (*)(int32_t on);
// "UpdateSplashScreen": the boot splash from a bitmap file (a UTF-16 device
// path), and a second argument the callers pass as 0.
using UpdateSplashScreenFunction = int32_t (*)(const char16_t* path, int32_t flags);

}  // extern "C"
