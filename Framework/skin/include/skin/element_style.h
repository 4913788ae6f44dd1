// The looks of the skin elements, read under a style prefix S (the element's
// name unless a screen names a shared style): S + "_COLOR" and so on. Colours
// default to 0 (black), integers to 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "skin/skin.h"

namespace fw {

// S_COLOR, S_BORDER_COLOR, S_USE_BORDER.
struct CPanelStyle {
  uint16_t colour = 0;
  uint16_t border_colour = 0;
  bool use_border = false;
};

// A panel with a background (the progress gauge): the panel keys and
// S_BACKG_COLOR, S_USE_BACKG.
struct CGaugeStyle {
  CPanelStyle panel;
  uint16_t background_colour = 0;
  bool use_background = false;
};

// S_COLOR, S_FONT, S_POS_TYPE_X, S_POS_TYPE_Y (0 left/top, 1 centred,
// 2 right/bottom).
struct CTextStyle {
  uint16_t colour = 0;
  int16_t font = 0;
  int16_t align_x = 0;
  int16_t align_y = 0;
};

struct CButtonColours {
  uint16_t background = 0;
  uint16_t border = 0;
  uint16_t text = 0;
};

// S_TRANSP_COLOR, S_FONT and S_<state>_BACKG_COLOR, _BORDER_COLOR,
// _TEXT_COLOR for the states NOT_SEL_NORM, NOT_SEL_PUSHED and, for two-state
// buttons, SEL_NORM and SEL_PUSHED; a two-state button also reads its caption
// line count from E_LINES_NB under its element name E.
struct CButtonStyle {
  uint16_t transparent_colour = 0;
  int16_t font = 0;
  CButtonColours normal, pushed, selected_normal, selected_pushed;
  int16_t line_count = 2;  // push buttons keep it
};

// The stepped slider: S_BASE_HEIGHT, S_TRANSP_COLOR, S_BACKG_COLOR,
// S_BORDER_COLOR, S_BAR_START_COLOR, S_BAR_END_COLOR, S_BAR_USE_CENTER.
struct CSliderStyle {
  int16_t base_height = 0;
  uint16_t transparent_colour = 0;
  uint16_t background_colour = 0;
  uint16_t border_colour = 0;
  uint16_t bar_start_colour = 0;
  uint16_t bar_end_colour = 0;
  bool centre_mode = false;
};

CPanelStyle ReadPanelStyle(CSkin& skin, std::string_view style);
CGaugeStyle ReadGaugeStyle(CSkin& skin, std::string_view style);
CTextStyle ReadTextStyle(CSkin& skin, std::string_view style);
CButtonStyle ReadButtonStyle(CSkin& skin, std::string_view style);
CButtonStyle ReadTwoStateButtonStyle(CSkin& skin, std::string_view style, std::string_view element);
CSliderStyle ReadSliderStyle(CSkin& skin, std::string_view style);

// The key suffixes each kind reads, for checks of skin files.
extern const char* const kPanelStyleKeys[3];
extern const char* const kGaugeStyleKeys[5];
extern const char* const kTextStyleKeys[4];
extern const char* const kButtonStyleKeys[8];
// Two-state buttons read the button keys and these.
extern const char* const kSelectedButtonStyleKeys[6];
extern const char* const kSliderStyleKeys[7];

}  // namespace fw
