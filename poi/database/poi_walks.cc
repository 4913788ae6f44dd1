// Walks of the POI database: the POI tables of a type that meet a box, their
// POIs a batch at a time with the values asked for, counts, and removing a
// POI by name.
#include <algorithm>
#include <exception>
#include <span>

#include "poi/container/storage_error.h"
#include "poi/database/poi_database.h"

namespace poi {
namespace {

constexpr uint8_t kAnyLevel = 255;
constexpr size_t kFirstBatch = 256;
// A batch holds a few hundred bytes a POI for its reads and values: at 2^14
// a walk over a million POIs stays within a few MiB, and reads no slower
// than with batches sixteen times the size.
constexpr size_t kLargestBatch = size_t{1} << 14;

// The value of kind `type_code` that `bytes` hold (all of them when `whole`),
// or null. The object *value holds is reused when no one else holds it, so a
// walk does not make an object per POI.
void ParseValue(uint32_t type_code, std::span<const uint8_t> bytes, bool whole,
                fw::CRef<CPoiValue>* value) {
  if (bytes.empty()) {
    value->reset();
    return;
  }
  if (!*value || (*value)->RefCount() != 1 || (*value)->TypeCode() != type_code)
    *value = NewPoiValue(type_code);
  if (!*value) return;
  const int64_t n = (*value)->Deserialize(bytes.data(), bytes.size());
  if (n < 0 || (whole && n != static_cast<int64_t>(bytes.size()))) value->reset();
}

}  // namespace

bool CPoiDatabase::WalkTables(uint32_t t, const Box& box, const std::vector<uint8_t>* levels,
                              const std::function<bool(uint32_t, Address, bool)>& each) {
  std::vector<uint8_t> counts;
  if (levels) {
    counts = LevelCounts(Dimensions(t));
    if (levels->size() != counts.size()) return true;
    for (size_t d = 0; d < counts.size(); ++d) {
      if ((*levels)[d] != kAnyLevel && (*levels)[d] >= counts[d]) return true;
    }
  }
  for (uint32_t layer : TypeLayers(t)) {
    const LayerInfo info = Layer(layer);
    if (!info.box.Meets(box)) continue;
    if (!levels) {
      if (!info.layer_wide.IsNull()) {
        if (!each(layer, info.layer_wide, true)) return false;
        continue;
      }
      const std::vector<Address> tables = DirectoryTables(info.directory);
      if (!tables.empty() && !tables[0].IsNull() && !each(layer, tables[0], false)) return false;
      continue;
    }
    const std::vector<Address> tables = DirectoryTables(info.directory);
    for (uint32_t index = 0; index < tables.size(); ++index) {
      if (tables[index].IsNull()) continue;
      uint32_t rest = index;
      bool match = true;
      for (size_t d = counts.size(); d-- > 0;) {
        const uint32_t level = counts[d] ? rest % counts[d] : 0;
        rest = counts[d] ? rest / counts[d] : 0;
        if ((*levels)[d] != kAnyLevel && (*levels)[d] != level) match = false;
      }
      if (match && !each(layer, tables[index], false)) return false;
    }
  }
  return true;
}

void CPoiDatabase::ReadStored(CPoiTable& table, uint32_t poi, uint32_t position, uint32_t type_code,
                              fw::CRef<CPoiValue>* value) {
  const LayoutEntry e = position < table.layout().size() ? table.layout()[position] : LayoutEntry{};
  if (e.place < 0) {
    value->reset();
  } else if (e.fixed) {
    const std::vector<uint8_t> fixed = table.FixedPart(poi);
    const auto place = static_cast<uint32_t>(e.place);
    ParseValue(type_code,
               place < fixed.size() ? std::span(fixed).subspan(place) : std::span<const uint8_t>(),
               false, value);
  } else {
    table.ReadValueItem(static_cast<uint32_t>(e.place), poi, &item_);
    ParseValue(type_code, item_, true, value);
  }
}

bool CPoiDatabase::VisitTable(CPoiTable& table, const Box& box,
                              const std::vector<WantedValue>& wanted, CWalkBatch& batch,
                              PoiVisit& current, const Visitor& visit) {
  std::vector<LayoutEntry> entries;
  for (const WantedValue& w : wanted) {
    entries.push_back(w.found && w.position < table.layout().size() ? table.layout()[w.position]
                                                                    : LayoutEntry{});
  }
  CPoiTable::Cursor cursor(table, box);
  // Batches start small, so a walk that stops early reads little, and grow
  // so a long walk gathers its reads.
  size_t size = kFirstBatch;
  for (;;) {
    std::vector<WalkHit>& hits = batch.hits();
    hits.clear();
    std::exception_ptr failure;
    try {
      WalkHit hit;
      while (hits.size() < size && cursor.Next(&hit)) hits.push_back(hit);
    } catch (const CStorageError&) {
      // The POIs met before the damage are visited first.
      failure = std::current_exception();
    }
    const bool read = !hits.empty() && batch.ReadValues(table, entries);
    for (size_t k = 0; k < hits.size(); ++k) {
      current.poi = hits[k].poi;
      current.x = hits[k].x;
      current.y = hits[k].y;
      for (size_t w = 0; w < wanted.size(); ++w) {
        if (!wanted[w].found) {
          current.values[w].reset();
        } else if (read) {
          ParseValue(wanted[w].type_code, batch.Bytes(w, k), !entries[w].fixed, &current.values[w]);
        } else {
          ReadStored(table, hits[k].poi, wanted[w].position, wanted[w].type_code,
                     &current.values[w]);
        }
      }
      if (!visit(current)) return false;
    }
    if (failure) std::rethrow_exception(failure);
    if (hits.size() < size) return true;
    size = std::min(size * 4, kLargestBatch);
  }
}

bool CPoiDatabase::EnumeratePois(uint32_t t, const Box& box, const std::vector<std::string>& names,
                                 const Visitor& visit, const std::vector<uint8_t>* levels) {
  CheckType(t);
  std::vector<WantedValue> wanted;
  for (const std::string& name : names) {
    const std::optional<AttributeRef> ref = FindAttribute(t, name);
    if (ref && !ref->descriptive) {
      wanted.push_back({true, ref->position, AttributeType(ref->number)});
    } else {
      wanted.push_back({false, 0, 0});
    }
  }
  std::unique_ptr<CWalkBatch> batch =
      spare_batch_ ? std::move(spare_batch_) : std::make_unique<CWalkBatch>();
  PoiVisit current;
  current.values.resize(wanted.size());
  const bool finished =
      WalkTables(t, box, levels, [&](uint32_t layer, Address address, bool layer_wide) {
        current.layer = layer;
        current.table = address;
        current.layer_wide = layer_wide;
        return VisitTable(Table(address), box, wanted, *batch, current, visit);
      });
  spare_batch_ = std::move(batch);
  return finished;
}

uint64_t CPoiDatabase::CountPois(uint32_t t, const Box& box, const std::vector<uint8_t>* levels) {
  CheckType(t);
  uint64_t count = 0;
  WalkTables(t, box, levels, [&](uint32_t, Address address, bool) {
    count += Table(address).Count(box);
    return true;
  });
  return count;
}

bool CPoiDatabase::RemovePoiByName(uint32_t t, const fw::CWideString& name) {
  std::optional<PoiVisit> match;
  EnumeratePois(t, kWorldBox, {"POI_NAME"}, [&](const PoiVisit& v) {
    if (v.values[0] && v.values[0]->IsText() && v.values[0]->AsWide() == name) {
      match = v;
      return false;
    }
    return true;
  });
  return match && DeletePoi(*match);
}

}  // namespace poi
