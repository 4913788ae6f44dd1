// A balanced tree ordered by position: an AVL tree whose nodes also count the
// nodes of their subtree, so the node at an index and the index of a node are
// found in logarithmic time.
#pragma once

#include <cstdint>

namespace fw {

struct CTreeNode {
  CTreeNode* parent = nullptr;
  CTreeNode* left = nullptr;
  CTreeNode* right = nullptr;
  int32_t size = 1;    // nodes in this subtree, this one included
  int8_t balance = 0;  // height of the right subtree minus that of the left
};

class CIndexedTree {
 public:
  CTreeNode* Root() const { return root_; }
  int Size() const { return root_ ? root_->size : 0; }
  // The node at position i, or null when i is outside 0 .. Size()-1.
  CTreeNode* At(int index) const;
  static int IndexOf(const CTreeNode* node);
  CTreeNode* First() const;
  CTreeNode* Last() const;
  static CTreeNode* Next(CTreeNode* node);

  // Links `fresh` as the only node of an empty tree.
  void InsertFirst(CTreeNode* fresh);
  // Links `fresh` as the in-order predecessor / successor of `node`.
  void InsertBefore(CTreeNode* node, CTreeNode* fresh);
  void InsertAfter(CTreeNode* node, CTreeNode* fresh);
  // Unlinks `node`, which must hold no second child: callers with a node of
  // two children swap its payload with the in-order predecessor first (see
  // Predecessor) and remove that one.
  void Unlink(CTreeNode* node);
  // Right-most node of the left subtree, for a node with two children.
  static CTreeNode* Predecessor(CTreeNode* node);
  void Reset() { root_ = nullptr; }

  // Returns true iff sizes, balance and parent links are all consistent.
  bool Check() const;

 private:
  void Attach(CTreeNode* parent, CTreeNode* fresh, bool as_left);
  CTreeNode* RotateLeft(CTreeNode* x);
  CTreeNode* RotateRight(CTreeNode* x);
  CTreeNode* Rebalance(CTreeNode* x);
  void Replace(CTreeNode* parent, CTreeNode* old_child, CTreeNode* new_child);

  CTreeNode* root_ = nullptr;
};

}  // namespace fw
