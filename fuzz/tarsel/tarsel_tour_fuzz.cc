// Guided tours: the first byte chooses whether the rest is a whole archive
// (its directory, chunks and description) or a description that a well-made
// archive carries, so the XML reading is reached often.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "formats/package_archive_writer.h"
#include "fuzz_folder.h"
#include "poi/container/raised_errors.h"
#include "poi/features/guided_tour.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    poi::ConvertRaisedErrors();
    // Scratch folders go inside the fuzz folder, where leftovers show.
    setenv("TMPDIR", tarsel_fuzz::FuzzFolder().c_str(), 1);
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const std::string archive = tarsel_fuzz::FuzzFolder() + "/Tour.zdb";
  std::FILE* f = std::fopen(archive.c_str(), "wb");
  if (data[0] & 1) {
    formats::PackageArchiveWriter writer(f, {});
    writer.AddEntry("Tour.xml", data + 1, size - 1, nullptr);
  } else {
    std::fwrite(data + 1, 1, size - 1, f);
  }
  std::fclose(f);

  poi::GuidedTour tour;
  poi::ParseTourDescription(reinterpret_cast<const char*>(data + 1), size - 1, &tour);
  fw::CWideString name, country;
  bool name_found = false;
  // A damaged chunk fails the call; nothing escapes it.
  (void)poi::ReadGuidedTourName(archive, u"eng", &name, &name_found, &country);
  // Only the archive may be left: the scratch folder is always removed.
  if (tarsel_fuzz::EmptyFolder(tarsel_fuzz::FuzzFolder()) != 1) std::abort();
  return 0;
}
