/*
 * Reads the translated name and country of a guided tour stored as a package archive. The
 * description entry, named after the archive, is extracted into a temporary folder, read back as
 * text and parsed with TinyXML. ParseTourDescription keeps fields sorted by name so FindField can
 * binary-search them, and collects stages with their POIs. ReadGuidedTourName runs these steps,
 * drops the scratch folder once parsing is done, then looks up the CIRCUIT_NOM_TRADUIT and
 * CIRCUIT_PAYS fields.
 */
#include "poi/features/guided_tour.h"

#include <tinyxml.h>

#include <algorithm>

#include "host_stream.h"
#include "platform/host_file.h"
#include "platform/xml_nesting.h"
#include "poi/container/storage_error.h"
#include "poi/features/tinyxml_input.h"
#include "poi/types/tagged_text.h"
#include "storage/package_archive.h"

namespace poi {
namespace {

// Every attribute named, decoded from UTF-8; false when one is missing.
template <size_t N>
bool ReadAttributes(const TiXmlElement* element, const char* const (&names)[N],
                    fw::CWideString* (&&out)[N]) {
  // Outputs are written in order, so on a missing attribute the earlier ones already hold new
  // values.
  for (size_t i = 0; i < N; ++i) {
    const char* value = element->Attribute(names[i]);
    if (!value) return false;
    *out[i] = fw::Utf8ToWide(value);
  }
  return true;
}

bool IsUtf8Declaration(const TiXmlNode* first) {
  // The declaration must be the document's first node; a document without one is refused.
  const TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
  if (!declaration) return false;
  std::string encoding = declaration->Encoding();
  // ASCII lower-case letters are raised, so the encoding matches "UTF-8" in any case.
  for (char& c : encoding) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return encoding == "UTF-8";
}

// Shared by stage and poi elements, which carry the same four attributes.
constexpr const char* kPlaceAttributes[] = {"typeOrvN", "id", "x", "y"};

// The one ordering used both for the sorted insert and for the lookup in FindField.
bool LessByName(const TourField& a, const TourField& b) {
  return fw::CWideString::Compare(a.name, b.name, false) < 0;
}

// The description's entry name: the archive's file name without folder and
// extension, followed by ".xml".
fw::CNarrowString DescriptionName(const std::string& archive_path) {
  // Both slash kinds count as separators; for example, "tours\Alps.pkg" gives "Alps.xml".
  const size_t slash = archive_path.find_last_of("/\\");
  std::string name = archive_path.substr(slash == std::string::npos ? 0 : slash + 1);
  // Only a path without separators is cut after its last colon, so "C:Alps.pkg" gives "Alps". A
  // name without a dot is kept whole.
  if (slash == std::string::npos) {
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos) name = name.substr(colon + 1);
  }
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  // The name goes through wide text to the narrow form that the archive lookup takes.
  fw::CNarrowString out = fw::WideToNarrow(fw::Utf8ToWide(name));
  out += ".xml";
  return out;
}

// Extracts the description into a file of the scratch folder and reads it.
platform::Status ExtractDescription(const std::string& archive_path, const std::string& scratch,
                                    std::string* xml) {
  fw::CRef<CHostFileStream> input = CHostFileStream::OpenForReading(archive_path);
  if (!input)
    return platform::Status(platform::StatusCode::kNotFound, "cannot open the tour", archive_path);
  fw::CRef<fw::CPackageArchive> archive(new fw::CPackageArchive());
  platform::Status opened = archive->OpenStream(input, fw::CNarrowString(archive_path.c_str()));
  if (!opened.ok()) return opened;
  fw::CArchiveEntry* entry = archive->FindEntry(DescriptionName(archive_path));
  if (!entry)
    return platform::Status(platform::StatusCode::kNotFound, "the tour holds no description",
                            archive_path);
  const std::string path = scratch + "/description.xml";
  fw::CRef<CHostFileStream> output = CHostFileStream::Create(path);
  if (!output)
    return platform::Status(platform::StatusCode::kIoError, "cannot write the scratch file", path);
  platform::Status extracted = archive->ExtractEntryTo(entry, output.get());
  // The output is closed before the file is read back, and the archive is closed once the entry is
  // out.
  output->Close();
  archive->Close();
  if (extracted.ok()) {
    platform::Result<std::string> read = platform::ReadWholeFile(path);
    if (read.ok()) {
      *xml = std::move(*read);
    } else {
      extracted = read.status();
    }
  }
  (void)platform::RemoveFile(path);
  return extracted;
}

// Removes the folder with everything in it when the scope ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    // A failed creation leaves an empty path, and made_ stays false so the destructor removes
    // nothing.
    path_ = platform::MakeUniqueTempDirectory("tarsel-tour-").value_or("");
    made_ = !path_.empty();
  }
  ~ScratchFolder() {
    if (made_) (void)platform::RemoveTree(path_);
  }
  bool made() const { return made_; }
  const std::string& path() const { return path_; }

 private:
  bool made_ = false;
  std::string path_;
};

}  // namespace

