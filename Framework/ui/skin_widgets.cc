/*
 * Builds widgets from style records. The Make functions construct a panel, gauge, text, picture,
 * button, two-state button or slider from a style already read. The Load functions first read the
 * named style from a skin, then pass it to the matching Make function. Image numbers below zero
 * mean no image throughout. SetLooks fills the four visual states that buttons of both kinds
 * share.
 */
#include "ui/skin_widgets.h"

#include "ui/skin_access.h"

namespace fw {
namespace {

// A negative number returns no image without asking the skin.
const CBankItem* Image(int32_t number) { return number < 0 ? nullptr : UiImage(number); }

void SetLooks(CButton& button, const CButtonStyle& style, const CBankItem* first,
              const CBankItem* second, bool two_state) {
  button.SetTransparentColour(style.transparent_colour);
  button.SetFont(style.font);
  // The state index follows this order: 0 normal, 1 pushed, 2 selected normal, 3 selected pushed.
  const CButtonColours* colours[4] = {&style.normal, &style.pushed, &style.selected_normal,
                                      &style.selected_pushed};
  for (int32_t i = 0; i < 4; ++i) {
    // Push buttons show their second image pushed; two-state buttons when
    // selected.
    const bool uses_second = two_state ? i >= 2 : i == 1 || i == 3;
    const CButtonColours& c = *colours[i];
    // When the second image is missing, every state uses the first image.
    button.SetState(i, uses_second && second ? second : first, c.background, c.border, c.text);
  }
}

}  // namespace

CRef<CPanel> MakePanel(const CPanelStyle& style) {
  return MakeRef<CPanel>(style.colour, style.use_border, style.border_colour);
}

CRef<CGauge> MakeGauge(const CGaugeStyle& style) {
  return MakeRef<CGauge>(style.panel.colour, style.panel.use_border, style.panel.border_colour,
                         style.use_background, style.background_colour);
}

CRef<CTextDrawable> MakeText(const CTextStyle& style, const CNarrowString& text) {
  auto drawable = MakeRef<CTextDrawable>(style.colour, style.font, style.align_x, style.align_y);
  drawable->SetText(text);
  return drawable;
}

CRef<CPicture> MakePicture(int32_t image_number) { return MakeRef<CPicture>(Image(image_number)); }

CRef<CButton> MakeButton(const CButtonStyle& style, int32_t image, int32_t pushed_image,
                         const CNarrowString& caption) {
  // The flag given to CButton is false here and true for two-state buttons. Only the two-state
  // kind takes the style's line count.
  auto button = MakeRef<CButton>(false);
  SetLooks(*button, style, Image(image), Image(pushed_image), false);
  button->SetCaption(caption);
  return button;
}

CRef<CButton> MakeTwoStateButton(const CButtonStyle& style, int32_t image, int32_t selected_image,
                                 const CNarrowString& caption) {
  auto button = MakeRef<CButton>(true);
  SetLooks(*button, style, Image(image), Image(selected_image), true);
  button->SetLineCount(style.line_count);
  button->SetCaption(caption);
  return button;
}

CRef<CSlider> MakeSlider(const CSliderStyle& style, int32_t thumb_image, int32_t positions) {
  auto slider = MakeRef<CSlider>();
  slider->SetBaseHeight(style.base_height);
  slider->SetThumb(Image(thumb_image), style.transparent_colour);
  slider->SetColours(style.background_colour, style.border_colour, style.bar_start_colour,
                     style.bar_end_colour);
  slider->SetCentreMode(style.centre_mode);
  slider->SetPositionCount(positions);
  return slider;
}

// Each Load function reads its style from the skin and then builds the widget exactly as the
// matching Make function does.
CRef<CPanel> LoadPanel(CSkin& skin, std::string_view style) {
  return MakePanel(ReadPanelStyle(skin, style));
}
CRef<CGauge> LoadGauge(CSkin& skin, std::string_view style) {
  return MakeGauge(ReadGaugeStyle(skin, style));
}

CRef<CTextDrawable> LoadText(CSkin& skin, std::string_view style, const CNarrowString& text) {
  return MakeText(ReadTextStyle(skin, style), text);
}

CRef<CButton> LoadButton(CSkin& skin, std::string_view style, int32_t image, int32_t pushed_image,
                         const CNarrowString& caption) {
  return MakeButton(ReadButtonStyle(skin, style), image, pushed_image, caption);
}

CRef<CButton> LoadTwoStateButton(CSkin& skin, std::string_view style, std::string_view element,
                                 int32_t image, int32_t selected_image,
                                 const CNarrowString& caption) {
  return MakeTwoStateButton(ReadTwoStateButtonStyle(skin, style, element), image, selected_image,
                            caption);
}

CRef<CSlider> LoadSlider(CSkin& skin, std::string_view style, int32_t thumb_image,
                         int32_t positions) {
  return MakeSlider(ReadSliderStyle(skin, style), thumb_image, positions);
}

}  // namespace fw
