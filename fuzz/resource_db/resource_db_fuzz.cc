// Opens arbitrary bytes as a resource database, then walks and looks up
// every string table the catalog names.
#include <cstddef>
#include <cstdint>

#include "storage/error_capture.h"
#include "storage/memory_stream.h"
#include "storage/resource_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::CErrorCapture capture;
  fw::CRef<fw::CResourceDatabase> db(new fw::CResourceDatabase);
  try {
    // Bytes that do not open as a database end the run without error.
    if (!db->OpenStream(fw::CRef<fw::CStream>(new fw::CMemoryStream(data, size)), "fuzz.rdb",
                        64 * 1024)
             .ok())
      return 0;
    db->ContainsEntry("klb_english.xml");
    db->ContainsEntry("KLB_PND.SKN");
    // At most 16 entries and 64 keys per table are visited, however large the counts the catalog
    // claims.
    for (uint64_t e = 0; e < db->EntryCount() && e < 16; ++e) {
      fw::CNarrowString name = db->EntryName(e);
      platform::Result<fw::CRef<fw::CStringTable>> opened = db->OpenStringTable(name);
      if (!opened.ok()) continue;
      fw::CStringTable* table = opened->get();
      for (uint64_t k = 0; k < table->KeyCount() && k < 64; ++k) {
        fw::CNarrowString key = table->Key(k);
        bool found = false;
        table->Lookup(key, &found);
        table->Find(key, &found);
        table->TextOfKey(k);
        // Appending 'x' makes a key that usually is not in the table, so the lookup's miss path
        // runs too.
        key.Append('x');
        table->Lookup(key, &found);
      }
      bool found = false;
      // Tables need not hold an "encoding" key; the lookup only sets found.
      table->Lookup("encoding", &found);
    }
  } catch (const fw::CRaisedError&) {
  }
  return 0;
}
