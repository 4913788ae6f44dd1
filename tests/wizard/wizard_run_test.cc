// The wizard run as a user would run it: kelbrin on emulated devices with
// sample cards, driven by input scripts on a headless display, and checked
// from outside - PREFS.BIN byte for byte, the clock, volume and speaker
// lines of the device log, the sound the output played (read with sox), the
// pages a path went through, and what a cancelled wizard left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <sstream>

#include "formats/preferences_writer.h"
#include "kelbrin_device.h"
#include "platform/host_file.h"

namespace kelbrin_test {
namespace {

constexpr const char* kProgramFolder = "root/Program Files/Orvanta/Navigation";

// An input script, built step by step.
class Script {
 public:
  Script& Press(const std::string& name, int times = 1) {
    for (int i = 0; i < times; ++i) text_ += "press " + name + "\n";
    return *this;
  }
  Script& Key(int code, int times = 1) {
    for (int i = 0; i < times; ++i) text_ += "key " + std::to_string(code) + "\n";
    return *this;
  }
  Script& Shot(const std::string& name) {
    text_ += "shot " + name + "\n";
    return *this;
  }
  Script& Wait(int ms) {
    text_ += "wait " + std::to_string(ms) + "\n";
    return *this;
  }
  Script& Quit() {
    text_ += "quit\n";
    return *this;
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// What a scripted run left: exit status, what the program said on its error
// stream (script problems among it), the played sound and the shots folder.
struct RunResult {
  int status = -1;
  std::string errors;
  std::string sound;  // the WAV file of the output
  std::string shots;  // folder
};

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Runs the wizard on `device` with `script`; shots, sound and errors go
// into the device folder.
RunResult RunWizard(const KelbrinDevice& device, const Script& script, int seconds = 90) {
  RunResult run;
  run.shots = device.Host("shots");
  (void)platform::MakeDirectories(run.shots);
  device.Write("script.txt", script.Text());
  const std::string command =
      "timeout -k 5 " + std::to_string(seconds) +
      " env CEDEV_DISPLAY=headless CEDEV_INPUT=" + Quote(device.Host("script.txt")) +
      " CEDEV_SCREENSHOTS=" + Quote(run.shots) +
      " CEDEV_AUDIO_OUT=" + Quote(device.Host("sound.wav")) + " " + Quote(KLB_BIN_DIR "/cedev") +
      " run " + Quote(device.folder()) + " '\\Storage Card\\Kelbrin\\Kelbrin.exe' >/dev/null 2>" +
      Quote(device.Host("errors.txt"));
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.errors = device.Read("errors.txt");
  run.sound = device.Read("sound.wav");
  return run;
}

// The lines of device.log whose first field is `kind`: their other fields,
// joined by tabs.
std::vector<std::string> LogLines(const KelbrinDevice& device, const std::string& kind) {
  std::vector<std::string> lines;
  std::stringstream log(device.Log());
  for (std::string line; std::getline(log, line);) {
    if (line == kind) lines.emplace_back();
    if (line.rfind(kind + "\t", 0) == 0) lines.push_back(line.substr(kind.size() + 1));
  }
  return lines;
}

std::vector<std::string> SpeakerSwitches(const KelbrinDevice& device) {
  std::vector<std::string> lines;
  for (const std::string& line : LogLines(device, "externapi")) {
    if (line.rfind("CDS_OP_EN\t", 0) == 0) lines.push_back(line.substr(10));
  }
  return lines;
}

// The samples of a WAV file as sox reads them: signed 16-bit, raw.
std::string SamplesBySox(const KelbrinDevice& device, const std::string& wav) {
  const std::string raw = device.Host("sound.raw");
  const std::string command =
      "sox " + Quote(device.Host(wav)) + " -t raw -e signed-integer -b 16 " + Quote(raw);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return device.Read("sound.raw");
}

// What the output plays for one volume test: the sample's 16-bit data in
// 64 ms blocks, the last filled with silence.
std::string PlayedSample(bool speech) {
  const std::string data = samplecard::SampleSound(speech).substr(12);
  const size_t block = 2048;
  return data + std::string((block - data.size() % block) % block, '\0');
}

std::string PrefsFile(formats::PrefsImage image) {
  const std::vector<uint8_t> bytes = image.Encode();
  return std::string(bytes.begin(), bytes.end());
}

// One run through every page with a choice on each.
struct Tour {
  const char* name;
  const char* profile;
  int language_downs;  // from English in the list of languages found
  int language;
  bool speech;  // the device has text-to-speech
  std::vector<std::string> voices;
  std::string voice_move;  // "" keeps the voice language the language step chose
  int voice_language;
  std::string keyboard_move;
  int keyboard;
  std::vector<int> volume_keys;
  int volume;
  int tests;         // volume tests
  int hour_moves;    // negative: HOUR_UP
  int minute_moves;  // negative: MINUTE_DOWN
  int hour, minute;
  const char* update = "";  // device models of a system update on the card: the reboot notice ends
};

// Three languages on each skin; speech synthesis on both.
const Tour kTours[] = {
    {"french_speech_480",
     "unit-k3",
     1,
     1,
     true,
     {"EN", "FR", "GE"},
     "",
     0x02000001,
     "KEYB_DOWN",
     1,
     {117, 117, 118},
     58982,
     2,
     2,
     3,
     14,
     57,
     "5"},
    {"german_320",
     "km42",
     2,
     3,
     false,
     {"EN", "GE"},
     "LANG_UP",
     2,
     "KEYB_UP",
     2,
     {118},
     45875,
     1,
     -1,
     -5,
     11,
     5},
    {"czech_480",
     "unit-k3",
     6,
     14,
     false,
     {"PL", "CZ"},
     "LANG_UP",
     13,
     "KEYB_DOWN",
     1,
     {117},
     58981,
     1,
     9,
     0,
     21,
     0},
    {"french_speech_320",
     "km42",
     1,
     1,
     true,
     {"FR"},
     "LANG_DOWN",
     1,
     "KEYB_UP",
     2,
     {118, 118},
     39322,
     1,
     0,
     1,
     12,
     59},
    {"german_speech_480",
     "unit-k3",
     2,
     3,
     true,
     {"GE", "EN"},
     "",
     0x02000003,
     "KEYB_DOWN",
     1,
     {},
     52428,
     1,
     12,
     30,
     0,
     30},
    {"czech_320",
     "km42",
     6,
     14,
     false,
     {"CZ"},
     "",
     14,
     "KEYB_DOWN",
     1,
     {118},
     45875,
     2,
     -12,
     -59,
     0,
     59},
};

class WizardTour : public ::testing::TestWithParam<Tour> {};

TEST_P(WizardTour, EveryPageTakesItsChoiceAndTheDeviceShowsIt) {
  const Tour& t = GetParam();
  samplecard::Options card = DefaultCard();
  card.voices = t.voices;
  card.update_models = t.update;
  KelbrinDevice device(t.profile, card);
  if (t.speech) device.Write("root/Orv Data/TTS/voices.txt", "");
  const bool update = *t.update != '\0';

  Script s;
  s.Shot("splash").Press("LANG_DOWN", t.language_downs).Shot("language").Press("NEXT_BUTTON");
  s.Press(t.keyboard_move).Shot("keyboard").Press("NEXT_BUTTON");
  if (!t.voice_move.empty()) s.Press(t.voice_move);
  s.Shot("voice-language").Press("NEXT_BUTTON");
  if (t.voice_language & 0x02000000) s.Press("NEXT_BUTTON");  // the speech confirmation
  s.Press("RADIO_BUTTON2");
  for (int key : t.volume_keys) s.Key(key);
  for (int i = 0; i < t.tests; ++i) s.Press("VOLUME_BUTTON").Wait(1500);
  s.Shot("voice").Press("NEXT_BUTTON");
  s.Press("RADIO_BUTTON2").Shot("distance").Press("NEXT_BUTTON");
  s.Press("RADIO_BUTTON2").Shot("mode").Press("NEXT_BUTTON");
  s.Press("TIME_FORMAT_UP").Shot("time-format").Press("NEXT_BUTTON");
  s.Press(t.hour_moves >= 0 ? "HOUR_DOWN" : "HOUR_UP", std::abs(t.hour_moves));
  s.Press(t.minute_moves >= 0 ? "MINUTE_UP" : "MINUTE_DOWN", std::abs(t.minute_moves));
  s.Shot("time").Press("NEXT_BUTTON");
  s.Shot("card-usage").Press("VALIDATE_BUTTON");
  if (update) {
    s.Wait(1000).Shot("reboot-notice");  // then the reboot notice ends by its delay
  } else {
    s.Press("VALIDATE_BUTTON");  // the launch page, once the installation is done
  }

  const RunResult run = RunWizard(device, s);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");  // every press found its widget

  // PREFS.BIN holds every answer.
  formats::PrefsImage prefs;
  prefs.Set("9.time_format", 1)
      .Set("9.interface_language", t.language)
      .Set("9.keyboard", t.keyboard);
  if (t.language == 1) prefs.Set("9.flag4", 0);
  prefs.SetText("3.text2", "UND")
      .Set("4.distance_unit", 1)
      .Set("6.voice_language", t.voice_language);
  prefs.Set("0.a", 1)
      .Set("0.b", 2)
      .Set("6.voice_guidance", 0)
      .Set("6.volume", t.volume * 100 / 65535);
  prefs.Set("4.mode", 1);
  EXPECT_EQ(device.Read(std::string(kProgramFolder) + "/PREFS.BIN"), PrefsFile(prefs));

  // The clock took the hour and minute; the volume followed the page.
  const std::vector<std::string> clock = LogLines(device, "clock");
  ASSERT_EQ(clock.size(), 1u);
  char time[16];
  std::snprintf(time, sizeof time, " %02d:%02d:", t.hour, t.minute);
  EXPECT_NE(clock[0].find(time), std::string::npos) << clock[0];
  const std::vector<std::string> volumes = LogLines(device, "volume");
  ASSERT_EQ(volumes.size(), 1 + t.volume_keys.size());
  EXPECT_EQ(volumes.front(), "0xCCCCCCCC");  // 80 % as the page opened
  char volume[16];
  std::snprintf(volume, sizeof volume, "0x%04X%04X", t.volume, t.volume);
  EXPECT_EQ(volumes.back(), volume);

  // The speaker is on from the start, off once each test has played, on
  // again for the next.
  std::vector<std::string> switches = {"1"};
  for (int i = 0; i < t.tests; ++i) {
    if (i > 0) switches.push_back("1");
    switches.push_back("0");
  }
  EXPECT_EQ(SpeakerSwitches(device), switches);

  // The output played the voice's sample once per test.
  std::string played;
  for (int i = 0; i < t.tests; ++i) played += PlayedSample((t.voice_language & 0x02000000) != 0);
  EXPECT_EQ(SamplesBySox(device, "sound.wav"), played);
  EXPECT_FALSE(device.Exists("cards/Storage Card/Kelbrin/TurnRightMiddle.wav"));

  // The chosen voice is the one installed (a speech-synthesis voice from
  // the package of its language).
  const std::string package = samplecard::VoiceNames()[(t.voice_language & 0xFFFFFF) - 1];
  EXPECT_EQ(device.Read("root/DiskOnChip/Speech/Speech.zdb"),
            device.Read("cards/Storage Card/Nuvexa/" + package + ".zdb"));
  EXPECT_EQ(device.Files("shots").size(), update ? 11u : 10u);
  // A system update ends with the reboot notice and the restart.
  EXPECT_EQ(LogLines(device, "reboot").size(), update ? 1u : 0u);
  if (const char* keep = std::getenv("KLB_WIZARD_SHOTS")) {
    const std::string to = std::string(keep) + "/" + t.name;
    EXPECT_EQ(
        std::system(("mkdir -p " + Quote(to) + " && cp -r " + Quote(run.shots) + "/. " + Quote(to) +
                     " && cp " + Quote(device.Host("device.log")) + " " + Quote(to))
                        .c_str()),
        0);
  }
}

INSTANTIATE_TEST_SUITE_P(ThreeLanguagesOnEachSkin, WizardTour, ::testing::ValuesIn(kTours),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WizardPath, BackAndForthThroughTheStepTableShowsEachPageAsItWasLeft) {
  samplecard::Options card = DefaultCard();
  card.voices = {"EN", "FR"};
  KelbrinDevice device("km42", card);
  device.Write("root/Orv Data/TTS/voices.txt", "");
  // Every page is left forward and brought back by the next page's previous
  // button, or left backwards and reached again forward; either way it
  // stored its choice as it closed and shows it again.
  Script s;
  s.Press("LANG_DOWN").Shot("language").Press("NEXT_BUTTON");
  s.Press("KEYB_DOWN").Shot("keyboard").Press("PREVIOUS_BUTTON");
  s.Shot("language-again").Press("NEXT_BUTTON");
  s.Shot("keyboard-again").Press("KEYB_DOWN").Shot("keyboard-qwerty").Press("NEXT_BUTTON");
  s.Shot("voice-language").Press("PREVIOUS_BUTTON");
  s.Shot("keyboard-qwerty-again")
      .Press("NEXT_BUTTON")
      .Press("NEXT_BUTTON");  // French speech: confirmation
  s.Shot("speech").Press("PREVIOUS_BUTTON");
  s.Shot("voice-language-again").Press("NEXT_BUTTON").Press("NEXT_BUTTON");
  s.Press("RADIO_BUTTON2").Shot("voice").Press("PREVIOUS_BUTTON");
  s.Shot("voice-language-from-voice").Press("NEXT_BUTTON").Press("NEXT_BUTTON");
  s.Shot("voice-again").Press("NEXT_BUTTON");
  s.Press("RADIO_BUTTON2").Shot("distance").Press("NEXT_BUTTON").Press("PREVIOUS_BUTTON");
  s.Shot("distance-again").Press("NEXT_BUTTON");
  s.Press("RADIO_BUTTON2").Shot("mode").Press("NEXT_BUTTON").Press("PREVIOUS_BUTTON");
  s.Shot("mode-again").Press("NEXT_BUTTON");
  s.Press("TIME_FORMAT_UP").Shot("time-format").Press("NEXT_BUTTON").Press("PREVIOUS_BUTTON");
  s.Shot("time-format-again").Press("NEXT_BUTTON");
  s.Press("HOUR_UP").Press("NEXT_BUTTON").Shot("card-usage").Press("PREVIOUS_BUTTON");
  s.Shot("time-again").Press("NEXT_BUTTON");
  s.Shot("card-usage-again").Press("VALIDATE_BUTTON").Press("VALIDATE_BUTTON");
  const RunResult run = RunWizard(device, s);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  auto shot = [&](const char* name) { return device.Read(std::string("shots/") + name + ".png"); };
  // (The language page comes back in French: the interface language
  // changed when it was left forward.)
  for (auto [a, b] : {std::pair{"keyboard", "keyboard-again"},
                      {"keyboard-qwerty", "keyboard-qwerty-again"},
                      {"voice-language", "voice-language-again"},
                      {"voice-language", "voice-language-from-voice"},
                      {"voice", "voice-again"},
                      {"distance", "distance-again"},
                      {"mode", "mode-again"},
                      {"time-format", "time-format-again"},
                      {"card-usage", "card-usage-again"}}) {
    EXPECT_FALSE(shot(a).empty()) << a;
    EXPECT_TRUE(shot(a) == shot(b)) << a << " and " << b << " differ";
  }
  EXPECT_FALSE(shot("keyboard") == shot("keyboard-qwerty"));
  // French, QWERTY, French speech, voice off, miles, the second mode, 12 hours.
  formats::PrefsImage prefs;
  prefs.Set("9.time_format", 1)
      .Set("9.interface_language", 1)
      .Set("9.flag4", 0)
      .Set("9.keyboard", 2);
  prefs.SetText("3.text2", "UND").Set("4.distance_unit", 1).Set("6.voice_language", 0x02000001);
  prefs.Set("0.a", 1).Set("0.b", 2).Set("6.voice_guidance", 0).Set("6.volume", 80).Set("4.mode", 1);
  EXPECT_EQ(device.Read(std::string(kProgramFolder) + "/PREFS.BIN"), PrefsFile(prefs));
  // The time page sets the clock whichever way it closes, and starts at noon
  // each time: backwards at noon, forward at 11 o'clock, and - back from the
  // card-usage page - forward at noon.
  const std::vector<std::string> clock = LogLines(device, "clock");
  ASSERT_EQ(clock.size(), 3u) << device.Log();
  EXPECT_NE(clock[0].find(" 12:00:"), std::string::npos) << clock[0];
  EXPECT_NE(clock[1].find(" 11:00:"), std::string::npos) << clock[1];
  EXPECT_NE(clock[2].find(" 12:00:"), std::string::npos) << clock[2];
}

// Reaching a page and quitting there (the system close) ends the wizard
// before the system update: nothing is installed.
struct Cancel {
  const char* page;
  int nexts;  // next presses after the splash
};
const Cancel kCancels[] = {
    {"splash", -1}, {"language", 0}, {"keyboard", 1}, {"voice_language", 2}, {"speech", 3},
    {"voice", 4},   {"distance", 5}, {"mode", 6},     {"time_format", 7},    {"card_usage", 9},
};

void ExpectNothingInstalled(const KelbrinDevice& device, const std::string& page) {
  EXPECT_TRUE(device.Files(kProgramFolder).empty()) << page;
  EXPECT_FALSE(device.Exists("root/DiskOnChip/Speech/Speech.zdb")) << page;
  EXPECT_FALSE(device.Exists("root/Windows/Start Menu/Programs/Orvanta Navigation.lnk")) << page;
  EXPECT_EQ(device.Registry().find("SDMountingFolder"), std::string::npos) << page;
  EXPECT_TRUE(LogLines(device, "reboot").empty()) << page;
}

TEST(WizardCancel, QuittingOnAnyPageBeforeTheSystemUpdateInstallsNothing) {
  samplecard::Options card = DefaultCard();
  card.voices = {"EN"};
  KelbrinDevice base("unit-k3", card);
  base.Write("root/Orv Data/TTS/voices.txt", "");  // English speech: the confirmation page shows
  std::vector<std::unique_ptr<KelbrinDevice>> devices;
  std::vector<std::future<RunResult>> runs;
  for (const Cancel& c : kCancels) {
    devices.push_back(std::make_unique<KelbrinDevice>(base));
    Script s;
    if (c.nexts >= 0) {
      s.Press("LANG_UP").Press("LANG_DOWN");  // the language page is up
      for (int i = 0; i < c.nexts; ++i) s.Press("NEXT_BUTTON");
    }
    s.Shot("cancelled").Quit();  // on the splash: before its delay ends
    runs.push_back(std::async(std::launch::async, RunWizard, std::cref(*devices.back()), s, 90));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    const RunResult run = runs[i].get();
    const std::string page = kCancels[i].page;
    EXPECT_EQ(run.status, 0) << page << ": " << run.errors;
    EXPECT_EQ(run.errors, "") << page;
    EXPECT_TRUE(devices[i]->Exists("shots/cancelled.png")) << page;
    ExpectNothingInstalled(*devices[i], page);
    // Only the time page sets the clock, as it closes.
    EXPECT_EQ(LogLines(*devices[i], "clock").empty(), kCancels[i].nexts < 8) << page;
  }
}

TEST(WizardCancel, QuittingOnTheTimePageShowsItAgain) {
  samplecard::Options card = DefaultCard();
  KelbrinDevice device("unit-k3", card);
  Script s;
  s.Press("LANG_DOWN").Press("LANG_UP");
  for (int i = 0; i < 7; ++i) s.Press("NEXT_BUTTON");
  s.Press("HOUR_UP").Shot("time").Quit();
  // The step table repeats the time page on result 1, and it starts at noon
  // again: one move up shows the same hour as before.
  s.Press("HOUR_UP").Shot("time-again").Press("PREVIOUS_BUTTON").Quit();
  const RunResult run = RunWizard(device, s);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(device.Read("shots/time.png"), device.Read("shots/time-again.png"));
  ExpectNothingInstalled(device, "time");
}

}  // namespace
}  // namespace kelbrin_test
