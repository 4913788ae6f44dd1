// Voice guidance and volume: a radio pair on key 4, the volume slider over
// the whole device range (key 5), keys 117 and 118 that move it by a tenth,
// and the volume test, which converts the card's sample, plays it and waits
// for it. The device volume follows the slider at once.
#include <algorithm>

#include "page_factories.h"
#include "storage/file_operations.h"
#include "ui/events.h"
#include "wavemix/sound.h"
#include "wavemix/voice_sample.h"

namespace fw {
namespace {

// The slider's positions: the device volume range plus one.
constexpr int32_t kRange = static_cast<int32_t>(kMaxDeviceVolume) + 1;
constexpr int32_t kKeyLouder = 117;
constexpr int32_t kKeySofter = 118;
constexpr const char* kSlider = "VOLUME";
constexpr const char* kTestButton = "VOLUME_BUTTON";

class CVoicePage final : public CWizardScreen {
 public:
  explicit CVoicePage(CWizardSettings& settings) : CWizardScreen(Page(PageId::kVoice), settings) {}

 protected:
  void Build() override {
    CWizardScreen::Build();
    UseRadioPair(kKeyVoiceGuidance);
    volume_ = std::clamp(Settings().Get(kKeyVolume), 0, kRange - 1);
    if (CSlider* slider = SliderNamed(kSlider)) {
      slider->SetPositionCount(kRange);
      slider->SetPosition(volume_);
    }
    // Once, whether or not the slider moved.
    SetDeviceVolume(static_cast<uint32_t>(volume_));
    ready_ = true;
  }

  bool Notify(const CNarrowString& name, int32_t code, intptr_t parameter) override {
    if (CWizardScreen::Notify(name, code, parameter)) return true;
    if (code == kEventValueChanged && name == CNarrowString(kSlider) && ready_) {
      volume_ = SliderNamed(kSlider)->Position();
      SetDeviceVolume(static_cast<uint32_t>(volume_));
      return true;
    }
    if (code == kEventClicked && name == CNarrowString(kTestButton)) {
      TestVolume();
      return true;
    }
    return false;
  }

  bool OtherEvent(int32_t code, intptr_t parameter) override {
    if (code != kEventKeyDown || (parameter != kKeyLouder && parameter != kKeySofter)) {
      return CWizardScreen::OtherEvent(code, parameter);
    }
    int32_t volume = volume_ + (parameter == kKeyLouder ? kRange / 10 : -kRange / 10);
    if (volume < 0) volume = 0;
    if (volume >= kRange - kRange / 20) volume = kRange - 1;
    volume_ = volume;
    CSlider* slider = SliderNamed(kSlider);
    if (slider && slider->Position() != volume) {
      slider->SetPosition(volume);  // the slider's change sets the device volume
    } else {
      SetDeviceVolume(static_cast<uint32_t>(volume_));
    }
    return true;
  }

  void Closing() override {
    CWizardScreen::Closing();
    Settings().Set(kKeyVolume, volume_);
  }

 private:
  // Converts the installer folder's sample and plays it; without a sample a
  // WAV file left there plays as it is. A failed conversion plays nothing.
  void TestVolume() {
    const CNarrowString wav = FolderPart(ProgramPath()) + "\\TurnRightMiddle.wav";
    const CNarrowString sample = wav.Substring(0, wav.FindLast('.')) + ".snd";
    if (IsFile(sample)) {
      if (!ConvertVoiceSample(sample, wav).ok()) return;
      PlaySoundFile(wav, true, WaveMix::kUnityGain);
      DeleteFile(wav);
    } else {
      PlaySoundFile(wav, true, WaveMix::kUnityGain);
    }
  }

  int32_t volume_ = 0;
  bool ready_ = false;  // the slider's moves before are the page's own
};

}  // namespace

CRef<CWizardScreen> MakeVoicePage(CWizardSettings& settings) {
  return MakeRef<CVoicePage>(settings);
}

}  // namespace fw
