#include "source_files.h"

#include <tinyxml.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

namespace rdb {
namespace {

// The installer's text tokenizer over a string: a token is the characters
// between delimiters; a token whose first character is a double quote runs
// to the next double quote instead.
class Tokenizer {
 public:
  Tokenizer(std::string_view text, std::string_view delimiters) : text_(text), delimiters_(delimiters) {}

  std::string Next() {
    std::string token;
    if (end_) return token;
    std::string_view set = delimiters_;
    int c = Get();
    if (c == '"') set = "\"";
    while (c >= 0 && set.find(static_cast<char>(c)) != std::string_view::npos) c = Get();
    while (c >= 0 && set.find(static_cast<char>(c)) == std::string_view::npos) {
      token += static_cast<char>(c);
      c = Get();
    }
    return token;
  }
  bool AtEnd() const { return end_; }

 private:
  int Get() {
    if (pos_ >= text_.size()) {
      end_ = true;
      return -1;
    }
    return static_cast<unsigned char>(text_[pos_++]);
  }
  std::string_view text_;
  std::string_view delimiters_;
  size_t pos_ = 0;
  bool end_ = false;
};

std::string Trimmed(const std::string& s) {
  const char* blank = " \t\r";
  size_t first = s.find_first_not_of(blank);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(blank) - first + 1);
}

bool Fail(std::string* why, std::string text) {
  *why = std::move(text);
  return false;
}

bool ReadText(const std::string& path, std::string* text, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(why, "cannot read " + path);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

}  // namespace

formats::KeyValues ParseSkin(const std::string& text) {
  formats::KeyValues pairs;
  std::set<std::string> seen;
  Tokenizer lines(text, "\n");
  while (!lines.AtEnd()) {
    std::string line = lines.Next();
    if (line.empty() || line[0] == '#') continue;
    Tokenizer parts(line, "=");
    std::string key = Trimmed(parts.Next());
    std::string value = Trimmed(parts.Next());
    if (key.empty() || !seen.insert(key).second) continue;
    pairs.emplace_back(key, value);
  }
  return pairs;
}

bool ReadSkin(const std::string& path, formats::KeyValues* pairs, std::string* why) {
  std::string text;
  if (!ReadText(path, &text, why)) return false;
  *pairs = ParseSkin(text);
  return true;
}

bool ReadLanguageXml(const std::string& path, formats::KeyValues* pairs, std::string* why) {
  std::string text;
  return ReadText(path, &text, why) && ParseLanguageXml(text, path, pairs, why);
}

bool ParseLanguageXml(const std::string& text, const std::string& path, formats::KeyValues* pairs, std::string* why) {
  // Line ends as loading from a file gives them: CR LF and lone CR become LF.
  std::string normalised;
  normalised.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      normalised += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      normalised += '\n';
    }
  }
  TiXmlDocument doc;
  doc.Parse(normalised.c_str());
  if (doc.Error()) {
    return Fail(why, path + ": " + doc.ErrorDesc() + " (line " + std::to_string(doc.ErrorRow()) + ")");
  }
  const TiXmlNode* first = doc.FirstChild();
  const TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
  if (!declaration) return Fail(why, path + ": the first node is not the XML declaration");
  std::string encoding = declaration->Encoding();
  if (encoding.empty()) return Fail(why, path + ": the declaration names no encoding");

  const TiXmlElement* root = doc.RootElement();
  const TiXmlElement* head = root ? root->FirstChildElement() : nullptr;
  if (!head || root->FirstChild() != head) return Fail(why, path + ": the root's first child is not an element");
  const TiXmlElement* language = head->NextSiblingElement();
  if (!language || std::string_view(language->Value()) != "language")
    return Fail(why, path + ": the root's second element is not \"language\"");
  const TiXmlAttribute* name = language->FirstAttribute();
  if (!name || std::string_view(name->Value()).empty())
    return Fail(why, path + ": the language element names no language");

  pairs->clear();
  pairs->emplace_back("encoding", encoding);
  std::set<std::string> seen{"encoding"};
  for (const TiXmlElement* text = language->FirstChildElement(); text; text = text->NextSiblingElement()) {
    const TiXmlAttribute* key = text->FirstAttribute();
    const TiXmlNode* value = text->FirstChild();
    if (!key || !value) {
      return Fail(why, path + ": line " + std::to_string(text->Row()) + ": a text needs a key attribute and a value");
    }
    if (seen.insert(key->Value()).second) pairs->emplace_back(key->Value(), value->Value());
  }
  return true;
}

}  // namespace rdb
