// For tests: everything the exported interface reads of a POI file (types,
// names, labels, icons, and every POI with its values) as text, so that two
// files can be compared.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "poi/handle/poi_handle.h"
#include "poi/types/type_store.h"

namespace poi::testing {

inline std::string DescribeFile(CPOIFile& file) {
  std::string out;
  const platform::Status read = file.Read([&](CPoiDatabase& db) {
    for (uint32_t t = 0; t < db.TypeCount(); ++t) {
      out += "type " + std::to_string(t) + " " + std::to_string(db.TypeKind(t)) + " " +
             db.TypeEntityName(t) + " " + db.TypeInternalName(t) + " [" +
             fw::WideToUtf8(TypeLabel(db, t, u"INT")) + "]";
      for (int variant = 0; variant < 3; ++variant) {
        fw::CRef<CPoiBitmap> icon = variant < 2 ? TypeIcon(db, t, variant) : FolderIcon(db, t);
        uint32_t sum = 0;
        if (icon) {
          for (uint16_t p : icon->pixels()) sum = sum * 31 + p;
        }
        out += icon ? " icon" + std::to_string(icon->width()) + ":" + std::to_string(sum) : " none";
      }
      out += "\n";
      const std::vector<std::string> names(std::begin(kPoiValueNames), std::end(kPoiValueNames));
      db.EnumeratePois(t, kWorldBox, names, [&](const PoiVisit& v) {
        out += "  " + std::to_string(v.x) + "," + std::to_string(v.y);
        for (const auto& value : v.values) out += " " + (value ? value->RawText() : "<null>");
        out += "\n";
        return true;
      });
    }
  });
  EXPECT_TRUE(read.ok()) << read.ToString();
  return out;
}

}  // namespace poi::testing
