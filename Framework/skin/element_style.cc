/*
 * Builds the element style structs from a CSkin by reading keys made of a style prefix plus a
 * fixed suffix through a local reader, and each key falls back to 0 when it is absent or not of
 * the expected form. The exported suffix tables list the same suffixes the Read functions ask for,
 * so a check of skin files can stay in step with them; changing a key in one place needs the same
 * change in the other.
 */
#include "skin/element_style.h"

namespace fw {

const char* const kPanelStyleKeys[3] = {"_COLOR", "_BORDER_COLOR", "_USE_BORDER"};
const char* const kGaugeStyleKeys[5] = {"_COLOR", "_BORDER_COLOR", "_USE_BORDER", "_BACKG_COLOR",
                                        "_USE_BACKG"};
const char* const kTextStyleKeys[4] = {"_COLOR", "_FONT", "_POS_TYPE_X", "_POS_TYPE_Y"};
const char* const kButtonStyleKeys[8] = {
    "_TRANSP_COLOR",
    "_FONT",
    "_NOT_SEL_NORM_BACKG_COLOR",
    "_NOT_SEL_NORM_BORDER_COLOR",
    "_NOT_SEL_NORM_TEXT_COLOR",
    "_NOT_SEL_PUSHED_BACKG_COLOR",
    "_NOT_SEL_PUSHED_BORDER_COLOR",
    "_NOT_SEL_PUSHED_TEXT_COLOR",
};
const char* const kSelectedButtonStyleKeys[6] = {
    "_SEL_NORM_BACKG_COLOR",   "_SEL_NORM_BORDER_COLOR",   "_SEL_NORM_TEXT_COLOR",
    "_SEL_PUSHED_BACKG_COLOR", "_SEL_PUSHED_BORDER_COLOR", "_SEL_PUSHED_TEXT_COLOR",
};
// Each table holds one entry per suffix its reader reads: the button table is the two shared keys
// plus three colours for each of the two unselected states.
const char* const kSliderStyleKeys[7] = {"_BASE_HEIGHT",   "_TRANSP_COLOR",    "_BACKG_COLOR",
                                         "_BORDER_COLOR",  "_BAR_START_COLOR", "_BAR_END_COLOR",
                                         "_BAR_USE_CENTER"};

namespace {

// Reads keys under one prefix.
class StyleReader {
 public:
  // The prefix is held as a view, so the text it names must outlive the reader; every reader here
  // is a local that lives only within one call.
  StyleReader(CSkin& skin, std::string_view prefix) : skin_(skin), prefix_(prefix) {}

  uint16_t Colour(const char* suffix) { return skin_.Colour(Key(suffix), 0); }
  // A plain cast to 16 bits, not the clamp of CSkin::Integer16; text that is not an integer gives
  // 0.
  int16_t Integer(const char* suffix) {
    return static_cast<int16_t>(skin_.Integer(Key(suffix), 0));
  }
  // Any non-zero integer counts as set; text that is not an integer falls back to 0, so it reads
  // as false.
  bool Flag(const char* suffix) { return skin_.Integer(Key(suffix), 0) != 0; }
  // The state text goes between the prefix and each colour suffix, so prefix "BTN" with
  // "_SEL_NORM" reads BTN_SEL_NORM_BACKG_COLOR, then _BORDER_COLOR and _TEXT_COLOR, in the field
  // order of CButtonColours.
  CButtonColours State(const char* state) {
    const CNarrowString s(state);
    return {Colour((s + "_BACKG_COLOR").Text()), Colour((s + "_BORDER_COLOR").Text()),
            Colour((s + "_TEXT_COLOR").Text())};
  }

 private:
  CNarrowString Key(const char* suffix) {
    CNarrowString key(prefix_);
    key += suffix;
    return key;
  }
  CSkin& skin_;
  std::string_view prefix_;
};

}  // namespace

CPanelStyle ReadPanelStyle(CSkin& skin, std::string_view style) {
  StyleReader r(skin, style);
  return {r.Colour("_COLOR"), r.Colour("_BORDER_COLOR"), r.Flag("_USE_BORDER")};
}

CGaugeStyle ReadGaugeStyle(CSkin& skin, std::string_view style) {
  StyleReader r(skin, style);
  // The panel part is read under the same prefix, so a gauge shares its first three keys with a
  // panel style.
  return {ReadPanelStyle(skin, style), r.Colour("_BACKG_COLOR"), r.Flag("_USE_BACKG")};
}

CTextStyle ReadTextStyle(CSkin& skin, std::string_view style) {
  StyleReader r(skin, style);
  return {r.Colour("_COLOR"), r.Integer("_FONT"), r.Integer("_POS_TYPE_X"),
          r.Integer("_POS_TYPE_Y")};
}

CButtonStyle ReadButtonStyle(CSkin& skin, std::string_view style) {
  StyleReader r(skin, style);
  CButtonStyle s;
  s.transparent_colour = r.Colour("_TRANSP_COLOR");
  s.font = r.Integer("_FONT");
  s.normal = r.State("_NOT_SEL_NORM");
  s.pushed = r.State("_NOT_SEL_PUSHED");
  return s;
}

CButtonStyle ReadTwoStateButtonStyle(CSkin& skin, std::string_view style,
                                     std::string_view element) {
  // The unselected states come from the plain button reader, so both kinds share those eight keys.
  CButtonStyle s = ReadButtonStyle(skin, style);
  StyleReader r(skin, style);
  s.selected_normal = r.State("_SEL_NORM");
  s.selected_pushed = r.State("_SEL_PUSHED");
  // Read under the element name, not the style prefix, and with default 0, so a two-state button
  // without that key gets 0 lines rather than the struct's 2.
  s.line_count = StyleReader(skin, element).Integer("_LINES_NB");
  return s;
}

CSliderStyle ReadSliderStyle(CSkin& skin, std::string_view style) {
  StyleReader r(skin, style);
  CSliderStyle s;
  s.base_height = r.Integer("_BASE_HEIGHT");
  s.transparent_colour = r.Colour("_TRANSP_COLOR");
  s.background_colour = r.Colour("_BACKG_COLOR");
  s.border_colour = r.Colour("_BORDER_COLOR");
  s.bar_start_colour = r.Colour("_BAR_START_COLOR");
  s.bar_end_colour = r.Colour("_BAR_END_COLOR");
  s.centre_mode = r.Flag("_BAR_USE_CENTER");
  return s;
}

}  // namespace fw
