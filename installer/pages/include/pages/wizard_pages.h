// What every page of the installer's wizard shows: its skin elements, the
// language texts it asks for, its navigation buttons and its lists. The
// screens are built from these tables, and the checks of the sample skins
// and language files read them, so a page and its content cannot drift
// apart.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fw {

enum class ElementKind {
  kPanel,           // panel style
  kGauge,           // panel with background: the progress bar
  kText,            // text style; list labels too
  kPicture,         // an icon-set image, no style
  kButton,          // push button
  kTwoStateButton,  // radio button
  kSlider,          // stepped slider
};

struct PageElement {
  ElementKind kind;
  const char* skin_key;   // the element's layout keys
  const char* style_key;  // style prefix; null: the skin key
  const char* name;       // the child name the page finds it by; null: none
  const char* text_key;   // caption or text; null: none
  int image_slot = -1;    // icon-set slot of the normal state; -1: none
  int pushed_slot = -1;   // icon-set slot of the pushed state; -1: the normal one

  const char* Style() const { return style_key ? style_key : skin_key; }
};

// An optional line of text: shown when the language has a non-empty text for
// `condition_key` (null: always shown).
struct TextLine {
  const char* skin_key;
  const char* text_key;
  const char* condition_key;
};

enum class PageId {
  kSplash,
  kLanguage,
  kKeyboard,
  kVoiceLanguage,
  kSpeechConfirmation,
  kVoice,
  kDistance,
  kMode,
  kTimeFormat,
  kTime,
  kCardUsage,
  kSystemUpdateProgress,
  kInstallProgress,
  kRebootNotice,
  kLaunch,
};

struct WizardPage {
  PageId id;
  const char* name;
  uint32_t buttons;                       // navigation button mask
  bool frame;                             // shows the common frame
  std::span<const PageElement> elements;  // built in this order, after the frame
  std::span<const TextLine> lines;        // built after the elements
  const char* timer_key;                  // skin key of the page's delay; null: none
};

// Navigation buttons by mask bit. The cancel bit is cleared from every mask
// before the buttons are made (kNavigationMaskFilter).
struct NavigationButton {
  uint32_t bit;
  const char* name;
  const char* skin_key;
  const char* style_key;
  int image_slot;
  int result;  // stored in settings key 1
};
inline constexpr uint32_t kNavigationMaskFilter = 0xFFFB;

// A value of a list page and the language text that shows it.
struct ListItem {
  int32_t value;
  const char* text_key;
};

// A voice-language candidate: listed when its presence key holds 1; its text
// is kVoiceLanguageKeyPrefix followed by the presence key.
struct VoiceCandidate {
  int presence_key;
  int32_t value;
};
inline constexpr const char* kVoiceLanguageKeyPrefix = "KLB_VOCAL_LANGUAGE_";

std::span<const WizardPage> WizardPages();
const WizardPage& Page(PageId id);
// The common frame, in build order.
std::span<const PageElement> FrameElements();
std::span<const NavigationButton> NavigationButtons();
std::span<const ListItem> KeyboardItems();
std::span<const ListItem> TimeFormatItems();
std::span<const VoiceCandidate> VoiceCandidates(bool with_speech_synthesis);

// The window title's language key.
inline constexpr const char* kApplicationNameKey = "applicationName";

// Every language key the installer asks for, each once: the frame, the
// pages, the lists, the window title and the error messages.
std::vector<std::string> RequiredLanguageKeys();

// A skin element a page places, with the kind that reads its style.
struct RequiredSkinElement {
  ElementKind kind;
  std::string skin_key;
  std::string style_key;
};
// Every element of the frame, the navigation buttons and the pages, each
// (skin key, style) once.
std::vector<RequiredSkinElement> RequiredSkinElements();
// The skin's other keys the installer reads by name: the page delays.
std::vector<std::string> RequiredSkinDelayKeys();

}  // namespace fw
