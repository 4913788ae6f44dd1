/*
 * Stores POIs as points in a point quadtree over kWorldBox, with each POI's values in a
 * fixed-width array and per-column variable arrays indexed by POI number. Tree nodes are 1-based
 * records of four words, a count and a leaf flag: a leaf lists up to four POI numbers, an inner
 * node four child node numbers (0 for none) and the number of POIs beneath it. Create or Open
 * builds the table from a header naming a node store, a record store and the layout; Add, Find,
 * Delete, Walk and Count descend from the root with DescendQuadrant, narrowing a box from
 * kWorldBox. Freed node and POI numbers go to free lists and are reused last-in first-out.
 */
#include "poi/tables/poi_table.h"

#include "poi/container/bytes.h"
#include "poi/container/storage_error.h"

namespace poi {
namespace {

constexpr uint32_t kTableHeaderSize = 44;
constexpr uint32_t kNodeStoreSize = 28;
constexpr uint32_t kRecordStoreSize = 52;
constexpr uint32_t kNodeSize = 24;
constexpr uint32_t kLeafCapacity = 4;
// The first nodes of a tree, which hold its top levels.
constexpr uint32_t kTopNodes = 128;
// Unique coordinates inside the world box part after at most 33 levels; a
// deeper path only comes from a damaged tree.
constexpr int kDeepestLevel = 40;

// Writes a store record: its own address, its size, then one 8-byte address per field; bytes past
// the fields stay 0xFF. Open reads the fields back at fixed offsets in the order given here.
void WriteRecord(CObjectStore* store, Address at, const std::vector<Address>& fields,
                 uint32_t size) {
  std::vector<uint8_t> bytes(size, 0xFF);
  at.Store(bytes.data());
  StoreU32(&bytes[8], size);
  for (size_t i = 0; i < fields.size(); ++i) fields[i].Store(&bytes[kRecordHeaderSize + 8 * i]);
  store->Write(at, size, bytes.data());
}

}  // namespace

CPoiTable::~CPoiTable() = default;

std::unique_ptr<CPoiTable> CPoiTable::Create(CObjectStore* store,
                                             const std::vector<LayoutEntry>& layout,
                                             uint32_t fixed_width) {
  std::unique_ptr<CPoiTable> t(new CPoiTable());
  t->store_ = store;
  t->layout_ = layout;
  t->address_ = store->Allocate(kTableHeaderSize);

  const Address node_store = store->Allocate(kNodeStoreSize);
  t->free_nodes_ = CFixedArray::Create(store, 4);
  CFixedArray nodes = CFixedArray::Create(store, kNodeSize);
  WriteRecord(store, node_store, {t->free_nodes_.address(), nodes.address()}, kNodeStoreSize);
  t->nodes_ = CPagedArray(nodes, CPagedArray::Loading::kOnDemandThenWhole);

  const Address record_store = store->Allocate(kRecordStoreSize);
  CFixedArray points = CFixedArray::Create(store, 8);
  CFixedArray tags = CFixedArray::Create(store, 4);
  // With fixed_width 0 no fixed array exists and the record holds a null address in its place,
  // which Open tests.
  if (fixed_width > 0) t->fixed_ = CFixedArray::Create(store, fixed_width);
  CFixedArray column_list = CFixedArray::Create(store, 8);
  // Columns are sized by the highest non-fixed stored place, so every place up to it gets a column
  // even if no layout entry uses it.
  for (const LayoutEntry& e : layout) {
    if (e.place < 0 || e.fixed) continue;
    if (static_cast<uint32_t>(e.place) >= t->columns_.size()) t->columns_.resize(e.place + 1);
  }
  for (CVarArray& column : t->columns_) {
    column = CVarArray::Create(store, 1);
    uint8_t b[8];
    column.address().Store(b);
    column_list.Append(1, b);
  }
  t->free_pois_ = CFixedArray::Create(store, 4);
  WriteRecord(
      store, record_store,
      {points.address(), tags.address(), t->fixed_.is_open() ? t->fixed_.address() : Address{},
       column_list.address(), t->free_pois_.address()},
      kRecordStoreSize);
  t->points_ = CPagedArray(points, CPagedArray::Loading::kOnDemandThenWhole);

  CFixedArray layout_array = CFixedArray::Create(store, 8);
  // Each layout entry takes 8 bytes: the place as i32, a fixed flag byte, then three zero bytes.
  for (const LayoutEntry& e : layout) {
    uint8_t b[8] = {};
    StoreI32(b, e.place);
    b[4] = e.fixed ? 1 : 0;
    layout_array.Append(1, b);
  }

  uint8_t header[kTableHeaderSize];
  t->address_.Store(header);
  StoreU32(header + 8, kTableHeaderSize);
  // The root is recorded as node 1 before it exists: the fresh node array and empty free list make
  // NewLeaf below return 1.
  StoreU32(header + 12, 1);
  StoreU32(header + 16, kNullWord);
  node_store.Store(header + 20);
  record_store.Store(header + 28);
  layout_array.address().Store(header + 36);
  store->Write(t->address_, kTableHeaderSize, header);

  t->root_ = t->NewLeaf();
  return t;
}

std::unique_ptr<CPoiTable> CPoiTable::Open(CObjectStore* store, Address address) {
  std::unique_ptr<CPoiTable> t(new CPoiTable());
  t->store_ = store;
  t->address_ = address;
  uint8_t header[kTableHeaderSize];
  store->Read(address, kTableHeaderSize, header);
  // The root number never changes after Create: Add splits the root in place and Delete never
  // frees it, so this header word stays valid.
  t->root_ = LoadU32(header + 12);

  uint8_t nodes[kNodeStoreSize];
  store->Read(Address::Load(header + 20), kNodeStoreSize, nodes);
  t->free_nodes_ = CFixedArray::Open(store, Address::Load(nodes + 12), 4);
  t->nodes_ = CPagedArray(CFixedArray::Open(store, Address::Load(nodes + 20), kNodeSize),
                          CPagedArray::Loading::kOnDemandThenWhole);
  // Node numbers run from 1 to Count(); a root outside that range means the file is damaged.
  if (t->root_ == 0 || t->root_ > t->nodes_.Count()) {
    RaiseDataError(store->streams().path() + ": POI table without its root node");
  }
  // Every walk passes the top levels of the tree, whose nodes were made
  // first: their pages come in one read rather than one each.
  t->nodes_.LoadPagesOf({0}, kTopNodes);

  uint8_t records[kRecordStoreSize];
  store->Read(Address::Load(header + 28), kRecordStoreSize, records);
  t->points_ = CPagedArray(CFixedArray::Open(store, Address::Load(records + 12), 8),
                           CPagedArray::Loading::kOnDemandThenWhole);
  const Address fixed = Address::Load(records + 28);
  // A null address means the table was created without a fixed part.
  if (!fixed.IsNull()) t->fixed_ = CFixedArray::Open(store, fixed);
  const CFixedArray column_list = CFixedArray::Open(store, Address::Load(records + 36), 8);
  const uint32_t column_count = column_list.Count();
  for (uint32_t c = 0; c < column_count; ++c) {
    t->columns_.push_back(CVarArray::Open(store, column_list.GetAddress(c), 1));
    t->columns_.back().CacheOffsets();
  }
  t->free_pois_ = CFixedArray::Open(store, Address::Load(records + 44), 4);

  const CFixedArray layout = CFixedArray::Open(store, Address::Load(header + 36), 8);
  const uint32_t n = layout.Count();
  std::vector<uint8_t> bytes(size_t{n} * 8);
  layout.Read(0, n, bytes.data());
  for (uint32_t i = 0; i < n; ++i) {
    LayoutEntry e{LoadI32(&bytes[i * 8]), bytes[i * 8 + 4] != 0};
    // Only non-fixed stored places index columns_; fixed places and -1 are not checked against it.
    if (e.place >= 0 && !e.fixed && static_cast<uint32_t>(e.place) >= t->columns_.size()) {
      RaiseDataError(store->streams().path() + ": column layout names a missing value column");
    }
    t->layout_.push_back(e);
  }
  return t;
}

CPoiTable::Node CPoiTable::GetNode(uint32_t number) {
  // Node numbers are 1-based and 0 means no child, so being asked for node 0 is damage.
  if (number == 0) RaiseDataError(store_->streams().path() + ": quadtree names node 0");
  const uint8_t* b = nodes_.Get(number - 1);
  Node n;
  for (int i = 0; i < 4; ++i) n.entry[i] = LoadU32(b + 4 * i);
  n.count = LoadI32(b + 16);
  n.leaf = LoadI32(b + 20);
  // Only a leaf's count is bounded; an inner node's count is the POI total of its subtree.
  if (n.leaf == 1 && (n.count < 0 || n.count > static_cast<int32_t>(kLeafCapacity))) {
    RaiseDataError(store_->streams().path() + ": quadtree leaf " + std::to_string(number) +
                   " holds " + std::to_string(n.count) + " entries");
  }
  return n;
}

void CPoiTable::PutNode(uint32_t number, const Node& n) {
  uint8_t* b = nodes_.Mutable(number - 1);
  for (int i = 0; i < 4; ++i) StoreU32(b + 4 * i, n.entry[i]);
  StoreI32(b + 16, n.count);
  StoreI32(b + 20, n.leaf);
}

uint32_t CPoiTable::NewLeaf() {
  uint32_t number;
  const uint32_t free = free_nodes_.Count();
  if (free > 0) {
    // The last freed number is reused first, and checked since the free list comes from the file.
    number = free_nodes_.GetU32(free - 1);
    free_nodes_.Resize(free - 1);
    if (number == 0 || number > nodes_.Count())
      RaiseDataError(store_->streams().path() + ": free node out of range");
  } else {
    // Append gives the new element's index; the node number is one more.
    number = nodes_.Append() + 1;
  }
  PutNode(number, Node{{0, 0, 0, 0}, 0, 1});
  return number;
}

void CPoiTable::GetPoint(uint32_t poi, int32_t* x, int32_t* y) {
  // Each point is 8 bytes, x then y, indexed by POI number from 0, unlike the 1-based nodes.
  const uint8_t* b = points_.Get(poi);
  *x = LoadI32(b);
  *y = LoadI32(b + 4);
}

// Inner nodes count every POI below them and a leaf counts its own, so the root holds the total.
uint32_t CPoiTable::PoiCount() { return static_cast<uint32_t>(GetNode(root_).count); }

int64_t CPoiTable::Find(int32_t x, int32_t y) {
  Box box = kWorldBox;
  uint32_t number = root_;
  for (int depth = 0; depth < kDeepestLevel; ++depth) {
    const Node n = GetNode(number);
    if (n.leaf == 1) {
      for (int i = 0; i < n.count; ++i) {
        int32_t px, py;
        GetPoint(n.entry[i], &px, &py);
        if (px == x && py == y) return n.entry[i];
      }
      return -1;
    }
    // Only the quadrant holding (x, y) can hold the point; an absent child means no match.
    number = n.entry[DescendQuadrant(&box, x, y)];
    if (number == 0) return -1;
  }
  RaiseDataError(store_->streams().path() + ": quadtree deeper than any valid one");
}

// items needs one entry per value column, and fixed_part fixed_width() bytes when a fixed array
// exists. Coordinates are not checked against existing POIs.
uint32_t CPoiTable::Add(int32_t x, int32_t y, const std::vector<uint8_t>& fixed_part,
                        const std::vector<std::vector<uint8_t>>& items) {
  uint32_t poi;
  const uint32_t free = free_pois_.Count();
  // A freed number keeps its old point and items, so each is overwritten here.
  if (free > 0) {
    poi = free_pois_.GetU32(free - 1);
    free_pois_.Resize(free - 1);
    if (poi >= points_.Count())
      RaiseDataError(store_->streams().path() + ": free POI number out of range");
    if (fixed_.is_open()) fixed_.Write(poi, 1, fixed_part.data());
    for (size_t c = 0; c < columns_.size(); ++c) {
      columns_[c].SetItem(poi, static_cast<uint32_t>(items[c].size()), items[c].data());
    }
  } else {
    poi = points_.Append();
    if (fixed_.is_open()) fixed_.Append(1, fixed_part.data());
    for (size_t c = 0; c < columns_.size(); ++c) {
      columns_[c].AppendItem(static_cast<uint32_t>(items[c].size()), items[c].data());
    }
  }
  uint8_t* point = points_.Mutable(poi);
  StoreI32(point, x);
  StoreI32(point + 4, y);

  Box box = kWorldBox;
  uint32_t number = root_;
  // depth grows only on inner nodes; after a split the loop revisits the same node, now inner,
  // which then counts the new POI and descends.
  for (int depth = 0; depth < kDeepestLevel;) {
    Node n = GetNode(number);
    if (n.leaf != 1) {
      ++depth;
      if (n.count == INT32_MAX)
        RaiseDataError(store_->streams().path() +
                       ": quadtree node counts more POIs than any valid one");
      ++n.count;
      const int q = DescendQuadrant(&box, x, y);
      if (n.entry[q] == 0) n.entry[q] = NewLeaf();
      PutNode(number, n);
      number = n.entry[q];
      continue;
    }
    if (n.count < static_cast<int32_t>(kLeafCapacity)) {
      n.entry[n.count++] = poi;
      PutNode(number, n);
      return poi;
    }
    // A full leaf becomes an inner node over its four POIs; its count stays 4.
    const Node old = n;
    // The four POIs go to child leaves by quadrant; the new POI is placed on the next pass. Four
    // in one quadrant fill a single child, which then splits in turn, and more than four at one
    // point can never be separated and end in the depth error.
    n = Node{{0, 0, 0, 0}, static_cast<int32_t>(kLeafCapacity), 0};
    for (uint32_t moved : old.entry) {
      int32_t px, py;
      GetPoint(moved, &px, &py);
      Box sub = box;
      // sub is a copy so box stays this node's box. With box x in [0, 3], SplitValue gives 1: x =
      // 0 goes to [0, 0], x = 2 to [1, 3].
      const int q = DescendQuadrant(&sub, px, py);
      if (n.entry[q] == 0) n.entry[q] = NewLeaf();
      Node child = GetNode(n.entry[q]);
      child.entry[child.count++] = moved;
      PutNode(n.entry[q], child);
    }
    PutNode(number, n);
  }
  RaiseDataError(store_->streams().path() + ": quadtree deeper than any valid one");
}

// Walks the tree depth-first with an explicit stack of frames (node, its box, next slot), so Next
// can stop at a hit and resume where it left off.
CPoiTable::Cursor::Cursor(CPoiTable& table, const Box& query) : table_(table), query_(query) {
  stack_.reserve(kDeepestLevel);
  Enter(table.root_, kWorldBox);
}

void CPoiTable::Cursor::Enter(uint32_t number, const Box& box) {
  if (stack_.size() >= kDeepestLevel) {
    RaiseDataError(table_.store_->streams().path() + ": quadtree deeper than any valid one");
  }
  // The node is read once on entry and kept in the frame.
  stack_.push_back({table_.GetNode(number), box, 0});
}

bool CPoiTable::Cursor::Next(WalkHit* hit) {
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    if (f.node.leaf == 1) {
      // f.next keeps its place, so the following call continues with the leaf's next entry.
      while (f.next < f.node.count) {
        const uint32_t poi = f.node.entry[f.next++];
        int32_t x, y;
        table_.GetPoint(poi, &x, &y);
        if (query_.Contains(x, y)) {
          *hit = {poi, x, y};
          return true;
        }
      }
      stack_.pop_back();
      continue;
    }
    bool entered = false;
    // Quadrants are tried 0 to 3, and at most one child is entered per pass so its subtree
    // finishes before the next quadrant.
    while (!entered && f.next < 4) {
      const int q = f.next++;
      if (f.node.entry[q] == 0) continue;
      const Box sub = QuadrantBox(f.box, q);
      if (sub.Meets(query_)) {
        Enter(f.node.entry[q], sub);
        entered = true;
      }
    }
    // A frame with no quadrant left to enter is done.
    if (!entered) stack_.pop_back();
  }
  return false;
}

