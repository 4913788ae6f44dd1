#include "poi/tables/walk_batch.h"

#include <algorithm>

#include "poi/container/storage_error.h"

namespace poi {

void CWalkBatch::Sort() {
  // POI number and place in the batch in one key: sorting plain numbers is
  // much faster than sorting places by the numbers they lead to.
  keys_.resize(hits_.size());
  for (size_t k = 0; k < hits_.size(); ++k) keys_[k] = uint64_t{hits_[k].poi} << 32 | k;
  std::sort(keys_.begin(), keys_.end());
  sorted_.resize(hits_.size());
  rank_.resize(hits_.size());
  for (uint32_t r = 0; r < keys_.size(); ++r) {
    sorted_[r] = static_cast<uint32_t>(keys_[r] >> 32);
    rank_[static_cast<uint32_t>(keys_[r])] = r;
  }
}

bool CWalkBatch::PlanColumn(const CPoiTable& table, uint32_t place, size_t* index) {
  for (size_t c = 0; c < column_count_; ++c) {
    if (columns_[c].place == place) {
      *index = c;
      return true;
    }
  }
  if (place >= table.value_column_count()) return false;
  Column& column = columns_[column_count_];
  column.place = place;
  *index = column_count_++;
  return table.PlanValueItems(place, sorted_, &column.bytes, &column.ends, &ranges_);
}

bool CWalkBatch::ReadValues(const CPoiTable& table, const std::vector<LayoutEntry>& wanted) {
  wanted_ = wanted;
  source_.assign(wanted.size(), 0);
  column_count_ = 0;
  fixed_width_ = table.fixed_width();
  if (std::none_of(wanted.begin(), wanted.end(), [](const LayoutEntry& e) { return e.place >= 0; }))
    return true;
  Sort();
  ranges_.clear();
  // A column for each wanted value at most, made before any is planned, so
  // the planned bytes stay where they are until the read.
  if (columns_.size() < wanted.size()) columns_.resize(wanted.size());
  try {
    bool fixed = false;
    for (size_t w = 0; w < wanted.size(); ++w) {
      if (wanted[w].place < 0) continue;
      if (wanted[w].fixed) {
        fixed = true;
      } else if (!PlanColumn(table, static_cast<uint32_t>(wanted[w].place), &source_[w])) {
        return false;
      }
    }
    if (fixed) table.PlanFixedParts(sorted_, &fixed_, &ranges_);
    table.ReadPlanned(ranges_);
    return true;
  } catch (const CStorageError&) {
    return false;
  }
}

std::span<const uint8_t> CWalkBatch::Bytes(size_t w, size_t k) const {
  const LayoutEntry& e = wanted_[w];
  if (e.place < 0) return {};
  const uint32_t r = rank_[k];
  if (e.fixed) {
    const auto place = static_cast<uint32_t>(e.place);
    if (place >= fixed_width_) return {};
    return {&fixed_[size_t{r} * fixed_width_ + place], fixed_width_ - place};
  }
  const Column& c = columns_[source_[w]];
  const uint32_t start = r == 0 ? 0 : c.ends[r - 1];
  return {c.bytes.data() + start, c.ends[r] - start};
}

}  // namespace poi
