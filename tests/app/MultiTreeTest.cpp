/*
 * Tests CMultiTree: copying a branch under another item through an overridable per-item copy hook,
 * item paths and ancestry, cut and selection bits set through SetItemSelection with a mask and
 * values, and how the selection shrinks when multi-select is switched off. HookedTree records each
 * hook call and renames the new item, so the order of copies shows in the recorded paths. Items
 * are built with Add, which stores the lowercased text under DataRole, so a copy's data can be
 * traced back to its source.
 */
#include "app/MultiTree.h"

#include <gtest/gtest.h>

#include <QTreeWidgetItemIterator>

using namespace Qt::StringLiterals;

namespace {

// Records every call of the copy hook and appends a prime to the new item's text.
class HookedTree : public CMultiTree
{
public:
    // One entry per hook call, in the order of the calls.
    std::vector<std::pair<QString, QString>> copies; // (source text, new item's path)

protected:
    void CopyItem(QTreeWidgetItem *source, QTreeWidgetItem *newItem) override
    {
        copies.emplace_back(source->text(0), GetItemPath(newItem));
        // This rename is why the children's recorded paths read A' rather than A: they are made
        // below the already renamed copy.
        newItem->setText(0, newItem->text(0) + u'\'');
    }
};

// The lowercased text in DataRole lets a copy's data be matched to its source, for example b for
// B.
QTreeWidgetItem *Add(QTreeWidgetItem *parent, const QString &text)
{
    auto *item = new QTreeWidgetItem(parent, QStringList{text});
    item->setData(0, CMultiTree::DataRole, text.toLower());
    return item;
}

TEST(MultiTree, CopiesABranchParentFirstThroughTheHook)
{
    HookedTree tree;
    auto *root = new QTreeWidgetItem(&tree, QStringList{u"R"_s});
    QTreeWidgetItem *a = Add(root, u"A"_s);
    Add(a, u"B"_s);
    Add(a, u"C"_s);
    QTreeWidgetItem *x = Add(root, u"X"_s);
    // A is marked cut so the test can check that the copy carries the cut bit too.
    tree.SetItemSelection(a, CMultiTree::StateCut, CMultiTree::StateCut);

    // Copying A under X calls the hook three times: A first, then its children B and C.
    QTreeWidgetItem *copy = tree.CopyBranch(a, x);
    ASSERT_NE(copy, nullptr);
    // The hook renames each copy before its children are made below it.
    EXPECT_EQ(tree.copies,
              (std::vector<std::pair<QString, QString>>{
                  {u"A"_s, u"\\R\\X\\A\\"_s}, {u"B"_s, u"\\R\\X\\A'\\B\\"_s}, {u"C"_s, u"\\R\\X\\A'\\C\\"_s}}));
    ASSERT_EQ(copy->childCount(), 2);
    EXPECT_EQ(copy->child(0)->data(0, CMultiTree::DataRole).toString(), u"b"_s);
    EXPECT_TRUE(tree.IsCut(copy));

    // Into itself: the copy is not copied again.
    tree.copies.clear();
    // Copying A into its own child C calls the hook only for A, B and C, not for the copy just
    // made, and C ends with that one copy as its child.
    tree.CopyBranch(a, a->child(1));
    EXPECT_EQ(tree.copies.size(), 3u);
    EXPECT_EQ(a->child(1)->childCount(), 1);
}

TEST(MultiTree, AncestryPathsAndCutMarksInCollapsedBranches)
{
    CMultiTree tree;
    auto *root = new QTreeWidgetItem(&tree, QStringList{u"R"_s});
    QTreeWidgetItem *a = Add(root, u"A"_s);
    QTreeWidgetItem *b = Add(a, u"B"_s);
    QTreeWidgetItem *c = Add(root, u"C"_s);

    // A path joins the texts from the top item down, each closed by a backslash, with one more at
    // the start.
    EXPECT_EQ(CMultiTree::GetItemPath(b), u"\\R\\A\\B\\"_s);
    // An item counts as its own ancestor; a null ancestor matches nothing.
    EXPECT_TRUE(CMultiTree::IsAncestor(a, a));
    EXPECT_TRUE(CMultiTree::IsAncestor(a, b));
    EXPECT_FALSE(CMultiTree::IsAncestor(b, a));
    EXPECT_FALSE(CMultiTree::IsAncestor(a, c));
    EXPECT_FALSE(CMultiTree::IsAncestor(nullptr, c));

    // Collapsed, so the marks are set and cleared on items that are not shown.
    tree.collapseAll();
    // Mask first, then the values: both the cut and the selected bit are set on B.
    tree.SetItemSelection(b, CMultiTree::StateCut | CMultiTree::StateSelected,
                          CMultiTree::StateCut | CMultiTree::StateSelected);
    tree.SetItemSelection(c, CMultiTree::StateCut, CMultiTree::StateCut);
    EXPECT_TRUE(tree.IsCut(b));
    EXPECT_TRUE(b->isSelected());
    // Clears the cut bit on every item, as the loop below checks, and leaves selection as it was.
    tree.ClearCutMarks();
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        EXPECT_FALSE(tree.IsCut(*it));
    }
    EXPECT_TRUE(b->isSelected()) << "only the cut bit was asked for";

    // Switching multi-selection off keeps only the caret selected.
    tree.SetItemSelection(c, CMultiTree::StateSelected | CMultiTree::StateFocused,
                          CMultiTree::StateSelected | CMultiTree::StateFocused);
    EXPECT_EQ(tree.currentItem(), c);
    // Expected to return true; afterwards only the current item c remains selected.
    EXPECT_TRUE(tree.EnableMultiSelect(false));
    EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem *>{c});
}

} // namespace
