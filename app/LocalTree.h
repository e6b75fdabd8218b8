#pragma once

#include "app/MultiTree.h"

#include <QPersistentModelIndex>
#include <QString>

class CDeviceDoc;
class QMenu;

// The project's folders as a tree: one root item named after the project and
// below it one item per component of every folder path. Selecting an item
// makes its folder the document's current one; folders are created, renamed,
// cut, copied, pasted and deleted here. Each item that stands for a folder
// of the document holds the folder's key (CMultiTree::DataRole).
//
// Commands arrive as application messages posted to the tree (keys, context
// menu) or sent by the document (UM_DOC_CHANGED, a relayed UM_PASTE). They act
// on the working item, or on the caret item when none was set.
class CLocalTree : public CMultiTree
{
public:
    // The folder the corrosion merge pastes its merged series into.
    static constexpr char16_t MergedDataFolderName[] = u"\\Merged_Data";

    explicit CLocalTree(QWidget *parent = nullptr);
    ~CLocalTree() override;

    // Registers with the document as a view and as a command target;
    // `extension` without its dot ("zvm"). The document must outlive the tree.
    void Attach(CDeviceDoc *doc, const QString &extension);
    CDeviceDoc *GetDocument() const { return m_doc; }

    // Inserts the items of a folder path that are missing below the root and
    // stores the normalised path in the last one, which it returns.
    QTreeWidgetItem *InsertPath(const QString &folderPath);
    // The first child of `parent` (null: the top level) whose text is `name`
    // in exact case; null when none.
    QTreeWidgetItem *FindChildItem(QTreeWidgetItem *parent, const QString &name) const;
    // Splits a folder path: from the end, the last component goes to `rest`
    // and the part up to its backslash is returned; otherwise the first
    // component goes to `rest` and the remainder is returned.
    static QString GetItemFolderPath(const QString &path, bool fromEnd, QString *rest);
    static QString GetMergedDataPath();
    // The folder's key of an item (its stored key, else the path of its
    // position below the root); empty for null.
    QString GetFolderPath(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *GetRootItem() const { return topLevelItem(0); }

    // Makes the merged-data folder exist and remembers its item for
    // SelectPendingItem; true when it was created now.
    bool EnsureMergedDataFolder();
    void SelectPendingItem();
    void UpdateRootText();

    bool IsEditingLabel() const { return state() == EditingState; }

    // The item the next command acts on (null: the caret item).
    void SetWorkingItem(QTreeWidgetItem *item);
    // The context menu's entries for `item` (null: empty space); choosing one
    // posts its command to the tree.
    void FillContextMenu(QMenu &menu, QTreeWidgetItem *item);

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void CopyItem(QTreeWidgetItem *source, QTreeWidgetItem *newItem) override;

private:
    QString RootText() const;
    QTreeWidgetItem *Item(const QPersistentModelIndex &ref) const;
    QPersistentModelIndex Ref(QTreeWidgetItem *item) const;
    QTreeWidgetItem *TakeWorkingItem();
    QTreeWidgetItem *NewItem(QTreeWidgetItem *parent, const QString &text);
    bool IsPathInUse(const QString &path) const;
    void SetBranchKeys(QTreeWidgetItem *item, const QString &oldPrefix, const QString &newPrefix);

    void Rebuild();
    void OnSelChanged(QTreeWidgetItem *current);
    void OnCopy();
    void OnCut();
    void OnPaste();
    void PasteFolder(QTreeWidgetItem *target);
    void OnDelete();
    void OnRename();
    void OnNewFolder();
    bool OnEndLabelEdit(QTreeWidgetItem *item, const QString &text);

    CDeviceDoc *m_doc = nullptr;
    QString m_extension;
    QPersistentModelIndex m_cutSource;
    QPersistentModelIndex m_copySource;
    QPersistentModelIndex m_workingItem;
    QPersistentModelIndex m_pendingItem;
};
