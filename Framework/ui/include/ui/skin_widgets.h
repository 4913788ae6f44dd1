// Widgets and drawables made from skin elements: the style is read under a
// style prefix (element_style.h) and turned into a ready object. Images are
// image numbers of the bank (the icon set gives them to screens).
#pragma once

#include <string_view>

#include "skin/element_style.h"
#include "ui/button.h"
#include "ui/drawable.h"
#include "ui/slider.h"

namespace fw {

CRef<CPanel> MakePanel(const CPanelStyle& style);
CRef<CGauge> MakeGauge(const CGaugeStyle& style);
CRef<CTextDrawable> MakeText(const CTextStyle& style, const CNarrowString& text);
CRef<CPicture> MakePicture(int32_t image_number);
// A push button: the normal state shows `image`, the pushed state
// `pushed_image` (-1: none).
CRef<CButton> MakeButton(const CButtonStyle& style, int32_t image, int32_t pushed_image,
                         const CNarrowString& caption);
// A two-state button: the unselected states show `image`, the selected
// ones `selected_image`; the line count comes from the style.
CRef<CButton> MakeTwoStateButton(const CButtonStyle& style, int32_t image, int32_t selected_image,
                                 const CNarrowString& caption);
CRef<CSlider> MakeSlider(const CSliderStyle& style, int32_t thumb_image, int32_t positions);

// The same, reading the style from the skin under `style`.
CRef<CPanel> LoadPanel(CSkin& skin, std::string_view style);
CRef<CGauge> LoadGauge(CSkin& skin, std::string_view style);
CRef<CTextDrawable> LoadText(CSkin& skin, std::string_view style, const CNarrowString& text);
CRef<CButton> LoadButton(CSkin& skin, std::string_view style, int32_t image, int32_t pushed_image,
                         const CNarrowString& caption);
CRef<CButton> LoadTwoStateButton(CSkin& skin, std::string_view style, std::string_view element,
                                 int32_t image, int32_t selected_image,
                                 const CNarrowString& caption);
CRef<CSlider> LoadSlider(CSkin& skin, std::string_view style, int32_t thumb_image,
                         int32_t positions);

}  // namespace fw
