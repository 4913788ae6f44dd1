/*
 * Keeps the fifteen voice packages in identifier order and stores each answer under its key,
 * written as decimal text.
 */
#include "wizard/wizard_settings.h"

namespace fw {
namespace {

constexpr VoicePackage kVoicePackages[kVoicePackageCount] = {
    {1, "FR.zdb", 11},  {2, "EN.zdb", 10},  {3, "GE.zdb", 12},     {4, "SP.zdb", 14},
    {5, "IT.zdb", 13},  {6, "NE.zdb", 9},   {7, "PO.zdb", 19},     {8, "FL.zdb", 15},
    {9, "NO.zdb", 18},  {10, "SW.zdb", 20}, {11, "DA.zdb", 16},    {12, "FI.zdb", 17},
    {13, "PL.zdb", 21}, {14, "CZ.zdb", 22}, {15, "EN_US.zdb", 23},
};

// Key 5 becomes the text "5" in the pair list.
CNarrowString KeyText(int32_t key) { return CNarrowString::FromInteger(key); }

}  // namespace

const VoicePackage* VoicePackages() { return kVoicePackages; }

const VoicePackage* VoicePackageById(int32_t id) {
  // The table is in identifier order, so id 2 is entry 1 ("EN.zdb", presence key 10). Ids 0, 16
  // and above give null.
  return id >= 1 && id <= kVoicePackageCount ? &kVoicePackages[id - 1] : nullptr;
}

CWizardSettings::CWizardSettings() : pairs_(new CKeyValueList()) {}

int32_t CWizardSettings::Get(int32_t key) const { return pairs_->GetNumber(KeyText(key)); }

void CWizardSettings::Set(int32_t key, int32_t value) { pairs_->SetNumber(KeyText(key), value); }

bool CWizardSettings::Has(int32_t key) const { return pairs_->HasKey(KeyText(key)); }

}  // namespace fw
