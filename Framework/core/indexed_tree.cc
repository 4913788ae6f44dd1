/*
 * Keeps nodes in an AVL tree where each node also stores its subtree size, so At and IndexOf each
 * walk one root-to-leaf path. Insertion attaches a new leaf beside an existing node, and Unlink
 * removes a node with at most one child. Both adjust sizes up to the root, then climb updating
 * balance (right height minus left height) and rotate where it reaches ±2.
 */
#include "core/indexed_tree.h"

#include <algorithm>

namespace fw {
namespace {

inline int SizeOf(const CTreeNode* n) { return n ? n->size : 0; }
inline void Resize(CTreeNode* n) { n->size = SizeOf(n->left) + SizeOf(n->right) + 1; }

// Returns the subtree height and clears *ok on a wrong parent link, a stale size, or a balance
// outside -1..1 or unequal to right height minus left height.
int HeightOf(const CTreeNode* n, bool* ok) {
  if (n == nullptr) return 0;
  const int l = HeightOf(n->left, ok);
  const int r = HeightOf(n->right, ok);
  if ((n->left && n->left->parent != n) || (n->right && n->right->parent != n)) *ok = false;
  if (n->size != SizeOf(n->left) + SizeOf(n->right) + 1) *ok = false;
  if (r - l != n->balance || n->balance < -1 || n->balance > 1) *ok = false;
  return std::max(l, r) + 1;
}

}  // namespace

// Example: index 5 under a root with 3 left nodes passes the left side and the root, so the search
// continues right with index 5 - 4 = 1.
CTreeNode* CIndexedTree::At(int index) const {
  if (index < 0 || index >= Size()) return nullptr;
  CTreeNode* n = root_;
  while (n) {
    const int left = SizeOf(n->left);
    if (index < left) {
      n = n->left;
    } else if (index == left) {
      return n;
    } else {
      index -= left + 1;
      n = n->right;
    }
  }
  return nullptr;
}

// Adds, for each ancestor reached from its right, that ancestor plus its left subtree: a right
// child of a parent with 3 left nodes gains 4.
int CIndexedTree::IndexOf(const CTreeNode* node) {
  int index = SizeOf(node->left);
  for (const CTreeNode* n = node; n->parent; n = n->parent) {
    if (n == n->parent->right) index += SizeOf(n->parent->left) + 1;
  }
  return index;
}

CTreeNode* CIndexedTree::First() const {
  CTreeNode* n = root_;
  while (n && n->left) n = n->left;
  return n;
}

CTreeNode* CIndexedTree::Last() const {
  CTreeNode* n = root_;
  while (n && n->right) n = n->right;
  return n;
}

CTreeNode* CIndexedTree::Next(CTreeNode* node) {
  if (node->right) {
    node = node->right;
    while (node->left) node = node->left;
    return node;
  }
  while (node->parent && node == node->parent->right) node = node->parent;
  return node->parent;
}

// Searches only the left subtree, so it returns null for a node without a left child; callers here
// use it only when a left child exists.
CTreeNode* CIndexedTree::Predecessor(CTreeNode* node) {
  CTreeNode* n = node->left;
  while (n && n->right) n = n->right;
  return n;
}

void CIndexedTree::InsertFirst(CTreeNode* fresh) {
  *fresh = CTreeNode{};
  root_ = fresh;
}

// The rightmost node of the left subtree has no right child, so fresh becomes that right child and
// lands directly before `node`.
void CIndexedTree::InsertBefore(CTreeNode* node, CTreeNode* fresh) {
  if (node->left == nullptr) {
    Attach(node, fresh, true);
  } else {
    Attach(Predecessor(node), fresh, false);
  }
}

void CIndexedTree::InsertAfter(CTreeNode* node, CTreeNode* fresh) {
  if (node->right == nullptr) {
    Attach(node, fresh, false);
  } else {
    CTreeNode* n = node->right;
    while (n->left) n = n->left;
    Attach(n, fresh, true);
  }
}

void CIndexedTree::Attach(CTreeNode* parent, CTreeNode* fresh, bool as_left) {
  *fresh = CTreeNode{};
  fresh->parent = parent;
  (as_left ? parent->left : parent->right) = fresh;
  for (CTreeNode* n = parent; n; n = n->parent) ++n->size;

  // Climb while the grown subtree makes its parent taller.
  CTreeNode* child = fresh;
  // Balance 0 means heights above are unchanged; a rotation at ±2 restores the pre-insert height,
  // so the climb stops either way.
  for (CTreeNode* x = parent; x; child = x, x = x->parent) {
    x->balance += child == x->left ? -1 : 1;
    if (x->balance == 0) break;
    if (x->balance == 2 || x->balance == -2) {
      Rebalance(x);
      break;
    }
  }
}

void CIndexedTree::Replace(CTreeNode* parent, CTreeNode* old_child, CTreeNode* new_child) {
  if (parent == nullptr) {
    root_ = new_child;
  } else if (parent->left == old_child) {
    parent->left = new_child;
  } else {
    parent->right = new_child;
  }
  if (new_child) new_child->parent = parent;
}

CTreeNode* CIndexedTree::RotateLeft(CTreeNode* x) {
  CTreeNode* y = x->right;
  Replace(x->parent, x, y);
  x->right = y->left;
  if (y->left) y->left->parent = x;
  y->left = x;
  x->parent = y;
  Resize(x);
  Resize(y);
  // Example: x at +2 over y at +1 gives x = 2-1-1 = 0 and y = 1-1+0 = 0.
  x->balance = static_cast<int8_t>(x->balance - 1 - std::max<int>(y->balance, 0));
  y->balance = static_cast<int8_t>(y->balance - 1 + std::min<int>(x->balance, 0));
  return y;
}

CTreeNode* CIndexedTree::RotateRight(CTreeNode* x) {
  CTreeNode* y = x->left;
  Replace(x->parent, x, y);
  x->left = y->right;
  if (y->right) y->right->parent = x;
  y->right = x;
  x->parent = y;
  Resize(x);
  Resize(y);
  x->balance = static_cast<int8_t>(x->balance + 1 - std::min<int>(y->balance, 0));
  y->balance = static_cast<int8_t>(y->balance + 1 + std::max<int>(x->balance, 0));
  return y;
}

CTreeNode* CIndexedTree::Rebalance(CTreeNode* x) {
  if (x->balance == 2) {
    // A right child leaning left needs a double rotation; one left rotation would leave x's
    // subtree unbalanced the other way.
    if (x->right->balance < 0) RotateRight(x->right);
    return RotateLeft(x);
  }
  if (x->left->balance > 0) RotateLeft(x->left);
  return RotateRight(x);
}

// The node must have at most one child, because only one subtree moves into its place.
void CIndexedTree::Unlink(CTreeNode* node) {
  CTreeNode* child = node->left ? node->left : node->right;
  CTreeNode* parent = node->parent;
  const bool was_left = parent && parent->left == node;
  Replace(parent, node, child);
  for (CTreeNode* n = parent; n; n = n->parent) --n->size;

  // Climb while the shrunk subtree makes its parent shorter.
  bool from_left = was_left;
  for (CTreeNode* x = parent; x;) {
    x->balance += from_left ? 1 : -1;
    // Balance ±1 means this height did not change. After a rotation, a nonzero balance means the
    // same, while 0 means the subtree shrank and the climb goes on.
    if (x->balance == 1 || x->balance == -1) break;
    if (x->balance == 2 || x->balance == -2) {
      x = Rebalance(x);
      if (x->balance != 0) break;
    }
    CTreeNode* up = x->parent;
    if (up) from_left = up->left == x;
    x = up;
  }
}

bool CIndexedTree::Check() const {
  bool ok = root_ == nullptr || root_->parent == nullptr;
  HeightOf(root_, &ok);
  return ok;
}

}  // namespace fw
