/*
 * Builds the fixed layouts of the welcome, voice and progress forms, each once on first use, and
 * keeps them in function-local statics. AllFormSpecs and AllMessageSpecs list them so every form
 * and message can be walked in turn. The voice table ties each voice number to its check box name
 * and text key, and its order sets where each box stands on the voice form.
 */
#include "pelquin/form_layouts.h"

#include <iterator>

#include "pelquin/progress_bar.h"

namespace pelquin {

namespace {

using platform::ControlKind;
using platform::FormRect;

// Listed in screen order, not voice-number order: the first eight fill the left column from top to
// bottom and the remaining seven fill the right one.
constexpr VoiceBox kVoiceBoxes[] = {
    {1, "IHM_LANGUAGE_VOCAL_fra", "VOICE_fra"},  {2, "IHM_LANGUAGE_VOCAL_eng", "VOICE_eng"},
    {15, "IHM_LANGUAGE_VOCAL_eus", "VOICE_eus"}, {3, "IHM_LANGUAGE_VOCAL_deu", "VOICE_deu"},
    {4, "IHM_LANGUAGE_VOCAL_spa", "VOICE_spa"},  {5, "IHM_LANGUAGE_VOCAL_ita", "VOICE_ita"},
    {6, "IHM_LANGUAGE_VOCAL_nld", "VOICE_nld"},  {13, "IHM_LANGUAGE_VOCAL_pol", "VOICE_pol"},
    {9, "IHM_LANGUAGE_VOCAL_nor", "VOICE_nor"},  {10, "IHM_LANGUAGE_VOCAL_swe", "VOICE_swe"},
    {7, "IHM_LANGUAGE_VOCAL_por", "VOICE_por"},  {11, "IHM_LANGUAGE_VOCAL_dan", "VOICE_dan"},
    {8, "IHM_LANGUAGE_VOCAL_fla", "VOICE_fla"},  {12, "IHM_LANGUAGE_VOCAL_fin", "VOICE_fin"},
    {14, "IHM_LANGUAGE_VOCAL_ces", "VOICE_ces"},
};
// Rows of the two columns; the right column has one box fewer.
constexpr int kVoiceRows[] = {8, 30, 52, 74, 96, 118, 140, 162};
constexpr int kLeftColumn = 50;
constexpr int kRightColumn = 180;

FormSpec MakeWelcome() {
  return FormSpec{
      "welcome",
      "txtPPCInstallationForm",
      320,
      150,
      true,
      kCancelButton,
      {
          {ControlKind::kText, kWarningText, "Pelquin_InstallationForm_Warning", {20, 15, 270, 45}},
          {ControlKind::kText,
           kExplanationText,
           "Pelquin_WelcomeForm_Explanation",
           {20, 60, 270, 30}},
          {ControlKind::kButton, kNextButton, "Pelquin_Next", {50, 90, 75, 25}},
          {ControlKind::kButton, kCancelButton, "Pelquin_CANCEL", {180, 90, 75, 25}},
      }};
}

FormSpec MakeVoice() {
  // Controls are added below; this form has a close box, and Cancel is its cancel control.
  FormSpec spec{"voice", "Pelquin_ChooseVocalLanguage", 320, 290, true, kCancelButton, {}};
  const size_t left_count = std::size(kVoiceRows);
  for (size_t i = 0; i < std::size(kVoiceBoxes); ++i) {
    // For example, index 8 (VOICE_nor) is the first box of the right column, at x 180 and y
    // kVoiceRows[0] = 8; index 14 (VOICE_ces) lands at y 140.
    const bool left = i < left_count;
    const int x = left ? kLeftColumn : kRightColumn;
    const int y = kVoiceRows[left ? i : i - left_count];
    spec.controls.push_back(
        {ControlKind::kCheckBox, kVoiceBoxes[i].name, kVoiceBoxes[i].text_key, {x, y, 75, 25}});
  }
  // This label has no text key, so DescribeForm gives it no text.
  spec.controls.push_back({ControlKind::kLabel, kDefaultVoiceLabel, nullptr, {50, 195, 225, 25}});
  spec.controls.push_back({ControlKind::kButton, kNextButton, "Pelquin_Next", {50, 230, 75, 25}});
  spec.controls.push_back(
      {ControlKind::kButton, kCancelButton, "Pelquin_Cancel", {180, 230, 75, 25}});
  return spec;
}

FormSpec MakeProgress() {
  constexpr int kWidth = 332;
  constexpr int kHeight = 116;
  // The bar and button are placed inside the client area the platform reports for a 332 by 116
  // form.
  const FormRect client = platform::ClientArea(kWidth, kHeight);
  // The button is centred, its last row 6 pixels above the client area's.
  const FormRect button{client.x + (client.width - 75) / 2, client.bottom() - 6 - 24, 75, 25};
  return FormSpec{"progress",
                  "Pelquin_TitleApplication",
                  kWidth,
                  kHeight,
                  false,
                  kCancelButton,
                  {
                      {ControlKind::kProgressBar, kProgressBar, nullptr, ProgressFrame(client)},
                      {ControlKind::kButton, kCancelButton, "Pelquin_Cancel", button},
                  }};
}

}  // namespace

// Compares by content and returns the first control with that name, or null when none has it.
const ControlSpec* FormSpec::Find(std::string_view control) const {
  for (const ControlSpec& c : controls) {
    if (control == c.name) return &c;
  }
  return nullptr;
}

const FormSpec& WelcomeFormSpec() {
  // Built on the first call and shared from then on; the reference stays valid for the rest of the
  // program.
  static const FormSpec spec = MakeWelcome();
  return spec;
}

const FormSpec& VoiceFormSpec() {
  static const FormSpec spec = MakeVoice();
  return spec;
}

const FormSpec& ProgressFormSpec() {
  static const FormSpec spec = MakeProgress();
  return spec;
}

std::span<const FormSpec* const> AllFormSpecs() {
  // Three pointers, in the order welcome, voice, progress.
  static const FormSpec* const specs[] = {&WelcomeFormSpec(), &VoiceFormSpec(),
                                          &ProgressFormSpec()};
  return specs;
}

std::span<const VoiceBox> VoiceBoxes() { return kVoiceBoxes; }

// A linear search; a voice with no box, such as 0, gives null.
const VoiceBox* VoiceBoxOf(int32_t voice) {
  for (const VoiceBox& box : kVoiceBoxes) {
    if (box.voice == voice) return &box;
  }
  return nullptr;
}

std::span<const MessageSpec* const> AllMessageSpecs() {
  static const MessageSpec* const specs[] = {&kNoSynchronizationToolMessage, &kNoDeviceFoundMessage,
                                             &kNoCardMessage, &kUnknownErrorMessage,
                                             &kUnableToCopyFileMessage};
  return specs;
}

}  // namespace pelquin
