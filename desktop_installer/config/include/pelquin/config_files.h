// The two small text files beside the desktop installer, and the tables that
// turn their numbers (and voice numbers) into names.
//
// config.dtp records the kind of device installed last, so that a later
// uninstall knows what to undo: the bytes "PPC", "PND" or "PALM", nothing
// else (no line end, no zero). iscom.dtp names the map coverage copied to a
// navigation device's card: its first line is a whole decimal number
// (carriage returns are skipped). Both are plain 8-bit text.
//
// `folder` is the program folder with its trailing backslash.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/string.h"
#include "platform/status.h"

namespace pelquin {

// Device kinds as config.dtp records them.
inline constexpr int32_t kKindPalm = 2;
inline constexpr int32_t kKindPocketPc = 4;
inline constexpr int32_t kKindNavigationDevice = 8;
// The file is missing or records nothing known.
inline constexpr int32_t kKindUnknown = 6;

inline constexpr char kDeviceKindFile[] = "config.dtp";
inline constexpr char kMapCoverageFile[] = "iscom.dtp";
// The coverage name for a missing or unknown coverage. It holds a slash, so
// it never names a folder and a pattern built from it finds no map files.
inline constexpr char kNoCoverage[] = "N/A";

// Replaces config.dtp with the text of `kind` ("PALM", "PPC", "PND"); any
// other kind leaves an empty file.
platform::Status WriteDeviceKind(const fw::CNarrowString& folder, int32_t kind);
// The recorded kind: 2, 4, 8, or 6 when the file is missing, is a folder,
// cannot be read or records something else.
int32_t ReadDeviceKind(const fw::CNarrowString& folder);
// The kind that the first bytes of config.dtp record (only four are read):
// upper-cased, "PALM" is 2; else first three "PPC" is 4, "PND" is 8; else 6.
int32_t DeviceKindOfText(std::string_view bytes);

// The coverage folder name of iscom.dtp, or "N/A".
fw::CNarrowString ReadMapCoverage(const fw::CNarrowString& folder);
// The coverage name that the text of iscom.dtp gives: its first line (up to
// the first line feed, carriage returns skipped) read as a whole number.
fw::CNarrowString MapCoverageOfText(std::string_view bytes);
// The folder name of coverage number `number` (101 "FRA" ... 114 "EUR4"), or
// "N/A".
const char* MapCoverageName(int32_t number);

// A voice package in the folder SpeechPDA of the program folder.
struct VoicePackage {
  const char* file_name;  // "FR.zdb"
  const char* code;       // "fra"
};
// The package of voice `voice` (the interface language numbers 1-15); any
// other number gives English's package with the code "und".
VoicePackage VoicePackageOf(int32_t voice);
// folder + "SpeechPDA\" + the package's file name.
fw::CNarrowString VoicePackagePath(const fw::CNarrowString& folder, int32_t voice);

}  // namespace pelquin
