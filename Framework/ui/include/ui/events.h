// Framework events: what screen items receive, with their parameters.
#pragma once

#include <cstdint>

namespace fw {

enum EventCode : int32_t {
  kEventShown = 0,         // none: the item was shown or hidden
  kEventInputChanged = 2,  // none: its input acceptance changed
  kEventPlaced = 3,        // change flags (kPlace...): z-order kind + 4 moved + 8 resized
  kEventLeftDown = 4,      // const CPointerRecord*
  kEventMiddleDown = 5,
  kEventRightDown = 6,
  kEventPointerMove = 7,
  kEventLeftUp = 8,
  kEventMiddleUp = 9,
  kEventRightUp = 10,
  kEventKeyUp = 11,           // key code
  kEventKeyDown = 12,         // key code
  kEventCharacter = 13,       // character
  kEventWheel = 14,           // wheel delta
  kEventTick = 15,            // none: the default 500 ms timer
  kEventFocusLost = 16,       // CScreenItem*: the new focus item
  kEventFocusGained = 17,     // CScreenItem*: the previous focus item
  kEventCaptureLost = 18,     // uint8_t*: set it to stay on the capture stack
  kEventFrontLost = 19,       // none: no longer the front-most visible top-level item
  kEventFrontGained = 20,     // none: now the front-most visible top-level item
  kEventTimer = 21,           // none: a timer of the item fired
  kEventSizeChanged = 22,     // none: the display size changed
  kEventForward = 23,         // per sender: forwarded to the focus item
  kEventCloseButton = 24,     // none: the title bar's close button was pressed
  kEventClose = 25,           // none: a close request
  kEventMayPress = 27,        // uint8_t*: clear it to refuse the pressed look
  kEventClicked = 28,         // none: a button was clicked, a slider released
  kEventValueChanged = 29,    // none: a slider's position changed
  kEventBroughtToFront = 51,  // none: the main window came to the front
};

// Pointer events carry x and y relative to the receiving item and the
// button-state word.
struct CPointerRecord {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t buttons = 0;
};

// Bits of the button-state word.
inline constexpr uint32_t kButtonControl = 0x01;
inline constexpr uint32_t kButtonLeft = 0x02;
inline constexpr uint32_t kButtonMiddle = 0x04;
inline constexpr uint32_t kButtonRight = 0x08;
inline constexpr uint32_t kButtonShift = 0x10;

// Flags of CDisplayManager::Place. Bits 0-1 choose the z-order move.
inline constexpr uint32_t kPlaceBehind = 1;      // behind the relative item
inline constexpr uint32_t kPlaceInFront = 2;     // in front of the relative item
inline constexpr uint32_t kPlaceFrontChild = 3;  // front-most child of the relative item
inline constexpr uint32_t kPlaceZMask = 3;
inline constexpr uint32_t kPlaceMove = 4;
inline constexpr uint32_t kPlaceSize = 8;

}  // namespace fw
