// Guided tours: a package archive holding, among other entries, an XML
// description named after the archive ("Paris.zdb" holds "Paris.xml").
//
// The description must open with an XML declaration whose encoding is UTF-8
// (any case). Its root element carries typeOrvN, id and prodDate; under it,
// "field" elements (name, label, value, translated) and "stage" elements
// (typeOrvN, id, x, y) holding "poi" elements with the same four. Reading
// fields stops at the first field without its four attributes, reading
// stages at the first such stage; a root without its three refuses the
// document.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/string.h"
#include "platform/status.h"

namespace poi {

struct TourField {
  fw::CWideString name, label, value;
  bool translated = false;
};

struct TourPoi {
  fw::CWideString type, id, x, y;
};

struct TourStage {
  fw::CWideString type = u"ETAPE";
  fw::CWideString id, x, y;
  std::vector<TourPoi> pois;
};

struct GuidedTour {
  fw::CWideString type = u"CIRCUIT";
  fw::CWideString id, production_date;
  // Sorted by name without regard to case; equal names keep document order.
  std::vector<TourField> fields;
  std::vector<TourStage> stages;

  // A field of that name (without regard to case), or null.
  const TourField* FindField(const fw::CWideString& name) const;
};

// Parses a description; false when it is refused.
bool ParseTourDescription(const char* bytes, size_t size, GuidedTour* tour);

// The text for a language code from a translated value ("Nom{FRA}|Name{ENG}"):
// the first part holding the code in braces, cut at its first brace; nothing
// when no part holds it.
std::optional<fw::CWideString> TranslatedText(const fw::CWideString& value,
                                              const fw::CWideString& code);

// Reads the translated name and the country of the tour in the archive at
// `archive_path` (a host path). The description is extracted into a private
// scratch folder of its own, which is removed again before returning. Ok
// with both set; a failure when the archive or its description cannot be
// read (kCorrupt for damage) or lacks CIRCUIT_NOM_TRADUIT or CIRCUIT_PAYS
// (kNotFound). *name_found tells whether *name was set (the name field
// exists; the country may not).
platform::Status ReadGuidedTourName(const std::string& archive_path,
                                    const fw::CWideString& language, fw::CWideString* name,
                                    bool* name_found, fw::CWideString* country);

}  // namespace poi
