/*
 * Builds a resource database holding named string tables, then wraps it in a block container.
 * AddStringTable only validates and stores the pairs. Content lays everything out with a
 * ContentBuilder, whose segment 0 collects the fixed-size descriptors while each other segment
 * holds one array, and locations are (segment, offset) pairs. Each table becomes a data record
 * table of texts, a sorted index over its keys and an entry header, and a catalog table indexed by
 * entry name points at those headers. Finish fills in the database header, places the segments on
 * 8-byte boundaries and appends the segment directory.
 */
#include "formats/resource_db_writer.h"

#include <algorithm>
#include <numeric>

#include "formats/byte_writer.h"
#include "storage/resource_db_format.h"
#include "storage/table_index.h"

namespace formats {

using namespace fw::resource_db;

namespace {

struct Loc {
  // Both fields default to kNoLocation, so Loc{} is written as the absent location.
  uint32_t segment = kNoLocation;
  uint32_t offset = kNoLocation;
};

class ContentBuilder {
 public:
  explicit ContentBuilder(bool force_wide) : force_wide_(force_wide) {
    // Segment 0 opens with the database header and the 16 unused bytes.
    segments_.emplace_back(kDatabaseHeaderSize + kUnusedBlockSize, 0);
  }

  // Appends a descriptor of exactly size bytes to segment 0 at a 4-byte-aligned offset: its own
  // location, then size, then the body, zero-padded. If segment 0 holds 37 bytes, it is padded to
  // 40 and the descriptor is at (0, 40).
  Loc Descriptor(uint32_t size, const ByteWriter& body) {
    std::vector<uint8_t>& s = segments_[0];
    s.resize((s.size() + 3) / 4 * 4, 0);
    Loc at{0, static_cast<uint32_t>(s.size())};
    ByteWriter d;
    d.U32(at.segment);
    d.U32(at.offset);
    d.U32(size);
    std::vector<uint8_t> bytes = d.Take();
    const std::vector<uint8_t>& rest = const_cast<ByteWriter&>(body).Buffer();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    bytes.resize(size, 0);
    s.insert(s.end(), bytes.begin(), bytes.end());
    return at;
  }

  // Each array gets a segment of its own, numbered in creation order, and its descriptor records
  // that segment and the element size.
  Loc Array(std::vector<uint8_t> data, uint32_t element_size) {
    uint32_t segment = static_cast<uint32_t>(segments_.size());
    segments_.push_back(std::move(data));
    ByteWriter d;
    d.U32(segment);
    d.U32(element_size);
    return Descriptor(kArraySize, d);
  }

  // The pool header's location.
  Loc Pool(const std::vector<std::string>& strings) {
    size_t total = 0;
    for (const auto& s : strings) total += s.size();
    // Offsets are 16-bit only when the total character count fits and wide offsets were not
    // forced.
    bool narrow = !force_wide_ && total <= 0xFFFF;
    ByteWriter offsets, chars;
    uint32_t running = 0;
    // There is one more offset than strings: "ab" and "c" give offsets 0, 2, 3 and chars "abc", so
    // string k spans offsets[k] to offsets[k+1].
    for (size_t k = 0; k <= strings.size(); ++k) {
      narrow ? offsets.U16(static_cast<uint16_t>(running)) : offsets.U32(running);
      if (k < strings.size()) {
        chars.Bytes(strings[k].data(), strings[k].size());
        running += static_cast<uint32_t>(strings[k].size());
      }
    }
    Loc offsets_at = Array(offsets.Take(), narrow ? 2 : 4);
    Loc chars_at = Array(chars.Take(), 1);
    ByteWriter pool;
    Put(pool, offsets_at);
    Put(pool, chars_at);
    pool.U32(narrow ? 1 : 0);
    Loc pool_at = Descriptor(kPoolSize, pool);
    ByteWriter header;
    header.U32(0);  // no search tree
    Put(header, Loc{});
    Put(header, pool_at);
    return Descriptor(kPoolHeaderSize, header);
  }