// Stops as soon as visit returns false and then returns false; true means every hit was visited.
bool CPoiTable::Walk(const Box& query, const Visitor& visit) {
  Cursor cursor(*this, query);
  WalkHit hit;
  while (cursor.Next(&hit)) {
    if (!visit(hit.poi, hit.x, hit.y)) return false;
  }
  return true;
}

uint64_t CPoiTable::CountNode(uint32_t number, const Box& box, const Box& query, int depth) {
  // A path deeper than kDeepestLevel can only come from a damaged tree.
  if (depth >= kDeepestLevel)
    RaiseDataError(store_->streams().path() + ": quadtree deeper than any valid one");
  const Node n = GetNode(number);
  // A subtree whose box lies inside the query is counted without a visit,
  // and a leaf without reading its coordinates.
  if (query.ContainsBox(box)) return static_cast<uint32_t>(n.count);
  if (n.leaf == 1) {
    uint64_t count = 0;
    for (int i = 0; i < n.count; ++i) {
      int32_t x, y;
      GetPoint(n.entry[i], &x, &y);
      count += query.Contains(x, y);
    }
    return count;
  }
  uint64_t count = 0;
  for (int q = 0; q < 4; ++q) {
    if (n.entry[q] == 0) continue;
    const Box sub = QuadrantBox(box, q);
    // Quadrants whose box misses the query are skipped without reading their nodes.
    if (sub.Meets(query)) count += CountNode(n.entry[q], sub, query, depth + 1);
  }
  return count;
}

