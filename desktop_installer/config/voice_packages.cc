/*
 * Maps voice numbers 1 to 15 to their package file and code in SpeechPDA. Every other number gets
 * the English file with the code "und", and VoicePackagePath appends the file name with
 * backslashes.
 */
#include <iterator>

#include "pelquin/config_files.h"

namespace pelquin {

namespace {

constexpr VoicePackage kVoicePackages[] = {
    {"FR.zdb", "fra"}, {"EN.zdb", "eng"}, {"GE.zdb", "deu"},    {"SP.zdb", "spa"},
    {"IT.zdb", "ita"}, {"NE.zdb", "nld"}, {"PO.zdb", "por"},    {"FL.zdb", "fla"},
    {"NO.zdb", "nor"}, {"SW.zdb", "swe"}, {"DA.zdb", "dan"},    {"FI.zdb", "fin"},
    {"PL.zdb", "pol"}, {"CZ.zdb", "ces"}, {"EN_US.zdb", "eng"},
};
constexpr VoicePackage kFallbackPackage = {"EN.zdb", "und"};

}  // namespace

VoicePackage VoicePackageOf(int32_t voice) {
  // Voice n is entry n - 1. For example, 15 gives the last entry, EN_US.zdb, and 0 or 16 fall
  // back.
  if (voice < 1 || voice > static_cast<int32_t>(std::size(kVoicePackages))) return kFallbackPackage;
  return kVoicePackages[voice - 1];
}

fw::CNarrowString VoicePackagePath(const fw::CNarrowString& folder, int32_t voice) {
  fw::CNarrowString path = folder;
  path += "SpeechPDA\\";
  path += VoicePackageOf(voice).file_name;
  return path;
}

}  // namespace pelquin
