// A type laid out as the desktop tools' user types are, for tests, fuzzing
// seeds and benchmarks: a descriptive label, a label for INT, two icon lists
// and the five values every POI carries (name, comment, street, city, date).
#pragma once

#include <string>
#include <vector>

#include "poi/database/poi_database.h"

namespace poi {

inline uint32_t AddSampleType(CPoiDatabase& db, const std::string& internal_name) {
  const uint32_t t = db.AddType(1, internal_name, "USER", {"INT"}, 0x7FFFFFFF);
  db.AddDescriptiveAttribute(t, {"TYPE_LABEL|USER_TYPE_LABEL", "", "", kValueUtf8Text, {}, -1});
  const std::vector<uint8_t> null_text = CTextValue(kValueUtf8Text).SerializeToBytes();
  const std::vector<uint8_t> no_icons = CPairValue(kValueOptionalPair).SerializeToBytes();
  db.AddPoiAttribute(t,
                     {"TYPE_LABEL@INT|USER_TYPE_LABEL@INT", "", "", kValueUtf8Text, null_text, -1});
  db.AddPoiAttribute(
      t, {"TYPE_ICON|USER_TYPE_ICON|POI_ICON", "", "", kValueOptionalPair, no_icons, -1});
  db.AddPoiAttribute(t, {"FOLDER_ICON", "", "", kValueOptionalPair, no_icons, -1});
  for (const char* name : {"POI_NAME", "POI_COMMENT", "POI_STREET", "POI_CITY"}) {
    db.AddPoiAttribute(t, {name, "", "", kValueUtf8Text, null_text, -1});
  }
  db.AddPoiAttribute(t, {"POI_DATE", "", "", kValueNarrowText,
                         CTextValue(kValueNarrowText).SerializeToBytes(), -1});
  db.SetTypeValues(
      t, {new CTextValue(kValueUtf8Text, "Label{int}"), new CPairValue(kValueOptionalPair),
          new CPairValue(kValueOptionalPair), new CTextValue(kValueUtf8Text),
          new CTextValue(kValueUtf8Text), new CTextValue(kValueUtf8Text),
          new CTextValue(kValueUtf8Text), new CTextValue(kValueNarrowText)});
  db.AddLayer(t, "INT", 2024, 5, 1, 0, {3, 4, 5, 6, 7});
  return t;
}

// The five values of a sample-type POI.
inline std::vector<fw::CRef<CPoiValue>> SampleValues(const std::string& name,
                                                     const std::string& comment = "") {
  return {new CTextValue(kValueUtf8Text, name), new CTextValue(kValueUtf8Text, comment),
          new CTextValue(kValueUtf8Text), new CTextValue(kValueUtf8Text),
          new CTextValue(kValueNarrowText, "20240501")};
}

}  // namespace poi
