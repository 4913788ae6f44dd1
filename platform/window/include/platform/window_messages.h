// Message numbers and parameter packing of the window layer.
//
// Numbers below kMsgPrivate belong to the window layer; programs number their
// own messages from kMsgPrivate up. Keyboard messages occupy 256-264 and
// pointer messages 512-522, so a range removal can drop all queued input of
// one kind.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr uint32_t kMsgDestroy = 0x0002;
// wparam: low 16 bits non-zero when the window became the active one.
inline constexpr uint32_t kMsgActivate = 0x0006;
// wparam: 1 enabled, 0 disabled.
inline constexpr uint32_t kMsgEnable = 0x000A;
inline constexpr uint32_t kMsgPaint = 0x000F;
// Retrieved by GetMessage when the quit was posted; wparam: the exit code.
inline constexpr uint32_t kMsgQuit = 0x0012;
// lparam: a const WindowPosition* (window.h), valid during the call.
inline constexpr uint32_t kMsgWindowPosChanged = 0x0047;

// wparam: the virtual key code (kMsgChar: the character's Unicode code point).
inline constexpr uint32_t kMsgKeyDown = 0x0100;
inline constexpr uint32_t kMsgKeyUp = 0x0101;
inline constexpr uint32_t kMsgChar = 0x0102;
inline constexpr uint32_t kMsgFirstKey = 0x0100;
inline constexpr uint32_t kMsgLastKey = 0x0108;

// wparam: kSysCommandClose asks the window to close.
inline constexpr uint32_t kMsgSysCommand = 0x0112;
inline constexpr uintptr_t kSysCommandClose = 0xF060;

// wparam: key-state flags; lparam: PackPoint(x, y) in client coordinates.
inline constexpr uint32_t kMsgPointerMove = 0x0200;
inline constexpr uint32_t kMsgLeftDown = 0x0201;
inline constexpr uint32_t kMsgLeftUp = 0x0202;
inline constexpr uint32_t kMsgRightDown = 0x0204;
inline constexpr uint32_t kMsgRightUp = 0x0205;
inline constexpr uint32_t kMsgMiddleDown = 0x0207;
inline constexpr uint32_t kMsgMiddleUp = 0x0208;
// wparam: key-state flags in the low 16 bits, the signed wheel delta (120 a
// notch) in the high 16 bits; lparam: PackPoint(x, y) in screen coordinates.
inline constexpr uint32_t kMsgWheel = 0x020A;
inline constexpr uint32_t kMsgFirstPointer = 0x0200;
inline constexpr uint32_t kMsgLastPointer = 0x020A;

inline constexpr uint32_t kMsgPrivate = 0x0400;

// Key-state flags of pointer messages: buttons held after the event and the
// modifier keys.
inline constexpr uintptr_t kKeyStateLeft = 0x01;
inline constexpr uintptr_t kKeyStateRight = 0x02;
inline constexpr uintptr_t kKeyStateShift = 0x04;
inline constexpr uintptr_t kKeyStateControl = 0x08;
inline constexpr uintptr_t kKeyStateMiddle = 0x10;

inline constexpr int32_t kWheelNotch = 120;

// Two signed 16-bit coordinates in one parameter: x low, y high.
constexpr intptr_t PackPoint(int32_t x, int32_t y) {
  return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                               static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}
constexpr int32_t PointX(intptr_t lparam) { return static_cast<int16_t>(lparam & 0xFFFF); }
constexpr int32_t PointY(intptr_t lparam) { return static_cast<int16_t>((lparam >> 16) & 0xFFFF); }

// Virtual key codes the display backends produce. Letters and digits are
// their upper-case ASCII codes ('A' = 0x41, '0' = 0x30).
inline constexpr uint32_t kKeyBack = 0x08;
inline constexpr uint32_t kKeyTab = 0x09;
inline constexpr uint32_t kKeyReturn = 0x0D;
inline constexpr uint32_t kKeyShift = 0x10;
inline constexpr uint32_t kKeyControl = 0x11;
inline constexpr uint32_t kKeyMenu = 0x12;
inline constexpr uint32_t kKeyEscape = 0x1B;
inline constexpr uint32_t kKeySpace = 0x20;
inline constexpr uint32_t kKeyPageUp = 0x21;
inline constexpr uint32_t kKeyPageDown = 0x22;
inline constexpr uint32_t kKeyEnd = 0x23;
inline constexpr uint32_t kKeyHome = 0x24;
inline constexpr uint32_t kKeyLeft = 0x25;
inline constexpr uint32_t kKeyUp = 0x26;
inline constexpr uint32_t kKeyRight = 0x27;
inline constexpr uint32_t kKeyDown = 0x28;
inline constexpr uint32_t kKeyDelete = 0x2E;
inline constexpr uint32_t kKeyF1 = 0x70;

}  // namespace platform
