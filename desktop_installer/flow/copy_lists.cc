/*
 * Builds the copy lists the install flows hand to the device link, and does the host-side replace
 * and cleanup around them. AddFile and AddMatching both find local entries through the process's
 * current file system, skip folders, filter names through DeviceSafeName and append a source, a
 * destination and a size together, so sources[i] pairs with destinations[i]. The two list builders
 * fix the copy order purely by the order of their Add calls, each group gated by one of the
 * settings' three patch flags. ReplaceLocalFile and EmptyStagingFolder touch host files only and
 * use no list.
 */
#include "pelquin/copy_lists.h"

#include <cstdio>

#include "pelquin/config_files.h"
#include "pelquin/device_link.h"
#include "platform/file_system.h"
#include "platform/unicode.h"
#include "storage/file_operations.h"
#include "storage/file_stream.h"
#include "storage/replacement_file.h"

namespace pelquin {
namespace {

using fw::CNarrowString;

// The attribute bit that marks a found entry as a folder; AddFile, AddMatching and
// EmptyStagingFolder all skip entries with it set, so folders are never listed or deleted.
constexpr uint32_t kDirectory = 0x10;
// ReplaceLocalFile reads in pieces of 1 MiB (1,048,576 bytes), so a 100000-byte file is copied in
// a single read.
constexpr int32_t kLocalCopyBuffer = 1 << 20;

// Adds a backslash only when `folder` is non-empty and lacks one: Join("Storage Card", "Nuvexa")
// gives "Storage Card\Nuvexa", Join("C:\p\", "a") gives "C:\p\a", Join("", "a") gives "a".
// Join(folder, "") yields the folder with its trailing backslash, which ReportSkipped and
// EmptyStagingFolder prefix to a bare name.
CNarrowString Join(const CNarrowString& folder, const char* name) {
  CNarrowString path = folder;
  if (!path.IsEmpty() && path[path.Length() - 1] != '\\') path += '\\';
  path += name;
  return path;
}

// The local entries of `folder` that `pattern` matches, in name order.
std::vector<platform::FindEntry> LocalEntries(const CNarrowString& folder,
                                              const CNarrowString& pattern) {
  std::vector<platform::FindEntry> entries;
  const CNarrowString wanted = Join(folder, pattern.Text());
  // Whatever Find puts in `entries` comes back unfiltered, folders included; each caller does its
  // own filtering.
  platform::CurrentFileSystem().Find(fw::NarrowToWide(wanted).View(), &entries);
  return entries;
}

void ReportSkipped(const CNarrowString& folder, const std::u16string& name) {
  // The folder already ends with a backslash (callers pass Join(folder, "")), so the name is
  // appended directly; both parts are printed as UTF-8.
  std::fprintf(stderr, "pelquin: %s%s left out: the device cannot hold that name\n",
               fw::WideToUtf8(fw::NarrowToWide(folder)).c_str(),
               platform::Utf16ToUtf8(name).c_str());
}

}  // namespace

void CCopyList::AddFile(const CNarrowString& folder, const CNarrowString& name,
                        const CNarrowString& device_folder) {
  // The exact name first; a host that tells case apart may hold it in
  // another case only.
  const std::vector<platform::FindEntry> entries = LocalEntries(folder, name);
  // Find may return several entries for one name when its matching ignores case. An entry equal to
  // `name` wins at once; until one does, the first file seen is kept, so on a host holding only
  // "nuvexa.exe" a request for "Nuvexa.exe" still finds it.
  const platform::FindEntry* found = nullptr;
  for (const platform::FindEntry& e : entries) {
    if ((e.attributes & kDirectory) != 0) continue;
    if (e.name == fw::NarrowToWide(name).View()) {
      found = &e;
      break;
    }
    if (found == nullptr) found = &e;
  }
  // No such file: nothing is added, so an optional file or a voice with no local copy simply drops
  // out of the list.
  if (found == nullptr) return;
  CNarrowString narrow;
  // An unsafe name is reported and skipped; returning the void call ends the method without adding
  // a row.
  if (!DeviceSafeName(found->name, &narrow)) return ReportSkipped(Join(folder, ""), found->name);
  // Both paths use the found entry's narrow form, not `name`, so source and destination keep the
  // spelling the host holds.
  sources.push_back(Join(folder, narrow.Text()));
  destinations.push_back(Join(device_folder, narrow.Text()));
  total_bytes += found->size;
}

void CCopyList::AddMatching(const CNarrowString& folder, const CNarrowString& pattern,
                            const CNarrowString& device_folder, std::string_view except) {
  for (const platform::FindEntry& e : LocalEntries(folder, pattern)) {
    if ((e.attributes & kDirectory) != 0) continue;
    CNarrowString narrow;
    if (!DeviceSafeName(e.name, &narrow)) {
      ReportSkipped(Join(folder, ""), e.name);
      continue;
    }
    // The comparison is case-sensitive: a file named "Cartography.rgt" would still be listed.
    if (!except.empty() && narrow.View() == except) continue;
    sources.push_back(Join(folder, narrow.Text()));
    destinations.push_back(Join(device_folder, narrow.Text()));
    total_bytes += e.size;
  }
}

CCopyList PocketPcCopyList(const TaskSettings& settings, const CNarrowString& program_folder,
                           const CNarrowString& install, const CNarrowString& card,
                           const std::vector<int32_t>& voices) {
  CCopyList list;
  const CNarrowString speech_pda = Join(program_folder, "SpeechPDA");
  const CNarrowString tmc = Join(program_folder, "TMC");
  const CNarrowString resources_pda = Join(program_folder, "ResourcesPDA");
  const CNarrowString send_to = Join(program_folder, "SendTo");
  const CNarrowString install_speech = Join(install, "Speech");
  const CNarrowString install_resources = Join(install, "resources");
  const CNarrowString card_nuvexa = Join(card, "Nuvexa");
  const CNarrowString card_pois = Join(card, "OrvNav_POIs");
  const CNarrowString card_maps = Join(card, "OrvNav_Maps");
  // Rows come out in the order of these calls and, within one pattern, in Find's order; the *.dll
  // call precedes *.exe, so Rondel's DLLs are copied before its programs.
  if (settings.patch_program) {
    for (const char* name :
         {"Nuvexa.exe", "uninstallOrv.exe", "NuvexaPhone.dll", "Map.pro", "USERPRESETS.TPL"}) {
      list.AddFile(program_folder, name, install);
    }
    list.AddFile(speech_pda, "Speech.zdb", install_speech);
    // Voice files go to the card in the order of `voices`.
    for (int32_t voice : voices)
      list.AddFile(speech_pda, VoicePackageOf(voice).file_name, card_nuvexa);
    list.AddFile(speech_pda, "Sound.zdb", install_speech);
    list.AddMatching(tmc, "*.bin", install);
    list.AddMatching(tmc, "*.rdb", card_nuvexa);
    list.AddMatching(resources_pda, "*.rdb", install_resources);
    list.AddMatching(resources_pda, "*.zdb", install_resources);
    list.AddMatching(Join(resources_pda, "PPC"), "*.zdb", install_resources);
    list.AddMatching(Join(program_folder, "Rondel\\PPC"), "*.dll", install);
    list.AddMatching(Join(program_folder, "Rondel\\PPC"), "*.exe", install);
  }
  if (settings.patch_pois) {
    list.AddMatching(send_to, "*.poi", card_pois);
    // The cartography files are kept out of the points of interest because the patch_maps group
    // copies them to the maps folder.
    list.AddMatching(send_to, "*.rgt", card_pois, "cartography.rgt");
    list.AddMatching(send_to, "*.mil", card_pois, "cartography.mil");
  }
  if (settings.patch_maps) {
    list.AddMatching(send_to, "*.fdp", card_maps);
    list.AddFile(send_to, "cartography.rgt", card_maps);
    list.AddFile(send_to, "cartography.mil", card_maps);
  }
  return list;
}

CCopyList NavigationDeviceCopyList(const TaskSettings& settings,
                                   const CNarrowString& program_folder, const CNarrowString& card,
                                   const CNarrowString& coverage) {
  CCopyList list;
  // The data path is a prefix as the caller wrote it, trailing backslash
  // included.
  CNarrowString root = settings.data_path;
  // Plain concatenation, not Join: a data path without its trailing backslash would run straight
  // into "RESTORE".
  root += "RESTORE\\SD-CARD\\";
  if (settings.patch_program) {
    list.AddMatching(root + CNarrowString("Kelbrin"), "*.*", Join(card, "Kelbrin"));
    list.AddMatching(root + CNarrowString("Nuvexa"), "*.*", Join(card, "Nuvexa"));
  }
  if (settings.patch_pois) {
    list.AddMatching(Join(program_folder, "SendTo"), "*.poi", Join(card, "OrvNav_POIs"));
  }
  if (settings.patch_maps) {
    // Maps come only from the coverage's own folder under OrvNav_Maps; a coverage with no such
    // folder finds no files and adds no rows.
    list.AddMatching(Join(root + CNarrowString("OrvNav_Maps"), coverage.Text()), "*.fdp",
                     Join(card, "OrvNav_Maps"));
  }
  return list;
}

bool ReplaceLocalFile(const CNarrowString& from, const CNarrowString& to) {
  fw::CRef<fw::CFileStream> in = fw::MakeRef<fw::CFileStream>(false);
  in->Open(from, true, true);
  // A source that cannot be opened fails before anything at `to` is touched.
  if (in->Failed()) return false;
  // The fixed part name of earlier versions: only ever an unfinished copy.
  // Deleting it removes a link there, never what it leads to.
  fw::DeleteFileIfPresent(to + CNarrowString(kPartSuffix));
  fw::CReplacementFile out;
  // A failed Create also leaves `to` as it was.
  if (!out.Create(to).ok()) return false;
  std::vector<uint8_t> buffer(kLocalCopyBuffer);
  bool ok = true;
  // An empty source skips the loop and commits an empty file. A read of zero or fewer bytes, or a
  // write that leaves the stream failed, ends the loop with ok false.
  while (ok && in->Position() < in->Size()) {
    const int32_t got = in->Read(buffer.data(), kLocalCopyBuffer);
    // The comma operator writes first, then takes the stream's failed state as the result.
    ok = got > 0 && (out.Stream().Write(buffer.data(), got), !out.Stream().Failed());
  }
  in->Close();
  // Dropping `out` on failure deletes its temporary file.
  return ok && out.Commit().ok();
}

void EmptyStagingFolder(const CNarrowString& program_folder) {
  const CNarrowString send_to = Join(program_folder, "SendTo");
  for (const platform::FindEntry& e : LocalEntries(send_to, "*.*")) {
    CNarrowString narrow;
    if ((e.attributes & kDirectory) != 0 || !DeviceSafeName(e.name, &narrow)) continue;
    // Deletes by the host's own wide name rather than the narrow form, so "café.poi" is found
    // although its narrow form differs; names DeviceSafeName rejects were skipped one line above,
    // just as the lists skipped them.
    const std::u16string path = fw::NarrowToWide(Join(send_to, "")).Text() + e.name;
    // The delete's result is ignored.
    platform::CurrentFileSystem().DeleteFile(path);
  }
}

}  // namespace pelquin
