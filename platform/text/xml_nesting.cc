#include "platform/xml_nesting.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace platform {
namespace {

// The parser's character classes: every byte from 127 up counts as a letter.
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsLetter(unsigned char c) {
  return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsNameStart(unsigned char c) { return IsLetter(c) || c == '_'; }
bool IsNameByte(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// Walks the text as the parser does in its UTF-8 mode (the mode every
// caller parses in). The text is well-formed UTF-8, so bytes are walked one
// at a time: no lead byte can hide a quote or a bracket from the scan.
class Scanner {
 public:
  Scanner(std::string_view text, int limit)
      : text_(text.substr(0, text.find('\0'))), limit_(limit) {}

  Status Run() {
    while (pos_ < text_.size() && !too_deep_) {
      if (Byte(pos_) != '<') {
        Advance(1);
      } else if (lost_) {
        // Past input the parser refuses: every start tag counts as deeper.
        if (IsNameStart(Byte(pos_ + 1))) Deeper();
        Advance(1);
      } else if (StartsWith("<?xml", true)) {
        Advance(5);
        Declaration();
      } else if (StartsWith("<!--")) {
        Advance(4);
        SkipPast("-->");
      } else if (StartsWith("<![CDATA[")) {
        Advance(9);
        SkipPast("]]>");
      } else if (StartsWith("</")) {
        // Ends the open element, or the parser stops there.
        if (depth_ > 0) --depth_;
        Advance(2);
        SkipPast(">");
      } else if (StartsWith("<!") || !IsNameStart(Byte(pos_ + 1))) {
        Advance(1);
        SkipPast(">");
      } else {
        StartTag();
      }
    }
    if (!too_deep_) return Status::Ok();
    return Status(StatusCode::kCorrupt, "elements nest more than " + std::to_string(limit_) +
                                            " levels deep (line " + std::to_string(line_) + ")");
  }

 private:
  unsigned char Byte(size_t at) const {
    return at < text_.size() ? static_cast<unsigned char>(text_[at]) : 0;
  }

  bool StartsWith(std::string_view s, bool ignore_case = false) const {
    if (text_.size() - pos_ < s.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
      unsigned char c = Byte(pos_ + i);
      if (ignore_case && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
      if (c != static_cast<unsigned char>(s[i])) return false;
    }
    return true;
  }

  void Advance(size_t n) {
    for (size_t end = std::min(pos_ + n, text_.size()); pos_ < end; ++pos_) {
      if (text_[pos_] == '\n') ++line_;
    }
  }

  void SkipPast(std::string_view end) {
    const size_t at = text_.find(end, pos_);
    Advance(at == std::string_view::npos ? text_.size() - pos_ : at - pos_ + end.size());
  }

  // The parser's white space includes the byte-order mark and U+FFFE, U+FFFF.
  void SkipSpace() {
    while (pos_ < text_.size()) {
      if (Byte(pos_) == 0xEF &&
          ((Byte(pos_ + 1) == 0xBB && Byte(pos_ + 2) == 0xBF) ||
           (Byte(pos_ + 1) == 0xBF && (Byte(pos_ + 2) == 0xBE || Byte(pos_ + 2) == 0xBF)))) {
        Advance(3);
      } else if (IsSpace(Byte(pos_))) {
        Advance(1);
      } else {
        break;
      }
    }
  }

  bool ReadName() {
    if (!IsNameStart(Byte(pos_))) return false;
    while (pos_ < text_.size() && IsNameByte(Byte(pos_))) Advance(1);
    return true;
  }

  void Deeper() {
    if (++depth_ > limit_) too_deep_ = true;
  }

  // The parser would stop here; the scan goes on counting every start tag.
  void Lost() { lost_ = true; }

  // The rest of a value in quotes. The parser never sees a start tag in
  // one, but a bracket there counts as one all the same: what the scan
  // takes for a value cannot hide a level.
  void QuotedValue(char quote) {
    for (Advance(1); pos_ < text_.size() && text_[pos_] != quote; Advance(1)) {
      if (Byte(pos_) == '<' && IsNameStart(Byte(pos_ + 1))) Deeper();
    }
    Advance(1);
  }

  // name = value, as the parser reads an attribute.
  void Attribute() {
    SkipSpace();
    if (!ReadName()) return Lost();
    SkipSpace();
    if (Byte(pos_) != '=') return Lost();
    Advance(1);
    SkipSpace();
    const unsigned char first = Byte(pos_);
    if (first == '"' || first == '\'') return QuotedValue(static_cast<char>(first));
    for (; pos_ < text_.size() && !IsSpace(Byte(pos_)) && Byte(pos_) != '/' && Byte(pos_) != '>';
         Advance(1)) {
      if (Byte(pos_) == '"' || Byte(pos_) == '\'') return Lost();
    }
  }

  // "<name", attributes, then ">" (the content follows) or "/>" (an empty
  // element).
  void StartTag() {
    Deeper();
    Advance(1);
    SkipSpace();
    if (!ReadName()) return Lost();
    for (;;) {
      SkipSpace();
      if (pos_ >= text_.size()) return;
      if (Byte(pos_) == '/') {
        if (Byte(pos_ + 1) != '>') return Lost();
        --depth_;
        return Advance(2);
      }
      if (Byte(pos_) == '>') return Advance(1);
      Attribute();
      if (lost_ || too_deep_) return;
    }
  }

  // After "<?xml": the parser reads the three attributes it knows and steps
  // over anything else up to ">".
  void Declaration() {
    while (pos_ < text_.size()) {
      if (Byte(pos_) == '>') return Advance(1);
      SkipSpace();
      if (StartsWith("version", true) || StartsWith("encoding", true) ||
          StartsWith("standalone", true)) {
        Attribute();
        if (lost_ || too_deep_) return;
      } else {
        while (pos_ < text_.size() && Byte(pos_) != '>' && !IsSpace(Byte(pos_))) Advance(1);
      }
    }
  }

  std::string_view text_;
  int limit_;
  size_t pos_ = 0;
  int line_ = 1;
  int depth_ = 0;
  bool lost_ = false;
  bool too_deep_ = false;
};

}  // namespace

Status CheckXmlNesting(std::string_view text, int limit) { return Scanner(text, limit).Run(); }

}  // namespace platform
