/*
 * Loads a language file from a folder into a list of keyed texts, and looks texts up in that list,
 * converting them from UTF-8 on the way out. ReadLanguageDocument normalises the bytes, checks the
 * nesting depth, parses them with TinyXML and enforces the expected structure. LoadDocument keeps
 * the old texts when the encoding is refused. Otherwise it replaces them, storing the encoding
 * itself first under the key "encoding".
 */
#include "localisation/xml_language.h"

#include <tinyxml.h>

#include <string>

#include "localisation/text_conversion.h"
#include "platform/xml_nesting.h"
#include "storage/file_stream.h"

namespace fw {

// Replacing ill-formed UTF-8 changes no text: each part would convert to "?"
// all the same.
std::string NormalisedXmlDocument(std::string_view bytes) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* end = p + bytes.size();
  // Input ends at the first NUL as well as at its end.
  while (p < end && *p != 0) {
    if (*p == '\r') {
      text += '\n';
      // A CR LF pair and a lone CR both become one LF. p[1] is read only when it lies inside the
      // input.
      p += p + 1 < end && p[1] == '\n' ? 2 : 1;
      continue;
    }
    const unsigned char* start = p;
    const char32_t letter = DecodeUtf8(&p, end);
    const std::string_view source(reinterpret_cast<const char*>(start), p - start);
    // DecodeUtf8 returns kReplacementCharacter both for ill-formed input and for a real encoded
    // one. Comparing the source bytes tells the two apart, so only ill-formed parts are rewritten.
    if (letter == kReplacementCharacter && source != kReplacement) {
      text += kReplacement;
    } else {
      text += source;
    }
  }
  return text;
}

namespace {

// Reads the file in 16 KiB chunks until Read returns zero or less. A failure at open or during any
// read returns false.
bool ReadWholeFile(const CNarrowString& path, std::string* bytes) {
  CRef<CFileStream> file = MakeRef<CFileStream>(false);
  file->Open(path, true, true);
  if (!file->IsOpen() || file->Failed()) return false;
  bytes->clear();
  char chunk[16384];
  for (;;) {
    const int32_t n = file->Read(chunk, sizeof chunk);
    if (file->Failed()) return false;
    if (n <= 0) break;
    bytes->append(chunk, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

platform::Status ReadLanguageDocument(std::string_view bytes, LanguageDocument* document) {
  using platform::Status;
  using platform::StatusCode;
  *document = LanguageDocument();
  const std::string text = NormalisedXmlDocument(bytes);
  // TinyXML never sees text that fails the depth check. encoding_accepted is still false at this
  // point.
  if (Status nesting = platform::CheckXmlNesting(text); !nesting.ok()) return nesting;
  TiXmlDocument xml;
  // UTF-8 from the start, as the nesting scan reads it: the normalised text is
  // UTF-8, and a file naming another encoding is refused below all the same.
  xml.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (xml.Error()) {
    return Status(StatusCode::kCorrupt, std::string("not XML: ") + xml.ErrorDesc() + " (line " +
                                            std::to_string(xml.ErrorRow()) + ")");
  }
  const TiXmlNode* first = xml.FirstChild();
  const TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
  if (!declaration)
    return Status(StatusCode::kCorrupt, "the first node is not the XML declaration");
  document->encoding = declaration->Encoding();
  // Only the exact name "UTF-8" passes. encoding_accepted is set only after this check, and
  // LoadDocument uses it to decide whether the old texts are kept.
  if (EncodingCode(document->encoding) != kEncodingUtf8) {
    return Status(StatusCode::kUnsupported, "the declaration names the encoding \"" +
                                                document->encoding +
                                                "\"; a language file is \"UTF-8\"");
  }
  document->encoding_accepted = true;

  const TiXmlElement* root = xml.RootElement();
  const TiXmlNode* head = root ? root->FirstChild() : nullptr;
  // The root's first child may be any element, but it must be an element, not a comment or text.
  if (!head || !head->ToElement())
    return Status(StatusCode::kCorrupt, "the root's first child is not an element");
  const TiXmlElement* language = head->NextSiblingElement();
  if (!language || std::string_view(language->Value()) != "language") {
    return Status(StatusCode::kCorrupt, "the root's second element is not \"language\"");
  }
  const TiXmlAttribute* name = language->FirstAttribute();
  if (!name || *name->Value() == '\0') {
    return Status(StatusCode::kCorrupt, "the language element names no language");
  }
  for (const TiXmlElement* e = language->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const TiXmlAttribute* key = e->FirstAttribute();
    const TiXmlNode* value = e->FirstChild();
    // Each child element's first attribute, under any name, gives the key, and its first child
    // node gives the text. Elements lacking either are recorded by row and left out.
    if (key && value) {
      document->texts.emplace_back(key->Value(), value->Value());
    } else {
      document->skipped_lines.push_back(e->Row());
    }
  }
  return Status::Ok();
}

CXmlLanguage::CXmlLanguage(const CNarrowString& folder) : folder_(folder) {}

bool CXmlLanguage::Load(const CNarrowString& file_name) {
  std::string bytes;
  CNarrowString path = folder_;
  path += '\\';
  path += file_name;
  // For example, folder "\Kelbrin" and file "klb_english.xml" give "\Kelbrin\klb_english.xml".
  return ReadWholeFile(path, &bytes) && LoadDocument(bytes);
}

void CXmlLanguage::Append(const char* key, const char* text) {
  texts_.push_back({CNarrowString(key), CNarrowString(text)});
  // emplace leaves an existing key in place, so the first text with a key wins. The "encoding"
  // entry, added first, shadows any text with that key in the file.
  first_.emplace(texts_.back().key.View(), texts_.size() - 1);
}

bool CXmlLanguage::LoadDocument(std::string_view bytes) {
  LanguageDocument document;
  const platform::Status read = ReadLanguageDocument(bytes, &document);
  // A refused file leaves the texts and their encoding as they were: the
  // texts of the current language must still convert as before.
  if (!document.encoding_accepted) return false;
  encoding_ = kEncodingUtf8;
  texts_.clear();
  first_.clear();
  Append("encoding", document.encoding.c_str());
  // A document with the accepted encoding but a broken structure leaves only the encoding entry.
  if (!read.ok()) return false;
  for (const auto& [key, text] : document.texts) Append(key.c_str(), text.c_str());
  return true;
}

CNarrowString CXmlLanguage::RawLookup(const CNarrowString& key, bool* missing) {
  auto it = first_.find(key.View());
  *missing = it == first_.end();
  if (*missing) return {};
  const CNarrowString& text = texts_[it->second].text;
  return encoding_ == kEncodingUtf8 ? Utf8ToInstallerText(text.View()) : text;
}

}  // namespace fw