const TourField* GuidedTour::FindField(const fw::CWideString& name) const {
  TourField key;
  key.name = name;
  // Requires fields sorted by LessByName. With equal names, lower_bound lands on the one inserted
  // first.
  const auto it = std::lower_bound(fields.begin(), fields.end(), key, LessByName);
  if (it == fields.end() || fw::CWideString::Compare(it->name, name, false) != 0) return nullptr;
  return &*it;
}

bool ParseTourDescription(const char* bytes, size_t size, GuidedTour* tour) {
  TiXmlDocument document;
  const std::string text = TinyXmlInput(std::string_view(bytes, size));
  // The nesting check runs on the text before TinyXML parses it, and its failure refuses the
  // document.
  if (!platform::CheckXmlNesting(text).ok()) return false;
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document.Error() || !IsUtf8Declaration(document.FirstChild())) return false;
  const TiXmlElement* root = document.RootElement();
  // The root must carry typeOrvN, id and prodDate; otherwise the whole description is refused.
  if (!root || !ReadAttributes(root, {"typeOrvN", "id", "prodDate"},
                               {&tour->type, &tour->id, &tour->production_date})) {
    return false;
  }
  for (const TiXmlElement* e = root->FirstChildElement("field"); e;
       e = e->NextSiblingElement("field")) {
    TourField field;
    fw::CWideString translated;
    if (!ReadAttributes(e, {"name", "label", "value", "translated"},
                        {&field.name, &field.label, &field.value, &translated})) {
      // The first field missing one of its four attributes ends the field list. The fields before
      // it are kept and parsing still succeeds, and the same holds for stages and their POIs
      // below.
      break;
    }
    // Only the exact text "yes" marks a field as translated.
    field.translated = translated == fw::CWideString(u"yes");
    // upper_bound places a field after any with an equal name, so duplicates keep their document
    // order.
    tour->fields.insert(
        std::upper_bound(tour->fields.begin(), tour->fields.end(), field, LessByName),
        std::move(field));
  }
  for (const TiXmlElement* e = root->FirstChildElement("stage"); e;
       e = e->NextSiblingElement("stage")) {
    TourStage stage;
    if (!ReadAttributes(e, kPlaceAttributes, {&stage.type, &stage.id, &stage.x, &stage.y})) break;
    for (const TiXmlElement* p = e->FirstChildElement("poi"); p; p = p->NextSiblingElement("poi")) {
      TourPoi poi;
      if (!ReadAttributes(p, kPlaceAttributes, {&poi.type, &poi.id, &poi.x, &poi.y})) break;
      stage.pois.push_back(std::move(poi));
    }
    tour->stages.push_back(std::move(stage));
  }
  return true;
}

std::optional<fw::CWideString> TranslatedText(const fw::CWideString& value,
                                              const fw::CWideString& code) {
  return TaggedPart(value, code, kBraceTags);
}

platform::Status ReadGuidedTourName(const std::string& archive_path,
                                    const fw::CWideString& language, fw::CWideString* name,
                                    bool* name_found, fw::CWideString* country) {
  *name_found = false;
  GuidedTour tour;
  {
    // The inner scope removes the scratch folder as soon as the description is parsed.
    ScratchFolder scratch;
    if (!scratch.made())
      return platform::Status(platform::StatusCode::kIoError, "cannot make a scratch folder");
    std::string xml;
    platform::Status extracted = ExtractDescription(archive_path, scratch.path(), &xml);
    if (!extracted.ok()) return extracted;
    if (!ParseTourDescription(xml.data(), xml.size(), &tour)) {
      return platform::Status(platform::StatusCode::kCorrupt, "the tour's description is refused",
                              archive_path);
    }
  }
  const TourField* translated = tour.FindField(u"CIRCUIT_NOM_TRADUIT");
  if (!translated)
    return platform::Status(platform::StatusCode::kNotFound, "the tour has no translated name",
                            archive_path);
  // The code is upper-cased before the lookup, so "fr" and "FR" select the same part. A missing
  // part gives an empty name, yet name_found still becomes true because the field exists.
  fw::CWideString code = language;
  code.ToUpper();
  *name = TranslatedText(translated->value, code).value_or(fw::CWideString());
  *name_found = true;
  // When the country is missing, the name stays set and the error is still returned.
  const TourField* pays = tour.FindField(u"CIRCUIT_PAYS");
  if (!pays)
    return platform::Status(platform::StatusCode::kNotFound, "the tour has no country",
                            archive_path);
  *country = pays->value;
  return platform::Status();
}

}  // namespace poi