// A query covering kWorldBox returns the root's count at once.
uint64_t CPoiTable::Count(const Box& query) { return CountNode(root_, kWorldBox, query, 0); }

std::vector<uint8_t> CPoiTable::FixedPart(uint32_t poi) const {
  // The bytes stay zero when the table has no fixed array.
  std::vector<uint8_t> bytes(fixed_width());
  if (fixed_.is_open()) fixed_.Read(poi, 1, bytes.data());
  return bytes;
}

// Groups POIs whose numbers follow each other into runs, e.g. 7, 8, 9, 12 gives (7, 3) and (12,
// 1), so each run becomes one planned range. Nothing is read here: the runs carry pointers into
// *bytes, so *bytes must not move until ReadPlanned has read the ranges.
void CPoiTable::PlanFixedParts(const std::vector<uint32_t>& pois, std::vector<uint8_t>* bytes,
                               std::vector<StreamRange>* ranges) const {
  const uint32_t width = fixed_width();
  // Sized before any pointer into it is taken, since a later resize could move the buffer.
  bytes->resize(pois.size() * width);
  if (width == 0) return;
  std::vector<CFixedArray::Run> runs;
  for (size_t k = 0; k < pois.size(); ++k) {
    uint8_t* out = &(*bytes)[k * width];
    if (!runs.empty() && runs.back().first + runs.back().n == pois[k] &&
        static_cast<uint8_t*>(runs.back().out) + size_t{runs.back().n} * width == out) {
      ++runs.back().n;
    } else {
      runs.push_back({pois[k], 1, out});
    }
  }
  fixed_.AddRuns(runs, ranges);
}

