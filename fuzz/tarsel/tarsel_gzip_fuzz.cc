// Downloads: arbitrary bytes as a gzip file unpacked under the name its
// header stores. Whatever the name, the output stays in the folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_folder.h"
#include "poi/features/gzip_download.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = tarsel_fuzz::FuzzFolder();
  const std::string input = folder + "/in/download.gz";
  (void)platform::MakeDirectory(folder + "/in");
  std::FILE* f = std::fopen(input.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  fw::CWideString output;
  poi::UnpackDownload(fw::Utf8ToWide(folder + "/in/"), u"download.gz", &output);
  const std::string name = fw::WideToUtf8(output);
  if (name.find('/') != std::string::npos || name == "." || name == "..") std::abort();
  // Nothing may appear beside the input's folder.
  if (tarsel_fuzz::EmptyFolder(folder) != 1) std::abort();
  return 0;
}
