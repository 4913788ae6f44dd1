#include "core/key_value_list.h"

namespace fw {

int CKeyValueList::IndexOfKey(const CNarrowString& key) const {
  // Pairs sort by key first, so the first pair of a key follows every
  // smaller key: a binary search finds what a scan in index order would.
  int low = 0;
  int high = Count();
  while (low < high) {
    const int mid = (low + high) / 2;
    if (CNarrowString::Compare(At(mid).key, key) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low < Count() && At(low).key.Equals(key) ? low : -1;
}

void CKeyValueList::SetText(const CNarrowString& key, const CNarrowString& value) {
  const int index = IndexOfKey(key);
  if (index >= 0) RemoveAt(index);
  Insert(CKeyValue{key, value});
}

CNarrowString CKeyValueList::GetText(const CNarrowString& key) const {
  const int index = IndexOfKey(key);
  return index >= 0 ? At(index).value : CNarrowString();
}

void CKeyValueList::SetNumber(const CNarrowString& key, int32_t value) {
  SetText(key, CNarrowString::FromInteger(value));
}

int32_t CKeyValueList::GetNumber(const CNarrowString& key) const {
  int32_t value = 0;
  return GetText(key).ToInteger(&value) ? value : 0;
}

bool CKeyValueList::HasKey(const CNarrowString& key) const { return IndexOfKey(key) >= 0; }

}  // namespace fw
