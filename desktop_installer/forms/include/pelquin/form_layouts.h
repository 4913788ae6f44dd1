// The desktop installer's forms and message boxes, described once as data:
// caption key, outer size, and every control with its kind, name, text key
// and rectangle in the client area. The backends build from these (through
// DescribeForm, which fetches the texts); the form classes add behaviour.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/forms.h"

namespace pelquin {

struct ControlSpec {
  platform::ControlKind kind;
  const char* name;
  const char* text_key;  // null: no text until the form sets one
  platform::FormRect rect;
};

struct FormSpec {
  const char* name;
  const char* caption_key;
  int width;  // outer size, frame and caption included
  int height;
  bool close_box;
  const char* cancel_control;  // what a script that has run out presses
  std::vector<ControlSpec> controls;

  const ControlSpec* Find(std::string_view control) const;
};

// Control names.
inline constexpr char kNextButton[] = "NEXT";
inline constexpr char kCancelButton[] = "CANCEL";
inline constexpr char kWarningText[] = "WARNING";
inline constexpr char kExplanationText[] = "EXPLANATION";
inline constexpr char kDefaultVoiceLabel[] = "DEFAULT_VOICE";
inline constexpr char kProgressBar[] = "BAR";

// The welcome form of the Pocket PC installation.
const FormSpec& WelcomeFormSpec();
// The voice-choice form: a check box per voice, the default-voice line.
const FormSpec& VoiceFormSpec();
// The copy progress form.
const FormSpec& ProgressFormSpec();
std::span<const FormSpec* const> AllFormSpecs();

// A voice's check box on the voice-choice form.
struct VoiceBox {
  int32_t voice;         // the voice (and interface language) number
  const char* text_key;  // "IHM_LANGUAGE_VOCAL_fra"
  const char* name;      // the control: "VOICE_fra"
};
// In the form's order: the left column top to bottom, then the right.
std::span<const VoiceBox> VoiceBoxes();
// The box of `voice`, or null.
const VoiceBox* VoiceBoxOf(int32_t voice);

struct MessageSpec {
  const char* text_key;
  const char* title_key;  // the text key followed by "_Title", but for the copy question
  platform::MessageIcon icon;
  platform::MessageButtons buttons;
};

inline constexpr MessageSpec kNoSynchronizationToolMessage = {
    "Pelquin_Err_NoSynchronizationTool", "Pelquin_Err_NoSynchronizationTool_Title",
    platform::MessageIcon::kStop, platform::MessageButtons::kOk};
inline constexpr MessageSpec kNoDeviceFoundMessage = {
    "Pelquin_Err_NoPDAFound", "Pelquin_Err_NoPDAFound_Title", platform::MessageIcon::kStop,
    platform::MessageButtons::kRetryCancel};
inline constexpr MessageSpec kNoCardMessage = {"Pelquin_Err_NoCard", "Pelquin_Err_NoCard_Title",
                                               platform::MessageIcon::kStop,
                                               platform::MessageButtons::kOk};
inline constexpr MessageSpec kUnknownErrorMessage = {
    "Pelquin_Err_Unknown", "Pelquin_Err_Unknown_Title", platform::MessageIcon::kStop,
    platform::MessageButtons::kOk};
// Its text is followed by a space and the path of the file.
inline constexpr MessageSpec kUnableToCopyFileMessage = {"askUnableToCopyFile", "titleApplication",
                                                         platform::MessageIcon::kNone,
                                                         platform::MessageButtons::kRetryCancel};
std::span<const MessageSpec* const> AllMessageSpecs();

}  // namespace pelquin
