// Language files as loose UTF-8 XML files in one folder:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <root>
//     <any/>                         first child: an element, not read
//     <language name="english">      its first attribute names the language
//       <t key="KLB_TEXT_1">Text</t> key = first attribute, text = first child
//     </language>
//   </root>
//
// A file whose declaration does not name the encoding "UTF-8" exactly is
// refused and the texts stay as they were. A file with a wrong structure is
// refused too, but leaves only the entry ("encoding", name) behind. Text
// elements without an attribute or a child node are passed over.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "localisation/language_manager.h"
#include "platform/status.h"

namespace fw {

// A document as the XML parser must see it: the bytes up to the first NUL,
// CR LF and lone CR turned into LF (as the parser's own file reading does),
// and every ill-formed part of UTF-8 replaced by U+FFFD, on which the parser
// would read past its buffer.
std::string NormalisedXmlDocument(std::string_view bytes);

// A language file as the loader reads it.
struct LanguageDocument {
  std::string encoding;            // the declaration's encoding name
  bool encoding_accepted = false;  // the file parsed and names "UTF-8"
  // Every text in file order, repeated keys included (a lookup takes the
  // first); texts as stored, UTF-8.
  std::vector<std::pair<std::string, std::string>> texts;
  // Lines of text elements passed over for lacking an attribute or a child node.
  std::vector<int> skipped_lines;
};

// Reads a whole language file held in memory. Fails with the reason when
// it does not parse or names another encoding (`encoding_accepted` stays
// false then) or when its structure is not that of a language file.
platform::Status ReadLanguageDocument(std::string_view bytes, LanguageDocument* document);

class CXmlLanguage final : public CLanguageManager {
 public:
  // Files are read from `folder` + "\" + file name.
  explicit CXmlLanguage(const CNarrowString& folder);

  CNarrowString RawLookup(const CNarrowString& key, bool* missing) override;

  // Parses a whole file held in memory; what Load does after reading it.
  bool LoadDocument(std::string_view bytes);

  int EncodingCodeOfTexts() const { return encoding_; }
  // The entries in file order, the encoding entry first.
  size_t TextCount() const { return texts_.size(); }
  const CNarrowString& KeyAt(size_t index) const { return texts_[index].key; }

 protected:
  ~CXmlLanguage() override = default;
  bool Load(const CNarrowString& file_name) override;

 private:
  struct Entry {
    CNarrowString key;
    CNarrowString text;  // as stored: UTF-8
  };
  void Append(const char* key, const char* text);

  CNarrowString folder_;
  int encoding_ = kEncodingOther;
  std::vector<Entry> texts_;
  // First entry of each key; views of the entries' keys.
  std::unordered_map<std::string_view, size_t> first_;
};

}  // namespace fw
