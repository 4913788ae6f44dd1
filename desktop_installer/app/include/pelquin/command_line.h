// The desktop installer's command line: "/DEVICE PND /PATCHBIN
// /DYNAMICPATH "\srv\orv data\"".
//
// The program's arguments (never its own path, whose folders could read as
// switches) are joined into one line as a Windows caller would write it and
// cut into switches by fw::CutSwitches: every slash starts a switch, a word
// after the name is its value, a value in double quotes keeps its blanks.
// Names are case-sensitive; a name given twice reads as its smallest value.
#pragma once

#include <string>
#include <vector>

#include "core/key_value_list.h"
#include "core/ref_object.h"
#include "core/string.h"

namespace pelquin {

class CCommandLine {
 public:
  // From the program's arguments (UTF-8), without the program's own path.
  explicit CCommandLine(const std::vector<std::string>& arguments);

  // The line the arguments make: separated by blanks, each argument that
  // holds a blank and is a value (its first letter that is no blank is
  // no slash, and it holds no quote) put in double quotes, as the shell took them off. Letters that
  // code page 1252 lacks become "?".
  static fw::CNarrowString JoinArguments(const std::vector<std::string>& arguments);

  bool Has(const char* name) const { return switches_->HasKey(name); }
  // The value of `name`, empty when it has none or is missing.
  fw::CNarrowString Value(const char* name) const { return switches_->GetText(name); }
  const fw::CKeyValueList& Switches() const { return *switches_; }

 private:
  fw::CRef<fw::CKeyValueList> switches_;
};

}  // namespace pelquin
