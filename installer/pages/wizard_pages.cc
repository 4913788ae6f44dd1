/*
 * Describes the wizard's pages as constant tables: a frame, the navigation buttons, each page's
 * elements and text lines, the keyboard and time-format list items, and the voice candidates. Page
 * finds an entry by casting its PageId to an index, so kPages must follow PageId's order. The
 * Required functions walk the same tables in a fixed order and return each language key, skin
 * element or delay key the pages use, keeping first-seen order and dropping repeats, except for
 * the delay keys.
 */
#include "pages/wizard_pages.h"

#include <algorithm>
#include <cassert>
#include <set>
#include <utility>

#include "core/error.h"

namespace fw {
namespace {

using K = ElementKind;

// Up and down buttons of the list pages share one style and their images.
constexpr int kUpSlot = 12, kUpPushedSlot = 13, kDownSlot = 10, kDownPushedSlot = 11;
// Shared style of the list pages' up and down buttons; because RequiredSkinElements dedupes on key
// and style, KLB_LANG_UP_BUTTON, used by both the language and the keyboard pages, is listed once.
constexpr const char* kListButtonStyle = "KLB_LANG_BUTTON";
// Style of each radio button on the voice, distance and mode pages.
constexpr const char* kRadioStyle = "KLB_RADIO_BUTTON";

// Elements read as kind, skin key, style, control name, text key and image slots; the frame's keys
// are collected before any page's.
constexpr PageElement kFrame[] = {
    {K::kPanel, "KLB_DOWN_BACKG", nullptr, nullptr, nullptr},
    {K::kPanel, "KLB_UP_PANEL", nullptr, nullptr, nullptr},
    {K::kPanel, "KLB_BIB_LINE", nullptr, nullptr, nullptr},
    {K::kPicture, "KLB_BIB_BITMAP", nullptr, nullptr, nullptr, 17},
    {K::kText, "KLB_UP_PANEL_TEXT", nullptr, nullptr, "KLB_UP_PANEL_TEXT_STRING"},
};

// Each button is a bit, a control name, a skin key and a style key, then two numbers.
// RequiredSkinElements keeps a button only when its bit is in kNavigationMaskFilter. Validate
// reuses Next's skin and style keys, so that pair is listed once.
constexpr NavigationButton kNavigation[] = {
    {1, "PREVIOUS_BUTTON", "KLB_PREVIOUS_BUTTON", "KLB_DOWN_BUTTON", 2, 0},
    {2, "NEXT_BUTTON", "KLB_NEXT_BUTTON", "KLB_DOWN_BUTTON", 1, 2},
    {4, "CANCEL_BUTTON", "KLB_CANCEL_BUTTON", "KLB_DOWN_BUTTON", 0, 1},
    {8, "VALIDATE_BUTTON", "KLB_NEXT_BUTTON", "KLB_DOWN_BUTTON", 3, 3},
};

// Splash.
constexpr PageElement kSplashElements[] = {
    {K::kPanel, "KLB_SPLASH_BACKG", nullptr, nullptr, nullptr},
    {K::kPicture, "KLB_SPLASH", nullptr, nullptr, nullptr, 16},
};

// Language and voice language: one list with its up and down buttons.
constexpr PageElement kLanguageElements[] = {
    {K::kPanel, "KLB_LANG_BACKG", nullptr, nullptr, nullptr},
    {K::kButton, "KLB_LANG_UP_BUTTON", kListButtonStyle, "LANG_UP", nullptr, kUpSlot,
     kUpPushedSlot},
    {K::kButton, "KLB_LANG_DOWN_BUTTON", kListButtonStyle, "LANG_DOWN", nullptr, kDownSlot,
     kDownPushedSlot},
    {K::kText, "KLB_LANG", nullptr, "LANG_LIST", nullptr},
};
// Text lines read as skin key, text key and condition key; RequiredLanguageKeys takes both text
// and condition keys, while RequiredSkinElements takes the skin key, with itself as the style.
constexpr TextLine kVoiceLanguageLines[] = {
    {"KLB_TEXT_1", "KLB_VOCAL_LANG_TEXT_1_STRING", "KLB_VOCAL_LANG_TEXT_1_STRING"},
    {"KLB_TEXT_2", "KLB_VOCAL_LANG_TEXT_2_STRING", "KLB_VOCAL_LANG_TEXT_2_STRING"},
};

// Keyboard.
constexpr PageElement kKeyboardElements[] = {
    {K::kPanel, "KLB_LANG_BACKG", nullptr, nullptr, nullptr},
    {K::kButton, "KLB_LANG_UP_BUTTON", kListButtonStyle, "KEYB_UP", nullptr, kUpSlot,
     kUpPushedSlot},
    {K::kButton, "KLB_LANG_DOWN_BUTTON", kListButtonStyle, "KEYB_DOWN", nullptr, kDownSlot,
     kDownPushedSlot},
    {K::kText, "KLB_LANG", nullptr, "KEYB_LIST", nullptr},
};
constexpr TextLine kKeyboardLines[] = {
    {"KLB_TEXT_1", "IHM_KeyboardConfig_STRING", "IHM_KeyboardConfig_STRING"},
};

// Speech confirmation.
constexpr TextLine kSpeechConfirmationLines[] = {
    {"KLB_TEXT_1", "KLB_TTSCONGRATS_TEXT_1_STRING", "KLB_TTSCONGRATS_TEXT_1_STRING"},
    {"KLB_TEXT_2", "KLB_TTSCONGRATS_TEXT_2_STRING", "KLB_TTSCONGRATS_TEXT_2_STRING"},
    {"KLB_TEXT_3", "KLB_TTSCONGRATS_TEXT_3_STRING", "KLB_TTSCONGRATS_TEXT_3_STRING"},
    {"KLB_TEXT_4", "KLB_TTSCONGRATS_TEXT_4_STRING", "KLB_TTSCONGRATS_TEXT_4_STRING"},
};

// Voice guidance and volume.
constexpr PageElement kVoiceElements[] = {
    {K::kTwoStateButton, "KLB_VOCAL_RADIO_BUTTON1", kRadioStyle, "RADIO_BUTTON1",
     "KLB_VOCAL_RADIO_BUTTON1_STRING", 14},
    {K::kTwoStateButton, "KLB_VOCAL_RADIO_BUTTON2", kRadioStyle, "RADIO_BUTTON2",
     "KLB_VOCAL_RADIO_BUTTON2_STRING", 15},
    {K::kSlider, "KLB_VOLUME", nullptr, "VOLUME", nullptr, 21},
    {K::kButton, "KLB_VOLUME_BUTTON", nullptr, "VOLUME_BUTTON", nullptr, 18, 19},
};
constexpr TextLine kVoiceLines[] = {
    {"KLB_TEXT_1", "KLB_VOCAL_TEXT_1_STRING", "KLB_VOCAL_TEXT_1_STRING"},
    {"KLB_TEXT_2", "KLB_VOCAL_TEXT_2_STRING", "KLB_VOCAL_TEXT_2_STRING"},
};

// Distance unit.
constexpr PageElement kDistanceElements[] = {
    {K::kTwoStateButton, "KLB_DISTANCE_RADIO_BUTTON1", kRadioStyle, "RADIO_BUTTON1", nullptr, 4},
    {K::kTwoStateButton, "KLB_DISTANCE_RADIO_BUTTON2", kRadioStyle, "RADIO_BUTTON2", nullptr, 5},
};
constexpr TextLine kDistanceLines[] = {
    {"KLB_TEXT_1", "KLB_DISTANCE_TEXT_1_STRING", "KLB_DISTANCE_TEXT_1_STRING"},
    {"KLB_TEXT_2", "KLB_DISTANCE_TEXT_2_STRING", "KLB_DISTANCE_TEXT_2_STRING"},
};

// Mode.
constexpr PageElement kModeElements[] = {
    {K::kTwoStateButton, "KLB_RADIO_BUTTON1", kRadioStyle, "RADIO_BUTTON1",
     "KLB_MODE_RADIO_BUTTON1_STRING", 8},
    {K::kTwoStateButton, "KLB_RADIO_BUTTON2", kRadioStyle, "RADIO_BUTTON2",
     "KLB_MODE_RADIO_BUTTON2_STRING", 9},
};
constexpr TextLine kModeLines[] = {
    {"KLB_TEXT_1", "KLB_MODE_TEXT_1_STRING", "KLB_MODE_TEXT_1_STRING"},
    {"KLB_TEXT_2", "KLB_MODE_TEXT_2_STRING", "KLB_MODE_TEXT_2_STRING"},
};

// Time format.
constexpr PageElement kTimeFormatElements[] = {
    {K::kPanel, "KLB_TIME_FORMAT_BACKG", nullptr, nullptr, nullptr},
    {K::kButton, "KLB_TIME_FORMAT_UP_BUTTON", kListButtonStyle, "TIME_FORMAT_UP", nullptr, kUpSlot,
     kUpPushedSlot},
    {K::kButton, "KLB_TIME_FORMAT_DOWN_BUTTON", kListButtonStyle, "TIME_FORMAT_DOWN", nullptr,
     kDownSlot, kDownPushedSlot},
    {K::kText, "KLB_TIME_FORMAT", nullptr, "TIME_FORMAT_LIST", nullptr},
};
// The second line's condition key differs from its text key, so KLB_TIME_FORMAT_TEXT_STRING and
// KLB_TIME_FORMAT_TEXT both become required language keys.
constexpr TextLine kTimeFormatLines[] = {
    {"KLB_TEXT_1", "KLB_TIME_FORMAT_TITLE_TEXT_STRING", "KLB_TIME_FORMAT_TITLE_TEXT_STRING"},
    {"KLB_TIME_FORMAT_TEXT", "KLB_TIME_FORMAT_TEXT_STRING", "KLB_TIME_FORMAT_TEXT"},
};

// Clock.
constexpr PageElement kTimeElements[] = {
    {K::kPanel, "KLB_HOUR_BACKG", nullptr, nullptr, nullptr},
    {K::kPanel, "KLB_MINUTE_BACKG", nullptr, nullptr, nullptr},
    {K::kButton, "KLB_HOUR_UP_BUTTON", kListButtonStyle, "HOUR_UP", nullptr, kUpSlot,
     kUpPushedSlot},
    {K::kButton, "KLB_HOUR_DOWN_BUTTON", kListButtonStyle, "HOUR_DOWN", nullptr, kDownSlot,
     kDownPushedSlot},
    {K::kButton, "KLB_MINUTE_UP_BUTTON", kListButtonStyle, "MINUTE_UP", nullptr, kUpSlot,
     kUpPushedSlot},
    {K::kButton, "KLB_MINUTE_DOWN_BUTTON", kListButtonStyle, "MINUTE_DOWN", nullptr, kDownSlot,
     kDownPushedSlot},
    {K::kText, "KLB_HOUR", nullptr, "HOUR_LIST", nullptr},
    {K::kText, "KLB_MINUTE", nullptr, "MINUTE_LIST", nullptr},
};
// The hour and minute lines carry no condition key, and add skips the null.
constexpr TextLine kTimeLines[] = {
    {"KLB_TEXT_1", "KLB_TIME_TEXT_1_STRING", "KLB_TIME_TEXT_1_STRING"},
    {"KLB_HOUR_TEXT", "KLB_HOUR_TEXT_STRING", nullptr},
    {"KLB_MINUTE_TEXT", "KLB_MINUTE_TEXT_STRING", nullptr},
};

// Card usage.
constexpr TextLine kCardUsageLines[] = {
    {"KLB_TEXT_1", "IHM_SD_Card_Usage_P1L1_STRING", "IHM_SD_Card_Usage_P1L1_STRING"},
    {"KLB_TEXT_2", "IHM_SD_Card_Usage_P1L2_STRING", "IHM_SD_Card_Usage_P1L2_STRING"},
    {"KLB_TEXT_3", "IHM_SD_Card_Usage_P1L3_STRING", "IHM_SD_Card_Usage_P1L3_STRING"},
    {"KLB_TEXT_4", "IHM_SD_Card_Usage_P1L4_STRING", "IHM_SD_Card_Usage_P1L4_STRING"},
    {"KLB_TEXT_5", "IHM_SD_Card_Usage_P1L5_STRING", "IHM_SD_Card_Usage_P1L5_STRING"},
};

// Progress of the system update and of the installation; the launch page.
constexpr PageElement kProgressElements[] = {
    {K::kPanel, "KLB_COPY_BIB_LINE", nullptr, nullptr, nullptr},
    {K::kPicture, "KLB_COPY_BIB", nullptr, nullptr, nullptr, 20},
    {K::kGauge, "KLB_PROGRESS", nullptr, "PROGRESS", nullptr},
};
// Differs from kInstallLines only in the first line's text key, so lines two and three add no new
// keys.
constexpr TextLine kSystemUpdateLines[] = {
    {"KLB_TEXT_1", "KLB_COPY_TEXT_1_ROM_STRING", "KLB_COPY_TEXT_1_ROM_STRING"},
    {"KLB_TEXT_2", "KLB_COPY_TEXT_2_STRING", "KLB_COPY_TEXT_2_STRING"},
    {"KLB_TEXT_3", "KLB_COPY_TEXT_3_STRING", "KLB_COPY_TEXT_3_STRING"},
};
constexpr TextLine kInstallLines[] = {
    {"KLB_TEXT_1", "KLB_COPY_TEXT_1_STRING", "KLB_COPY_TEXT_1_STRING"},
    {"KLB_TEXT_2", "KLB_COPY_TEXT_2_STRING", "KLB_COPY_TEXT_2_STRING"},
    {"KLB_TEXT_3", "KLB_COPY_TEXT_3_STRING", "KLB_COPY_TEXT_3_STRING"},
};
// The progress elements without the gauge; the panel and picture repeat with the same key and
// style, so RequiredSkinElements lists them once.
constexpr PageElement kLaunchElements[] = {
    {K::kPanel, "KLB_COPY_BIB_LINE", nullptr, nullptr, nullptr},
    {K::kPicture, "KLB_COPY_BIB", nullptr, nullptr, nullptr, 20},
};
constexpr TextLine kLaunchLines[] = {
    {"KLB_TEXT_1", "KLB_LAUNCH_TEXT_1_STRING", "KLB_LAUNCH_TEXT_1_STRING"},
    {"KLB_TEXT_2", "KLB_LAUNCH_TEXT_2_STRING", "KLB_LAUNCH_TEXT_2_STRING"},
};

// Reboot notice.
constexpr PageElement kRebootElements[] = {
    {K::kPanel, "KLB_REBOOT_BACKG", nullptr, nullptr, nullptr},
    {K::kPicture, "KLB_REBOOT", nullptr, nullptr, nullptr, 22},
};
// Uses skin keys KLB_TEXT_6 to KLB_TEXT_8, while the other pages start at KLB_TEXT_1.
constexpr TextLine kRebootLines[] = {
    {"KLB_TEXT_6", "IHM_Reboot_msg_1", "IHM_Reboot_msg_1"},
    {"KLB_TEXT_7", "IHM_Reboot_msg_2", "IHM_Reboot_msg_2"},
    {"KLB_TEXT_8", "IHM_Reboot_msg_3", "IHM_Reboot_msg_3"},
};

// Indexed by PageId in Page, so the entries must stay in PageId order, and a new page goes where
// its id falls. The last field is the skin's delay key, set only on the splash and the reboot
// notice. The speech confirmation and card usage pages have no elements of their own, only lines.
const WizardPage kPages[] = {
    {PageId::kSplash, "splash", 0, false, kSplashElements, {}, "KLB_SPLASH_DELAY_MS"},
    {PageId::kLanguage, "language", 6, true, kLanguageElements, {}, nullptr},
    {PageId::kKeyboard, "keyboard", 7, true, kKeyboardElements, kKeyboardLines, nullptr},
    {PageId::kVoiceLanguage, "voice language", 7, true, kLanguageElements, kVoiceLanguageLines,
     nullptr},
    {PageId::kSpeechConfirmation,
     "speech confirmation",
     7,
     true,
     {},
     kSpeechConfirmationLines,
     nullptr},
    {PageId::kVoice, "voice", 7, true, kVoiceElements, kVoiceLines, nullptr},
    {PageId::kDistance, "distance", 7, true, kDistanceElements, kDistanceLines, nullptr},
    {PageId::kMode, "mode", 7, true, kModeElements, kModeLines, nullptr},
    {PageId::kTimeFormat, "time format", 7, true, kTimeFormatElements, kTimeFormatLines, nullptr},
    {PageId::kTime, "time", 7, true, kTimeElements, kTimeLines, nullptr},
    {PageId::kCardUsage, "card usage", 13, true, {}, kCardUsageLines, nullptr},
    {PageId::kSystemUpdateProgress, "system-update progress", 0, true, kProgressElements,
     kSystemUpdateLines, nullptr},
    {PageId::kInstallProgress, "install progress", 0, true, kProgressElements, kInstallLines,
     nullptr},
    {PageId::kRebootNotice, "reboot notice", 0, false, kRebootElements, kRebootLines,
     "KLB_REBOOT_DELAY_MS"},
    {PageId::kLaunch, "launch", 12, true, kLaunchElements, kLaunchLines, nullptr},
};

// Values 0 to 2, each with a text key that RequiredLanguageKeys requires.
constexpr ListItem kKeyboardItems[] = {
    {0, "IHM_keyboardBasic"},
    {1, "IHM_Settings_Keyboard_Azerty"},
    {2, "IHM_Settings_Keyboard_Qwerty"},
};

// Value 1 is the one the clock page checks for its 12-hour hours and its AM or PM label.
constexpr ListItem kTimeFormatItems[] = {
    {0, "IHM_Settings_Time_Format_Normal"},
    {1, "IHM_Settings_Time_Format_Am_Pm"},
};

// Bit ORed into a speech-synthesis voice's value so that it differs from the plain entry's value;
// for example, kSpeech | 6 is 0x02000006, while the plain entry is 6.
constexpr int32_t kSpeech = 0x02000000;
// Pairs of presence key and value. Each speech entry, keys 26 to 31, sits just before the plain
// entry with the same low value. The plain entries, keys 9 to 23, keep kVoices' order exactly, so
// this table holds 21 entries.
constexpr VoiceCandidate kVoicesWithSpeech[] = {
    {26, kSpeech | 6}, {9, 6},  {27, kSpeech | 2}, {10, 2},  {28, kSpeech | 1}, {11, 1},
    {29, kSpeech | 3}, {12, 3}, {30, kSpeech | 5}, {13, 5},  {31, kSpeech | 4}, {14, 4},
    {21, 13},          {19, 7}, {22, 14},          {23, 15}, {16, 11},          {17, 12},
    {15, 8},           {18, 9}, {20, 10},
};
// The same fifteen plain entries, returned when VoiceCandidates is asked for no speech synthesis.
constexpr VoiceCandidate kVoices[] = {
    {9, 6},   {10, 2},  {11, 1},  {12, 3},  {13, 5}, {14, 4}, {21, 13}, {19, 7},
    {22, 14}, {23, 15}, {16, 11}, {17, 12}, {15, 8}, {18, 9}, {20, 10},
};

}  // namespace

std::span<const WizardPage> WizardPages() { return kPages; }

// Casts the id straight to an index; the assert checks that the found entry carries that id only
// when NDEBUG is not defined.
const WizardPage& Page(PageId id) {
  const WizardPage& page = kPages[static_cast<size_t>(id)];
  assert(page.id == id && "the page table follows the order of PageId");
  return page;
}

std::span<const PageElement> FrameElements() { return kFrame; }
std::span<const NavigationButton> NavigationButtons() { return kNavigation; }
std::span<const ListItem> KeyboardItems() { return kKeyboardItems; }
std::span<const ListItem> TimeFormatItems() { return kTimeFormatItems; }

std::span<const VoiceCandidate> VoiceCandidates(bool with_speech_synthesis) {
  if (with_speech_synthesis) return kVoicesWithSpeech;
  return kVoices;
}

// Collects each language key once, in first-seen order: the application name, the frame, each
// page's element, line and condition keys, the list items, the voice keys and the error message
// keys. add skips a null key and any key already in seen.
std::vector<std::string> RequiredLanguageKeys() {
  std::vector<std::string> keys;
  std::set<std::string> seen;
  auto add = [&](const char* key) {
    if (key && seen.insert(key).second) keys.push_back(key);
  };
  add(kApplicationNameKey);
  for (const PageElement& e : kFrame) add(e.text_key);
  for (const WizardPage& page : kPages) {
    for (const PageElement& e : page.elements) add(e.text_key);
    for (const TextLine& line : page.lines) {
      add(line.text_key);
      add(line.condition_key);
    }
  }
  for (const ListItem& item : kKeyboardItems) add(item.text_key);
  for (const ListItem& item : kTimeFormatItems) add(item.text_key);
  for (const VoiceCandidate& voice : kVoicesWithSpeech) {
    // Only the speech table is walked, since it also holds every plain entry; presence key 9 gives
    // the prefix followed by 9. The temporary string lives until add returns, and insert stores
    // its own copy.
    add((kVoiceLanguageKeyPrefix + std::to_string(voice.presence_key)).c_str());
  }
  // Each code's message key goes through add, so a null or already-seen key is dropped.
  for (uint32_t code : {kErrorNotEnoughMemory, kErrorFile, kErrorAppFileMissing, kErrorData, 0u}) {
    add(ErrorMessageKey(code));
  }
  return keys;
}

// Dedupes on the pair of skin key and style, so one skin key with two styles yields two entries,
// and the kind kept is the one seen first.
std::vector<RequiredSkinElement> RequiredSkinElements() {
  std::vector<RequiredSkinElement> elements;
  std::set<std::pair<std::string, std::string>> seen;
  auto add = [&](ElementKind kind, const char* key, const char* style) {
    if (seen.emplace(key, style).second) elements.push_back({kind, key, style});
  };
  for (const PageElement& e : kFrame) add(e.kind, e.skin_key, e.Style());
  for (const NavigationButton& b : kNavigation) {
    if (b.bit & kNavigationMaskFilter) add(ElementKind::kButton, b.skin_key, b.style_key);
  }
  for (const WizardPage& page : kPages) {
    for (const PageElement& e : page.elements) add(e.kind, e.skin_key, e.Style());
    // Text lines use their skin key as the style as well, so KLB_TEXT_1, shared by many pages,
    // yields one kText entry.
    for (const TextLine& line : page.lines) add(ElementKind::kText, line.skin_key, line.skin_key);
  }
  return elements;
}

// Keeps table order without dedupe, giving KLB_SPLASH_DELAY_MS and then KLB_REBOOT_DELAY_MS.
std::vector<std::string> RequiredSkinDelayKeys() {
  std::vector<std::string> keys;
  for (const WizardPage& page : kPages) {
    if (page.timer_key) keys.push_back(page.timer_key);
  }
  return keys;
}

}  // namespace fw
