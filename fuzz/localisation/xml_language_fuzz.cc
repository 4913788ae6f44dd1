// Language files as the loose-file loader reads them: parse, check the
// structure, then look up and convert every text it kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "localisation/language_ids.h"
#include "localisation/xml_language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::CRef<fw::CXmlLanguage> languages = fw::MakeRef<fw::CXmlLanguage>("\\");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool loaded = languages->LoadDocument(bytes);
  if (loaded && (languages->TextCount() == 0 || !(languages->KeyAt(0) == "encoding"))) std::abort();
  for (size_t i = 0; i < languages->TextCount(); ++i) {
    bool missing = true;
    const fw::CNarrowString text = languages->RawLookup(languages->KeyAt(i), &missing);
    if (missing) std::abort();
    (void)text;
  }
  bool missing = false;
  languages->RawLookup("KLB_TEXT_1", &missing);
  return 0;
}