  Loc RecordTable(const std::vector<uint8_t>& types, const std::vector<std::vector<uint32_t>>& rows,
                  const std::vector<std::string>* strings, bool sorted) {
    std::vector<uint32_t> offsets;
    uint32_t cursor = 0, widest = 1;
    for (uint8_t t : types) {
      uint32_t w = ColumnWidth(t);
      // Each column starts at a multiple of its width, and zero-width columns take no space.
      // Widths 1, 4, 2 give offsets 0, 4, 8 and a cursor of 10, which the widest width of 4 rounds
      // to a record size of 12.
      if (w) cursor = (cursor + w - 1) / w * w;
      offsets.push_back(cursor);
      cursor += w;
      widest = std::max(widest, w);
    }
    uint32_t record_size = (cursor + widest - 1) / widest * widest;
    std::vector<uint8_t> data(rows.size() * record_size, 0);
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < types.size(); ++c) {
        uint8_t* p = data.data() + r * record_size + offsets[c];
        for (uint32_t i = 0; i < ColumnWidth(types[c]); ++i)
          p[i] = static_cast<uint8_t>(rows[r][c] >> (8 * i));
      }
    }
    Loc array_at = Array(std::move(data), record_size);
    Loc pool_at = strings ? Pool(*strings) : Loc{};

    uint32_t high_pairs = 0, low_pairs = 0, top_bits = 0;
    for (size_t i = 0; i < types.size(); ++i) {
      // The low two bits of each type go two bits per column, into low_pairs for columns 0 to 15
      // and into high_pairs from column 16 on; bit 2 of each type goes to bit i of top_bits.
      uint32_t pair = types[i] & 3;
      if (i < 16) {
        low_pairs |= pair << (2 * i);
      } else {
        high_pairs |= pair << (2 * (i - 16));
      }
      top_bits |= uint32_t{(types[i] >> 2) & 1u} << i;
    }
    ByteWriter d;
    Put(d, array_at);
    Put(d, pool_at);
    d.U8(sorted ? 1 : 0);
    d.U8(0);
    d.U16(static_cast<uint16_t>(types.size()));
    d.U16(static_cast<uint16_t>(record_size));
    d.U16(0);
    d.U32(high_pairs);
    d.U32(low_pairs);
    d.U32(top_bits);
    return Descriptor(kRecordTableSize, d);
  }

  // A table (data + index) over `keys` -> data records; keys in any order.
  Loc Table(Loc data, const std::vector<std::string>& keys, fw::IndexKind kind) {
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return fw::CompareIndexKeys(kind, keys[a].c_str(), keys[b].c_str()) < 0;
    });
    std::vector<std::string> sorted;
    std::vector<std::vector<uint32_t>> rows;
    for (uint32_t k = 0; k < order.size(); ++k) {
      sorted.push_back(keys[order[k]]);
      // Row k pairs the key's position k in the sorted string pool with its original record
      // number, so a lookup by sorted key reaches the data record.
      rows.push_back({k, order[k]});
    }
    // The record column is as narrow as the key count allows; up to 256 keys fit in 8 bits.
    uint8_t record_type = keys.size() <= 0x100 ? kU8 : keys.size() <= 0x10000 ? kU16 : kI32;
    Loc index = RecordTable({StringType(keys.size()), record_type}, rows, &sorted, true);
    ByteWriter d;
    Put(d, data);
    Put(d, index);
    return Descriptor(kTableSize, d);
  }

  static uint8_t StringType(size_t count) { return count <= 0xFFFF ? kString16 : kString32; }

  std::vector<uint8_t> Finish(Loc catalog) {
    ByteWriter header;
    header.U32(0);
    header.U32(0);
    header.U32(kDatabaseHeaderSize);
    Put(header, catalog);
    // The header overwrites the placeholder bytes reserved at the start of segment 0; it can only
    // be written now that the catalog's location is known.
    std::copy(header.Buffer().begin(), header.Buffer().end(), segments_[0].begin());

    ByteWriter out;
    std::vector<std::pair<uint64_t, uint64_t>> table;
    for (const auto& s : segments_) {
      // Each segment starts on an 8-byte boundary: sizes 20 and 5 give (0,20) and (24,29), put the
      // directory at 32 and write its position at 64.
      out.Zeros((8 - out.Size() % 8) % 8);
      table.emplace_back(out.Size(), out.Size() + s.size());
      out.Bytes(s.data(), s.size());
    }
    out.Zeros((8 - out.Size() % 8) % 8);
    uint64_t table_at = out.Size();
    for (const auto& [start, end] : table) {
      out.U64(start);
      out.U64(end);
    }
    out.U64(table_at);
    return out.Take();
  }

 private:
  static void Put(ByteWriter& w, Loc at) {
    w.U32(at.segment);
    w.U32(at.offset);
  }
  std::vector<std::vector<uint8_t>> segments_;
  bool force_wide_;
};

}  // namespace

