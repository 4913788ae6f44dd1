// Positional and sorted collections over the indexed tree. Access, insertion
// and removal by position cost O(log n); nodes come from a node pool.
#pragma once

#include <cassert>
#include <new>
#include <utility>

#include "core/indexed_tree.h"
#include "core/node_pool.h"
#include "core/ref_object.h"

namespace fw {

namespace internal {

template <typename T>
struct CValueNode : CTreeNode {
  T value;
};

// The tree, the pool and the payload handling both collections share.
template <typename T>
class CTreeStorage {
 protected:
  using Node = CValueNode<T>;

  CTreeStorage() : pool_(sizeof(Node)) {}
  ~CTreeStorage() { Clear(); }

  static Node* AsNode(CTreeNode* n) { return static_cast<Node*>(n); }

  Node* NewNode(const T& value) {
    Node* node = static_cast<Node*>(pool_.Take());
    new (&node->value) T(value);
    return node;
  }

  void InsertAt(int index, const T& value) {
    Node* node = NewNode(value);
    if (tree_.Size() == 0) {
      tree_.InsertFirst(node);
    } else if (index >= tree_.Size()) {
      tree_.InsertAfter(tree_.Last(), node);
    } else {
      tree_.InsertBefore(tree_.At(index < 0 ? 0 : index), node);
    }
  }

  void RemoveNode(CTreeNode* node) {
    // A node with two children trades places (by payload) with its predecessor.
    if (node->left && node->right) {
      CTreeNode* predecessor = CIndexedTree::Predecessor(node);
      std::swap(AsNode(node)->value, AsNode(predecessor)->value);
      node = predecessor;
    }
    tree_.Unlink(node);
    AsNode(node)->value.~T();
    pool_.Return(node);
  }

  void Clear() {
    for (CTreeNode* n = tree_.First(); n;) {
      CTreeNode* next = CIndexedTree::Next(n);
      AsNode(n)->value.~T();
      pool_.Return(n);
      n = next;
    }
    tree_.Reset();
  }

  T& ValueAt(int index) const {
    CTreeNode* node = tree_.At(index);
    assert(node && "list index out of range");
    return AsNode(node)->value;
  }

  CIndexedTree tree_;
  CNodePool pool_;
};

}  // namespace internal

// A positional list of small values (numbers, pointers, narrow strings).
template <typename T>
class CList : public CRefObject, private internal::CTreeStorage<T> {
  using Base = internal::CTreeStorage<T>;

 public:
  CList() = default;

  // An empty list takes the element as its only one; index >= Count() appends;
  // otherwise the element goes before the one at index.
  void Insert(int index, const T& element) { Base::InsertAt(index, element); }
  void Append(const T& element) { Base::InsertAt(Count(), element); }
  void Clear() { Base::Clear(); }
  void Remove(int index) {
    CTreeNode* node = this->tree_.At(index);
    assert(node && "list index out of range");
    Base::RemoveNode(node);
  }
  T& Element(int index) { return Base::ValueAt(index); }
  const T& Element(int index) const { return Base::ValueAt(index); }
  int Count() const { return this->tree_.Size(); }
  bool CheckTree() const { return this->tree_.Check(); }

 protected:
  ~CList() override = default;
};

// A collection kept sorted by a comparator `Compare` whose call
// compare(a, b) returns -1, 0 or 1. With `accept_duplicates` false an element
// equal to a stored one is rejected.
template <typename T, typename Compare>
class CSortedList : public CRefObject, private internal::CTreeStorage<T> {
  using Base = internal::CTreeStorage<T>;
  using Node = typename Base::Node;

 public:
  explicit CSortedList(bool accept_duplicates, Compare compare = Compare())
      : accept_duplicates_(accept_duplicates), compare_(std::move(compare)) {}

  // Returns the new element's index, or -1 when rejected as a duplicate.
  int Insert(const T& element) {
    CTreeNode* bound = LowerBound(element);
    if (bound == nullptr) {
      Base::InsertAt(Count(), element);
      return Count() - 1;
    }
    Node* fresh;
    if (compare_(Base::AsNode(bound)->value, element) > 0) {
      fresh = Base::NewNode(element);
      this->tree_.InsertBefore(bound, fresh);
    } else if (accept_duplicates_) {
      fresh = Base::NewNode(element);
      this->tree_.InsertAfter(bound, fresh);
    } else {
      return -1;
    }
    return CIndexedTree::IndexOf(fresh);
  }

  // Removes the first equal element; its former index, or -1.
  int Remove(const T& element) {
    CTreeNode* node = FindNode(element);
    if (node == nullptr) return -1;
    const int index = CIndexedTree::IndexOf(node);
    Base::RemoveNode(node);
    return index;
  }

  // Removes the element at `index` and hands back a copy of it.
  T RemoveAt(int index) {
    CTreeNode* node = this->tree_.At(index);
    assert(node && "list index out of range");
    T copy = Base::AsNode(node)->value;
    Base::RemoveNode(node);
    return copy;
  }

  int Count() const { return this->tree_.Size(); }
  int IndexOf(const T& element) const {
    CTreeNode* node = FindNode(element);
    return node ? CIndexedTree::IndexOf(node) : -1;
  }
  T ElementAt(int index) const { return Base::ValueAt(index); }
  const T& At(int index) const { return Base::ValueAt(index); }
  // Copies the equal stored element to *found; its index, or -1.
  int Find(const T& element, T* found) const {
    CTreeNode* node = FindNode(element);
    if (node == nullptr) return -1;
    *found = Base::AsNode(node)->value;
    return CIndexedTree::IndexOf(node);
  }
  void Clear() { Base::Clear(); }
  bool CheckTree() const { return this->tree_.Check(); }

 protected:
  ~CSortedList() override = default;

 private:
  // The first element not less than `element`, or null.
  CTreeNode* LowerBound(const T& element) const {
    CTreeNode* n = this->tree_.Root();
    CTreeNode* bound = nullptr;
    while (n) {
      if (compare_(Base::AsNode(n)->value, element) < 0) {
        n = n->right;
      } else {
        bound = n;
        n = n->left;
      }
    }
    return bound;
  }
  CTreeNode* FindNode(const T& element) const {
    CTreeNode* bound = LowerBound(element);
    return bound && compare_(Base::AsNode(bound)->value, element) == 0 ? bound : nullptr;
  }

  bool accept_duplicates_;
  Compare compare_;
};

}  // namespace fw
