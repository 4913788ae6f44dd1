/*
 * Keeps a list of byte texts in one store object: a 32-byte header names an array of 4-byte
 * entries and an array of text bytes. Each entry packs a text's start offset in the data array
 * above bit split_ and its length in the bits LengthMask() keeps, so entry numbers stay fixed
 * while the data may move. Append adds at the end of the data array; when the data would pass
 * DataLimit(), Repack first rewrites both arrays with each distinct text stored once. The header
 * holds the arrays' addresses, so Create and Repack rewrite it.
 */
#include "poi/tables/layer_text_store.h"

#include <map>
#include <vector>

#include "poi/container/bytes.h"
#include "poi/container/storage_error.h"

namespace poi {
namespace {
constexpr uint32_t kHeaderSize = 32;
}  // namespace

CLayerTextStore CLayerTextStore::Create(CObjectStore* store, uint32_t split) {
  CLayerTextStore t;
  t.store_ = store;
  t.split_ = split;
  t.address_ = store->Allocate(kHeaderSize);
  t.entries_ = CFixedArray::Create(store, 4);
  t.data_ = CFixedArray::Create(store, 1);
  t.WriteHeader();
  return t;
}

CLayerTextStore CLayerTextStore::Open(CObjectStore* store, Address address) {
  uint8_t header[kHeaderSize];
  store->Read(address, kHeaderSize, header);
  CLayerTextStore t;
  t.store_ = store;
  t.address_ = address;
  t.entries_ = CFixedArray::Open(store, Address::Load(header + 12), 4);
  t.data_ = CFixedArray::Open(store, Address::Load(header + 20), 1);
  t.split_ = LoadU32(header + 28);
  // A split of 0 or above 31 is rejected as damaged data before any entry is decoded with it.
  if (t.split_ == 0 || t.split_ > 31)
    RaiseDataError(store->streams().path() + ": layer text store with split " +
                   std::to_string(t.split_));
  return t;
}

void CLayerTextStore::WriteHeader() {
  uint8_t header[kHeaderSize];
  address_.Store(header);
  StoreU32(header + 8, kHeaderSize);
  entries_.address().Store(header + 12);
  data_.address().Store(header + 20);
  StoreU32(header + 28, split_);
  store_->Write(address_, kHeaderSize, header);
}

std::string CLayerTextStore::Text(uint32_t entry) const {
  const uint32_t packed = entries_.GetU32(entry);
  std::string text(packed & LengthMask(), '\0');
  data_.Read(packed >> split_, static_cast<uint32_t>(text.size()), text.data());
  return text;
}

bool CLayerTextStore::Append(const std::string& text) {
  if (text.size() > LengthMask()) return false;
  const uint32_t n = static_cast<uint32_t>(text.size());
  // Summed in 64 bits so a count near the 32-bit limit plus n cannot wrap; one Repack is tried
  // before giving up.
  if (uint64_t{data_.Count()} + n > DataLimit()) {
    Repack();
    if (uint64_t{data_.Count()} + n > DataLimit()) return false;
  }
  const uint32_t start = data_.Count();
  uint8_t b[4];
  StoreU32(b, start << split_ | n);
  entries_.Append(1, b);
  // An empty text still gets an entry, with length 0 and the current data end as its start.
  if (n > 0) data_.Append(n, text.data());
  return true;
}

void CLayerTextStore::Repack() {
  const uint32_t count = entries_.Count();
  std::vector<std::string> texts(count);
  // Keyed by text, so duplicates share one copy: entries "b", "a", "b" leave two keys, the new
  // data is "ab", and both "b" entries get start 1 and length 1.
  std::map<std::string, uint32_t> starts;
  for (uint32_t e = 0; e < count; ++e) {
    texts[e] = Text(e);
    starts.emplace(texts[e], 0);
  }
  CFixedArray data = CFixedArray::Create(store_, 1);
  for (auto& [text, start] : starts) {
    start = data.Count();
    if (!text.empty()) data.Append(static_cast<uint32_t>(text.size()), text.data());
  }
  CFixedArray entries = CFixedArray::Create(store_, 4);
  for (uint32_t e = 0; e < count; ++e) {
    uint8_t b[4];
    StoreU32(b, starts[texts[e]] << split_ | static_cast<uint32_t>(texts[e].size()));
    entries.Append(1, b);
  }
  // The old arrays are freed only once the new ones are complete, and the header is rewritten
  // because both addresses changed.
  entries_.Delete();
  data_.Delete();
  entries_ = entries;
  data_ = data;
  WriteHeader();
}

}  // namespace poi
