// Text values under text keys: command-line switches and the wizard's
// answers. One value per key; pairs are kept sorted by key, then value.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/string.h"

namespace fw {

struct CKeyValue {
  CNarrowString key;
  CNarrowString value;
};

struct CKeyValueCompare {
  int operator()(const CKeyValue& a, const CKeyValue& b) const {
    int c = CNarrowString::Compare(a.key, b.key);
    if (c == 0) c = CNarrowString::Compare(a.value, b.value);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
};

class CKeyValueList : public CSortedList<CKeyValue, CKeyValueCompare> {
 public:
  CKeyValueList() : CSortedList(false) {}

  // Replaces the pair of `key` (exact, case-sensitive) with (key, value).
  void SetText(const CNarrowString& key, const CNarrowString& value);
  // The value of `key`, or the empty string.
  CNarrowString GetText(const CNarrowString& key) const;
  void SetNumber(const CNarrowString& key, int32_t value);
  // 0 when the key is missing or its value is not a number.
  int32_t GetNumber(const CNarrowString& key) const;
  bool HasKey(const CNarrowString& key) const;

 protected:
  ~CKeyValueList() override = default;

 private:
  // Index of the first pair with `key`, or -1.
  int IndexOfKey(const CNarrowString& key) const;
};

}  // namespace fw