bool ResourceDbWriter::AddStringTable(const std::string& name, const KeyValues& pairs,
                                      std::string* why) {
  auto fail = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  // Names must be non-empty and free of zero bytes, and no two names may compare equal under the
  // catalog ordering.
  if (name.empty() || name.find('\0') != std::string::npos) return fail("bad entry name");
  for (const Table& t : tables_) {
    if (fw::CompareIndexKeys(fw::IndexKind::kCatalog, t.name.c_str(), name.c_str()) == 0)
      return fail("entry name \"" + name + "\" repeats \"" + t.name + "\"");
  }
  std::vector<std::string> keys;
  for (const auto& [key, text] : pairs) {
    if (key.find('\0') != std::string::npos) return fail("a key holds a zero byte");
    keys.push_back(key);
  }
  // Sorting puts equal keys side by side, so a single adjacent_find catches any repeat.
  std::sort(keys.begin(), keys.end());
  auto repeat = std::adjacent_find(keys.begin(), keys.end());
  if (repeat != keys.end()) return fail("key \"" + *repeat + "\" appears twice");
  tables_.push_back({name, pairs});
  return true;
}

std::vector<uint8_t> ResourceDbWriter::Content() const {
  ContentBuilder b(force_wide_);
  std::vector<std::string> names;
  std::vector<std::vector<uint32_t>> entries;
  for (const Table& t : tables_) {
    std::vector<std::string> keys, texts;
    std::vector<std::vector<uint32_t>> rows;
    for (const auto& [key, text] : t.pairs) {
      // Row r refers to text r in this table's string pool, in the order of the pairs.
      rows.push_back({static_cast<uint32_t>(texts.size())});
      keys.push_back(key);
      texts.push_back(text);
    }
    Loc data = b.RecordTable({ContentBuilder::StringType(texts.size())}, rows, &texts, false);
    Loc table = b.Table(data, keys, fw::IndexKind::kStringTable);
    ByteWriter entry;
    entry.U32(table.segment);
    entry.U32(table.offset);
    Loc header = b.Descriptor(kEntryHeaderSize, entry);
    names.push_back(t.name);
    // Catalog rows hold each entry header's location as two int32 columns.
    entries.push_back({header.segment, header.offset});
  }
  Loc catalog_data = b.RecordTable({kI32, kI32}, entries, nullptr, false);
  Loc catalog = b.Table(catalog_data, names, fw::IndexKind::kCatalog);
  return b.Finish(catalog);
}

std::vector<uint8_t> ResourceDbWriter::Write(const BlockContainerOptions& options,
                                             BlockContainerStats* stats) const {
  // The plain content is built in full first and only then split into blocks.
  std::vector<uint8_t> content = Content();
  return WriteBlockContainer(content.data(), content.size(), options, stats);
}

}  // namespace formats
