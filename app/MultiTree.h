#pragma once

#include <QString>
#include <QTreeWidget>

// A tree control that can copy a branch of items, mark items as cut and
// answer path and ancestry questions about its items. Multi-selection and
// dragging can be switched on and off; the folder tree runs with both off,
// which leaves selection and drag handling to QTreeWidget.
class CMultiTree : public QTreeWidget
{
public:
    // Item state bits, as the tree items of the old control numbered them.
    static constexpr unsigned StateFocused = 0x0001;
    static constexpr unsigned StateSelected = 0x0002;
    static constexpr unsigned StateCut = 0x0004;

    // The item data role that carries an item's payload (copied by
    // CopyBranch), and the one that carries the cut mark.
    static constexpr int DataRole = Qt::UserRole;
    static constexpr int CutRole = Qt::UserRole + 1;

    explicit CMultiTree(QWidget *parent = nullptr);

    // Returns the previous setting. Switching off leaves at most the caret
    // item selected.
    bool EnableMultiSelect(bool on);
    bool IsMultiSelect() const { return m_multiSelect; }
    void EnableDragDrop(bool on);
    bool IsDragDropEnabled() const { return m_dragDrop; }

    // Sets the state bits of `mask` to those of `state`, without telling
    // anyone (no selection signals). False without an item.
    bool SetItemSelection(QTreeWidgetItem *item, unsigned state, unsigned mask);
    bool IsCut(const QTreeWidgetItem *item) const;
    // Removes the cut look from every item, collapsed branches included.
    void ClearCutMarks();

    // True when `item` is `ancestor` or lies below it.
    static bool IsAncestor(const QTreeWidgetItem *ancestor, const QTreeWidgetItem *item);
    // "\top\...\item\": every text from the top level down, each after a
    // backslash, and a final backslash.
    static QString GetItemPath(const QTreeWidgetItem *item);

    // Copies `item` (text, icon, payload, cut mark) under `newParent` after
    // `insertAfter` (null: as the last child), calls CopyItem, then copies
    // its children the same way as the last children of the copy. Returns
    // the copy. The copy hook may rename the copy before its children come.
    QTreeWidgetItem *CopyBranch(QTreeWidgetItem *item, QTreeWidgetItem *newParent,
                                QTreeWidgetItem *insertAfter = nullptr);

protected:
    // Called once for every item CopyBranch creates, parent first.
    virtual void CopyItem(QTreeWidgetItem *source, QTreeWidgetItem *newItem);

private:
    QTreeWidgetItem *CopyBranchBelow(QTreeWidgetItem *item, QTreeWidgetItem *newParent, QTreeWidgetItem *insertAfter,
                                     QTreeWidgetItem *topCopy);
    void SetCut(QTreeWidgetItem *item, bool cut);

    bool m_multiSelect = true;
    bool m_dragDrop = true;
};
