// Command-line switches of the installers: "/PATCH", "/DEVICE PND",
// "/DYNAMICPATH \"C:\\Orv Data\\\"".
//
// The line is cut into tokens at every "/"; a token that begins with a double
// quote ends at the next double quote instead (the quotes are not part of
// it). Each token is cut again at blanks under the same quote rule: its first
// word is the switch name, its second the value, further words are ignored.
// Name and value are trimmed of blanks, tabs and carriage returns; tokens
// with an empty name are dropped. The list keeps pairs sorted by name, then
// value, an identical pair once, so a name given twice reads as its smallest
// value. Names compare exactly and case-sensitively.
//
// Hand in the arguments only, never the program's own path: a folder such as
// "/opt/uninstall/" would otherwise read as a switch.
#pragma once

#include "core/key_value_list.h"
#include "core/ref_object.h"
#include "core/string.h"

namespace fw {

CRef<CKeyValueList> CutSwitches(const CNarrowString& line);

}  // namespace fw
