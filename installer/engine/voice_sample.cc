// The voice-language step's forward work: the voice package and the test
// sample that the voice page plays.
#include "engine/install_engine.h"
#include "storage/data_error.h"
#include "storage/file_operations.h"
#include "storage/package_archive.h"

namespace fw {

CInstallEngine::Step CInstallEngine::VoiceLanguageNext() {
  int32_t voice = mode_ == kModeWizard ? settings_->Get(kKeyVoiceLanguage) : 2;
  const bool speech = (voice & kSpeechBit) != 0;
  voice_package_path_ = card_data_folder_;
  if (const VoicePackage* package = VoicePackageById(voice & 0x00FFFFFF))
    voice_package_path_ += package->file;

  const CNarrowString folder = InstallerFolder() + "\\";
  const CNarrowString plain = folder + kSampleName;
  const CNarrowString sample_name = speech ? kSpeechSampleName : kSampleName;
  const CNarrowString extracted = folder + sample_name;
  DeleteFileIfPresent(plain);
  DeleteFileIfPresent(extracted);
  // A package without the sample, or none at all, leaves the page silent.
  (void)OkUnlessDamaged(ExtractOneEntry(voice_package_path_, InstallerFolder(), sample_name));
  if (!extracted.Equals(plain) && IsFile(extracted)) {
    CopyFile(extracted, plain);
    DeleteFile(extracted);
  }
  return speech && mode_ == kModeWizard ? Step::kSpeechConfirmation : Step::kVoice;
}

}  // namespace fw
