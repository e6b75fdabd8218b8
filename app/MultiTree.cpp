/*
 * Extends QTreeWidget with switchable multi-selection and dragging, silent state changes, a cut
 * mark and branch copying. The cut mark lives in CutRole plus a pale foreground, so IsCut, SetCut
 * and ClearCutMarks all read or write those two roles of column 0. CopyBranch hands off to the
 * recursive CopyBranchBelow. That function inserts each copy, calls the CopyItem hook on it and
 * then descends into the children, carrying the first copy down so the recursion can skip it.
 */
#include "app/MultiTree.h"

#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>

CMultiTree::CMultiTree(QWidget *parent) : QTreeWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

bool CMultiTree::EnableMultiSelect(bool on)
{
    const bool previous = m_multiSelect;
    m_multiSelect = on;
    // Signals are blocked so narrowing the selection emits no itemSelectionChanged. The caret
    // keeps its selection only if it already had it, and the selection is cleared before the mode
    // changes to single selection.
    if (!on) {
        QTreeWidgetItem *caret = currentItem();
        const bool caretSelected = caret != nullptr && caret->isSelected();
        const QSignalBlocker quiet(this);
        clearSelection();
        if (caretSelected) {
            caret->setSelected(true);
        }
    }
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    return previous;
}

void CMultiTree::EnableDragDrop(bool on)
{
    m_dragDrop = on;
    setDragEnabled(on);
    setDragDropMode(on ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

bool CMultiTree::SetItemSelection(QTreeWidgetItem *item, unsigned state, unsigned mask)
{
    if (item == nullptr) {
        return false;
    }
    const QSignalBlocker quiet(this);
    if ((mask & StateFocused) != 0U) {
        if ((state & StateFocused) != 0U) {
            const bool selected = item->isSelected();
            // Focus moves without touching the selection, and the earlier selected state is
            // restored afterwards, so the focus bit never changes whether the item is selected.
            // Focus is handled before the selected bit, so a selected bit in the same call has the
            // last word.
            setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
            item->setSelected(selected);
        } else if (currentItem() == item) {
            const bool selected = item->isSelected();
            setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
            item->setSelected(selected);
        }
    }
    if ((mask & StateSelected) != 0U) {
        item->setSelected((state & StateSelected) != 0U);
    }
    if ((mask & StateCut) != 0U) {
        SetCut(item, (state & StateCut) != 0U);
    }
    // True for every non-null item, even with a mask of zero.
    return true;
}

bool CMultiTree::IsCut(const QTreeWidgetItem *item) const
{
    return item != nullptr && item->data(0, CutRole).toBool();
}

void CMultiTree::SetCut(QTreeWidgetItem *item, bool cut)
{
    // An empty QVariant removes the role instead of storing false, so an uncut item keeps no cut
    // data and falls back to the default text colour.
    item->setData(0, CutRole, cut ? QVariant(true) : QVariant());
    // A cut item is drawn pale until it is pasted or the mark cleared.
    item->setData(0, Qt::ForegroundRole,
                  cut ? QVariant(palette().brush(QPalette::Disabled, QPalette::Text)) : QVariant());
}

void CMultiTree::ClearCutMarks()
{
    // The iterator walks every item in the tree, not only the expanded ones.
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        if (IsCut(*it)) {
            SetCut(*it, false);
        }
    }
}

bool CMultiTree::IsAncestor(const QTreeWidgetItem *ancestor, const QTreeWidgetItem *item)
{
    if (ancestor == nullptr) {
        return false;
    }
    // Walks from the item up through its parents; the item itself counts, and a null ancestor
    // never matches.
    for (; item != nullptr; item = item->parent()) {
        if (item == ancestor) {
            return true;
        }
    }
    return false;
}

QString CMultiTree::GetItemPath(const QTreeWidgetItem *item)
{
    QString path = QStringLiteral("\\");
    // Each step prepends a backslash and the text: for "b" under "a", "\" becomes "\b\", then
    // "\a\b\"; a null item gives "\".
    for (; item != nullptr; item = item->parent()) {
        path.prepend(QLatin1Char('\\') + item->text(0));
    }
    return path;
}

QTreeWidgetItem *CMultiTree::CopyBranch(QTreeWidgetItem *item, QTreeWidgetItem *newParent, QTreeWidgetItem *insertAfter)
{
    return CopyBranchBelow(item, newParent, insertAfter, nullptr);
}

QTreeWidgetItem *CMultiTree::CopyBranchBelow(QTreeWidgetItem *item, QTreeWidgetItem *newParent,
                                             QTreeWidgetItem *insertAfter, QTreeWidgetItem *topCopy)
{
    if (item == nullptr) {
        return nullptr;
    }
    auto *copy = new QTreeWidgetItem;
    copy->setText(0, item->text(0));
    copy->setIcon(0, item->icon(0));
    copy->setData(0, DataRole, item->data(0, DataRole));
    copy->setFlags(item->flags());
    if (IsCut(item)) {
        SetCut(copy, true);
    }
    // A null parent means the top level. An insertAfter that is not a child of this parent gives
    // index -1, and the copy goes last. With insertAfter at index 1 of three children, the copy
    // lands at index 2.
    QTreeWidgetItem *parent = newParent != nullptr ? newParent : invisibleRootItem();
    int at = parent->childCount();
    if (const int after = insertAfter != nullptr ? parent->indexOfChild(insertAfter) : -1; after >= 0) {
        at = after + 1;
    }
    // Only column 0 and the flags are copied. The copy is inserted before the hook runs and before
    // its children come, so CopyItem sees it in place.
    parent->insertChild(at, copy);
    // Only the outermost call sets topCopy; deeper calls receive it and pass it on.
    if (topCopy == nullptr) {
        topCopy = copy;
    }
    CopyItem(item, copy);
    // A branch copied into itself copies what it held before: never the copy
    // growing inside it.
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i) != topCopy) {
            CopyBranchBelow(item->child(i), copy, nullptr, topCopy);
        }
    }
    return copy;
}

void CMultiTree::CopyItem(QTreeWidgetItem * /*source*/, QTreeWidgetItem * /*newItem*/) {}