void CPoiTable::ReadPlanned(const std::vector<StreamRange>& ranges) const {
  store_->streams().ReadRanges(ranges);
}

std::vector<uint8_t> CPoiTable::ValueItem(uint32_t column, uint32_t poi) const {
  return columns_[column].ReadItem(poi);
}

// Removes the POI at (x, y); false when the tree holds none there.
bool CPoiTable::Delete(int32_t x, int32_t y) {
  struct Step {
    uint32_t number;
    int quadrant;  // taken from this node
  };
  std::vector<Step> path;
  Box box = kWorldBox;
  uint32_t number = root_;
  for (;;) {
    if (path.size() >= kDeepestLevel)
      RaiseDataError(store_->streams().path() + ": quadtree deeper than any valid one");
    const Node n = GetNode(number);
    if (n.leaf == 1) break;
    const int q = DescendQuadrant(&box, x, y);
    // The path keeps each inner node and the quadrant taken, for unlinking and recounting below.
    path.push_back({number, q});
    number = n.entry[q];
    if (number == 0) return false;
  }
  Node leaf = GetNode(number);
  int found = -1;
  for (int i = 0; i < leaf.count && found < 0; ++i) {
    int32_t px, py;
    GetPoint(leaf.entry[i], &px, &py);
    if (px == x && py == y) found = i;
  }
  if (found < 0) return false;

  uint8_t b[4];
  StoreU32(b, leaf.entry[found]);
  // The POI number goes to the free list; its point and items stay until Add reuses the number.
  free_pois_.Append(1, b);
  // Later entries shift down so the leaf's first count slots stay filled.
  for (int i = found; i + 1 < leaf.count; ++i) leaf.entry[i] = leaf.entry[i + 1];
  leaf.entry[--leaf.count] = 0;
  PutNode(number, leaf);

  // Free the emptied leaf and every ancestor left without a child (never the root).
  uint32_t emptied = leaf.count == 0 && number != root_ ? number : 0;
  // Removing the only POI of a leaf frees it and clears its slot in the parent; a parent left
  // childless is freed in turn. Inner nodes with POIs left stay inner, even with fewer than four.
  while (emptied != 0 && !path.empty()) {
    StoreU32(b, emptied);
    free_nodes_.Append(1, b);
    Node parent = GetNode(path.back().number);
    parent.entry[path.back().quadrant] = 0;
    PutNode(path.back().number, parent);
    const bool childless =
        !parent.entry[0] && !parent.entry[1] && !parent.entry[2] && !parent.entry[3];
    emptied = childless && path.back().number != root_ ? path.back().number : 0;
    if (emptied != 0) path.pop_back();
  }
  // The nodes still on the path each lost one POI; freed nodes have left the path.
  for (const Step& s : path) {
    Node n = GetNode(s.number);
    if (n.count == INT32_MIN)
      RaiseDataError(store_->streams().path() + ": quadtree node counts fewer POIs than none");
    --n.count;
    PutNode(s.number, n);
  }
  return true;
}

// Only the paged node and point arrays are flushed here.
void CPoiTable::Flush() {
  nodes_.Flush();
  points_.Flush();
}

}  // namespace poi
