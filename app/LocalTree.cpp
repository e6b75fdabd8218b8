/*
 * Mirrors the document's folder map as a tree and turns the user's folder commands into document
 * calls. Keys, context-menu choices and document notifications all arrive as application messages
 * handled in event, and each command takes its target from TakeWorkingItem. Items are held through
 * QPersistentModelIndex, so a cut, copy, working or pending reference becomes invalid rather than
 * dangling when its item is deleted. The folder paths built here are backslash-separated keys with
 * a leading and a trailing backslash, such as \A\B\, and each folder item stores its key under
 * DataRole.
 */
#include "app/LocalTree.h"

#include "app/TreeIcons.h"
#include "data/DeviceDoc.h"
#include "platform/AppMessages.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"
#include "streams/IoStream.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Passed as the source argument of AddFile whenever a folder is created here without a stream.
const QString DeviceSource = QStringLiteral("DEV_NAME");

// Hands an edited label to the tree, which writes it only when the folder
// could be renamed.
class CLabelDelegate : public QStyledItemDelegate
{
public:
    using TAccept = std::function<bool(const QModelIndex &index, const QString &text)>;

    CLabelDelegate(QObject *parent, TAccept accept) : QStyledItemDelegate(parent), m_accept(std::move(accept)) {}

    // Overrides the default write, so a name that OnEndLabelEdit rejects never reaches the model
    // and the old label stays.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const auto *line = qobject_cast<QLineEdit *>(editor);
        if (line != nullptr && m_accept(index, line->text())) {
            model->setData(index, line->text(), Qt::EditRole);
        }
    }

private:
    TAccept m_accept;
};

// A folder name the document's keys can hold: not empty, no separator, and
// not a name that means "this folder" or "the folder above" to a file system
// the folders are exported to.
bool IsFolderName(const QString &text)
{
    // trimmed() rejects a name made only of spaces, but a name with surrounding spaces is accepted
    // as typed.
    return !text.trimmed().isEmpty() && !text.contains(u'\\') && !text.contains(u'/') && text != QStringLiteral(".") &&
           text != QStringLiteral("..");
}

} // namespace

CLocalTree::CLocalTree(QWidget *parent) : CMultiTree(parent)
{
    EnableDragDrop(false);
    setHeaderHidden(true);
    setColumnCount(1);
    setAllColumnsShowFocus(true);
    // The editor opens only on a click on an item that is already selected, or through editItem; a
    // first click only selects.
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setItemDelegate(new CLabelDelegate(this, [this](const QModelIndex &index, const QString &text) {
        return OnEndLabelEdit(itemFromIndex(index), text);
    }));
    // Every change of the caret item, whether from the user or from setCurrentItem in Rebuild,
    // OnDelete or SelectPendingItem, goes through OnSelChanged.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { OnSelChanged(current); });
}

CLocalTree::~CLocalTree()
{
    // Unregisters, so the document no longer refers to this tree as a view or target once it is
    // destroyed.
    if (m_doc != nullptr) {
        m_doc->RemoveView(this);
        m_doc->RemoveTarget(this);
    }
}

void CLocalTree::Attach(CDeviceDoc *doc, const QString &extension)
{
    // Detaches from the previous document first, because SetDocument calls Attach on every call
    // and the tree must stay registered only with the current document.
    if (m_doc != nullptr) {
        m_doc->RemoveView(this);
        m_doc->RemoveTarget(this);
    }
    m_doc = doc;
    // Stored with its dot, e.g. "zvm" becomes ".zvm", ready for RootText to append.
    m_extension = QLatin1Char('.') + extension;
    if (m_doc != nullptr) {
        m_doc->AddView(this);
        m_doc->AddTarget(this);
    }
}

// ---------------------------------------------------------------- items

QTreeWidgetItem *CLocalTree::Item(const QPersistentModelIndex &ref) const
{
    return ref.isValid() ? itemFromIndex(ref) : nullptr;
}

QPersistentModelIndex CLocalTree::Ref(QTreeWidgetItem *item) const
{
    return item != nullptr ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
}

void CLocalTree::SetWorkingItem(QTreeWidgetItem *item)
{
    m_workingItem = Ref(item);
}

QTreeWidgetItem *CLocalTree::TakeWorkingItem()
{
    // Falls back to the caret item both when no working item was set and when the working item has
    // been deleted since. The reference is cleared on every call, so it serves one command only.
    QTreeWidgetItem *item = m_workingItem.isValid() ? Item(m_workingItem) : currentItem();
    m_workingItem = QPersistentModelIndex();
    return item;
}

QTreeWidgetItem *CLocalTree::NewItem(QTreeWidgetItem *parent, const QString &text)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    // Only the root is created without a parent, and it lacks ItemIsEditable, so the label editor
    // can never rename the project.
    if (parent == nullptr) {
        item->setIcon(0, TreeIcons::Project());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        addTopLevelItem(item);
    } else {
        item->setIcon(0, TreeIcons::Folder());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        parent->addChild(item);
    }
    return item;
}

QTreeWidgetItem *CLocalTree::FindChildItem(QTreeWidgetItem *parent, const QString &name) const
{
    const QTreeWidgetItem *list = parent != nullptr ? parent : invisibleRootItem();
    for (int i = 0; i < list->childCount(); ++i) {
        if (list->child(i)->text(0) == name) {
            return list->child(i);
        }
    }
    return nullptr;
}

QTreeWidgetItem *CLocalTree::InsertPath(const QString &folderPath)
{
    const QString key = NormalizedFolderPath(folderPath);
    // The root is the one top-level item whatever it reads: a project name
    // may hold a backslash, and the text may lag behind a renamed project.
    QTreeWidgetItem *item = GetRootItem();
    if (item == nullptr) {
        item = NewItem(nullptr, RootText());
    }
    for (const QString &part : key.split(u'\\', Qt::SkipEmptyParts)) {
        QTreeWidgetItem *child = FindChildItem(item, part);
        item = child != nullptr ? child : NewItem(item, part);
    }
    // Only the last item gets the key; the intermediate items created here have none, and
    // GetFolderPath derives their path from their position.
    item->setData(0, DataRole, key);
    return item;
}

QString CLocalTree::GetItemFolderPath(const QString &path, bool fromEnd, QString *rest)
{
    QString text = path;
    if (fromEnd) {
        if (text.endsWith(u'\\')) {
            text.chop(1);
        }
        const qsizetype at = text.lastIndexOf(u'\\');
        if (rest != nullptr) {
            *rest = text.mid(at + 1);
        }
        return text.left(at + 1);
    }
    const qsizetype start = text.startsWith(u'\\') ? 1 : 0;
    qsizetype end = text.indexOf(u'\\', start);
    if (end < 0) {
        end = text.size();
    }
    if (rest != nullptr) {
        *rest = text.mid(start, end - start);
    }
    return text.mid(end);
}

QString CLocalTree::GetMergedDataPath()
{
    return NormalizedFolderPath(QString::fromUtf16(MergedDataFolderName));
}

QString CLocalTree::GetFolderPath(const QTreeWidgetItem *item) const
{
    if (item == nullptr) {
        return {};
    }
    // A stored key is returned as it is, whatever the labels of the item and its parents read.
    const QString key = item->data(0, DataRole).toString();
    if (!key.isEmpty()) {
        return key;
    }
    // An item no folder was stored in: the path of its place below the root.
    QString path = QStringLiteral("\\");
    // The loop stops at the item that has no parent, so the root's text is never part of the path.
    // For example, B under A under the root gives \A\B\, and the root alone gives \.
    for (; item != nullptr && item->parent() != nullptr; item = item->parent()) {
        path.prepend(QLatin1Char('\\') + item->text(0));
    }
    return path;
}

QString CLocalTree::RootText() const
{
    if (m_doc == nullptr) {
        return {};
    }
    QString text = m_doc->GetTitle(true);
    // The extension is appended only for a project that has a path; a project never saved shows
    // its bare title.
    if (!m_doc->GetProjectPath().isEmpty()) {
        text += m_extension;
    }
    return text;
}

void CLocalTree::UpdateRootText()
{
    const QString text = RootText();
    QTreeWidgetItem *root = GetRootItem();
    // An empty title (no document) leaves the root's text as it is.
    if (!text.isEmpty() && root != nullptr && root->text(0) != text) {
        root->setText(0, text);
    }
}

bool CLocalTree::IsPathInUse(const QString &path) const
{
    const auto &folders = m_doc->GetFolders();
    const auto it = folders.lower_bound(path);
    return it != folders.end() && it->first.startsWith(path);
}

void CLocalTree::SetBranchKeys(QTreeWidgetItem *item, const QString &oldPrefix, const QString &newPrefix)
{
    const QString key = item->data(0, DataRole).toString();
    if (key.startsWith(oldPrefix)) {
        item->setData(0, DataRole, newPrefix + key.mid(oldPrefix.size()));
    }
    for (int i = 0; i < item->childCount(); ++i) {
        SetBranchKeys(item->child(i), oldPrefix, newPrefix);
    }
}

// ---------------------------------------------------------------- messages

bool CLocalTree::event(QEvent *e)
{
    if (e->type() == AppMessageEvent::EventType()) {
        switch (static_cast<AppMessageEvent *>(e)->id()) {
        case UM_DOC_CHANGED: Rebuild(); break;
        case UM_COPY: OnCopy(); break;
        case UM_CUT: OnCut(); break;
        case UM_PASTE: OnPaste(); break;
        case UM_DELETE: OnDelete(); break;
        case UM_RENAME: OnRename(); break;
        case UM_NEW_FOLDER: OnNewFolder(); break;
        default: break;
        }
        // Every application message is consumed here, unknown ids included, so none of them
        // reaches the base class.
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride && !IsEditingLabel()) {
        // The tree's own clipboard, delete and rename keys win over the
        // window's shortcuts while it has the focus.
        const auto *key = static_cast<QKeyEvent *>(e);
        const bool clipboard = (key->modifiers() & Qt::ControlModifier) != 0U &&
                               (key->key() == Qt::Key_C || key->key() == Qt::Key_V || key->key() == Qt::Key_X);
        // Delete and F2 act on the folders, not on the list's series.
        const bool own =
            key->modifiers() == Qt::NoModifier && (key->key() == Qt::Key_Delete || key->key() == Qt::Key_F2);
        if (clipboard || own) {
            e->accept();
            return true;
        }
    }
    return CMultiTree::event(e);
}

void CLocalTree::keyPressEvent(QKeyEvent *e)
{
    // A label editor handles its own keys; what it leaves must not act on
    // the folders.
    if (!IsEditingLabel()) {
        if ((e->modifiers() & Qt::ControlModifier) != 0U) {
            // Ctrl+C, Ctrl+V and Ctrl+X are posted rather than run at once, so they take the same
            // path through event as the context menu's commands.
            const unsigned message = e->key() == Qt::Key_C   ? UM_COPY
                                     : e->key() == Qt::Key_V ? UM_PASTE
                                     : e->key() == Qt::Key_X ? UM_CUT
                                                             : 0;
            if (message != 0) {
                PostAppMessage(this, message);
                e->accept();
                return;
            }
        }
        // F2 and Delete are posted and then still passed on to the base class below, unlike the
        // clipboard keys.
        if (e->key() == Qt::Key_F2) {
            PostAppMessage(this, UM_RENAME);
        } else if (e->key() == Qt::Key_Delete) {
            PostAppMessage(this, UM_DELETE);
        }
    }
    CMultiTree::keyPressEvent(e);
}

void CLocalTree::FillContextMenu(QMenu &menu, QTreeWidgetItem *item)
{
    using TreeIcons::EMenuIcon;
    // Each entry posts its message when chosen, so the command runs after the menu has closed and
    // TakeWorkingItem finds the item set in contextMenuEvent.
    const auto add = [&](StringId textId, EMenuIcon icon, unsigned message) {
        QAction *action = menu.addAction(TreeIcons::Menu(icon), LoadResString(textId));
        connect(action, &QAction::triggered, this, [this, message] { PostAppMessage(this, message); });
        return action;
    };
    // The root and empty space get only Paste and New Folder: the root cannot be cut, copied,
    // deleted or renamed from the menu.
    const bool folder = item != nullptr && item != GetRootItem();
    if (folder) {
        add(IdsCut, EMenuIcon::Cut, UM_CUT);
        add(IdsCopy, EMenuIcon::Copy, UM_COPY);
    }
    // Paste is enabled only while the document reports something to paste from.
    add(IdsPaste, EMenuIcon::Paste, UM_PASTE)->setEnabled(m_doc != nullptr && m_doc->HasClipboardOrigin());
    menu.addSeparator();
    if (folder) {
        add(IdsDelete, EMenuIcon::Delete, UM_DELETE);
        add(IdsRename, EMenuIcon::Rename, UM_RENAME);
        menu.addSeparator();
    }
    add(IdsNewFolder, EMenuIcon::NewFolder, UM_NEW_FOLDER);
}

void CLocalTree::contextMenuEvent(QContextMenuEvent *e)
{
    QTreeWidgetItem *item = itemAt(e->pos());
    // The item under the mouse, or null on empty space; null makes the command fall back to the
    // caret item.
    SetWorkingItem(item);
    QMenu menu(this);
    FillContextMenu(menu, item);
    if (menu.exec(e->globalPos()) == nullptr) {
        // Nothing chosen: the next key command acts on the caret again.
        m_workingItem = QPersistentModelIndex();
    }
}

// ---------------------------------------------------------------- commands

void CLocalTree::Rebuild()
{
    // Updates are suspended so the rebuild paints once, and both exits turn them back on.
    setUpdatesEnabled(false);
    if (m_doc == nullptr || !m_doc->HasFolders()) {
        // A document without folders clears the tree, the root included.
        clear();
        setUpdatesEnabled(true);
        return;
    }
    UpdateRootText();
    for (const auto &[key, folder] : m_doc->GetFolders()) {
        // InsertPath reuses existing items, so a repeated rebuild adds only the items that are
        // missing.
        InsertPath(key);
    }
    QTreeWidgetItem *root = GetRootItem();
    // The loop above ran at least once, so the root exists here.
    root->setExpanded(true);
    if (selectedItems().isEmpty()) {
        // The folder the tree shows first is no edit of the project: a
        // project just opened must not ask to be saved.
        const bool modified = m_doc->IsModified();
        setCurrentItem(root);
        if (!modified) {
            m_doc->ClearModified();
        }
    }
    setUpdatesEnabled(true);
}

void CLocalTree::OnSelChanged(QTreeWidgetItem *current)
{
    if (current == nullptr || m_doc == nullptr) {
        return;
    }
    const QString key = GetFolderPath(current);
    CDeviceData *folder = m_doc->LookupFolder(key);
    // Selecting the folder that is current already (the rebuild after
    // opening a project does) changes nothing and must not mark the project.
    if (folder == m_doc->GetCurrentFolder() && key == m_doc->GetCurrentFolderPath()) {
        return;
    }
    m_doc->SetCurrentFolder(folder, key);
}

void CLocalTree::OnCopy()
{
    QTreeWidgetItem *item = TakeWorkingItem();
    if (item == nullptr || m_doc == nullptr) {
        return;
    }
    // Copy and cut exclude each other: setting one clears the other, and PasteFolder tries the
    // copy source first.
    ClearCutMarks();
    m_copySource = Ref(item);
    m_cutSource = QPersistentModelIndex();
    m_doc->SetFolderCopyPending(true);
}

void CLocalTree::OnCut()
{
    QTreeWidgetItem *item = TakeWorkingItem();
    if (item == nullptr || m_doc == nullptr) {
        return;
    }
    ClearCutMarks();
    if (item != GetRootItem()) {
        // The root never gets a cut mark.
        SetItemSelection(item, StateCut, StateCut);
    }
    m_cutSource = Ref(item);
    m_copySource = QPersistentModelIndex();
    m_doc->SetFolderCutPending(true);
}

void CLocalTree::OnPaste()
{
    QTreeWidgetItem *target = TakeWorkingItem();
    if (target == nullptr || m_doc == nullptr) {
        return;
    }
    // With series rather than folders on the clipboard, the target's folder is made current for a
    // moment and the paste is sent to the other targets, which paste the series into it.
    if (m_doc->IsSeriesCopyPending() || m_doc->IsSeriesCutPending()) {
        // The list pastes series; a paste it handed here must not go back.
        if (m_doc->IsRelayingPaste()) {
            return;
        }
        // Saving and restoring around the switch keeps the folder the user was viewing current.
        m_doc->SaveCurrentFolder();
        const QString key = GetFolderPath(target);
        m_doc->SetCurrentFolder(m_doc->LookupFolder(key), key, true);
        m_doc->SendToTargets(this, UM_PASTE);
        m_doc->RestoreCurrentFolder();
        m_doc->SetModified();
        return;
    }
    PasteFolder(target);
    m_doc->SetModified();
}

void CLocalTree::PasteFolder(QTreeWidgetItem *target)
{
    ClearCutMarks();
    // m_copySource is not cleared here, so the same branch can be pasted again into another
    // target.
    if (QTreeWidgetItem *source = Item(m_copySource); source != nullptr) {
        // Pasting a branch into itself or into a folder below it is refused.
        if (IsAncestor(source, target)) {
            ShowMessageBox(IdsPasteIntoItself, MB_OK | MB_ICONERROR);
            return;
        }
        CopyBranch(source, target, nullptr);
        target->setExpanded(true);
        return;
    }
    QTreeWidgetItem *source = Item(m_cutSource);
    if (source == nullptr) {
        return;
    }
    if (IsAncestor(source, target)) {
        ShowMessageBox(IdsPasteIntoItself, MB_OK | MB_ICONERROR);
        return;
    }
    const QString from = GetFolderPath(source);
    QString name;
    GetItemFolderPath(from, true, &name);
    const QString to = GetFolderPath(target) + name + QLatin1Char('\\');
    // A move the document refuses (a folder of that name is there) says so
    // rather than leaving the user to wonder.
    if (to.compare(from, Qt::CaseInsensitive) == 0 || !m_doc->MoveFolder(from, to)) {
        ShowMessageBox(IdsNameExists, MB_OK | MB_ICONERROR);
        return;
    }
    // The reference is kept in a local before the member is cleared, so the old item can be
    // deleted after the views are updated; Item yields null if the item is already gone by then.
    const QPersistentModelIndex moved = m_cutSource;
    m_cutSource = QPersistentModelIndex();
    m_doc->SetFolderCutPending(false);
    m_doc->UpdateAllViews(nullptr, -1);
    delete Item(moved);
}

void CLocalTree::CopyItem(QTreeWidgetItem *source, QTreeWidgetItem *newItem)
{
    // The new item's place, not its payload (copied from the source).
    newItem->setData(0, DataRole, QVariant());
    const QString path = GetFolderPath(newItem);
    // A candidate is taken when the document holds that folder or any folder below it, or when a
    // sibling other than the new item already shows that name.
    const auto taken = [&](const QString &candidate) {
        if (IsPathInUse(candidate)) {
            return true;
        }
        QString name;
        GetItemFolderPath(candidate, true, &name);
        const QTreeWidgetItem *parent = newItem->parent();
        for (int i = 0; i < parent->childCount(); ++i) {
            if (parent->child(i) != newItem && parent->child(i)->text(0) == name) {
                return true;
            }
        }
        return false;
    };
    // Whenever the name is taken, not only beside the source: a copy whose
    // folder could not be added would show edits that are never saved.
    QString candidate = path;
    for (int n = 2; taken(candidate); ++n) {
        candidate = path.chopped(1) + QStringLiteral("(%1)\\").arg(n);
    }
    if (candidate != path) {
        QString name;
        GetItemFolderPath(candidate, true, &name);
        newItem->setText(0, name);
    }
    const CDeviceData *folder = m_doc->LookupFolder(GetFolderPath(source));
    // When the source has no folder in the document, only the label changes and the new item keeps
    // no key.
    if (folder == nullptr) {
        return;
    }
    auto copy = std::make_unique<CDeviceData>(*folder);
    copy->SetPath(candidate);
    // The key is stored only when the document accepts the folder; otherwise GetFolderPath falls
    // back to the item's position.
    if (m_doc->AddFolder(candidate, copy)) {
        newItem->setData(0, DataRole, candidate);
    }
}

void CLocalTree::OnDelete()
{
    QTreeWidgetItem *item = TakeWorkingItem();
    if (item == nullptr || item == GetRootItem() || m_doc == nullptr) {
        return;
    }
    // Only an explicit Yes deletes; No and Cancel both leave the folder.
    if (ShowMessageBox(IdsAskDelete, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) {
        return;
    }
    // A persistent reference lets the deletion below find null instead of a dangling pointer if
    // the item goes away while the caret moves.
    const QPersistentModelIndex doomed = Ref(item);
    const QString key = GetFolderPath(item);
    // Moving the caret first runs OnSelChanged, so the folder that is about to be removed stops
    // being the current one.
    if (QTreeWidgetItem *above = itemAbove(item); above != nullptr) {
        setCurrentItem(above);
    }
    // The tree item is deleted only when the document has removed the folder.
    if (m_doc->RemoveFolder(key)) {
        delete Item(doomed);
        m_doc->SetModified();
    }
}

void CLocalTree::OnRename()
{
    QTreeWidgetItem *item = TakeWorkingItem();
    if (item == nullptr || item == GetRootItem()) {
        return;
    }
    scrollToItem(item);
    editItem(item, 0);
}

bool CLocalTree::OnEndLabelEdit(QTreeWidgetItem *item, const QString &text)
{
    // Returning false makes CLabelDelegate skip the write, so the label keeps its old text.
    if (item == nullptr || item == GetRootItem() || m_doc == nullptr || !IsFolderName(text)) {
        return false;
    }
    const QString from = GetFolderPath(item);
    const QString to = GetItemFolderPath(from, true, nullptr) + text + QLatin1Char('\\');
    if (!m_doc->MoveFolder(from, to)) {
        return false;
    }
    SetBranchKeys(item, from, to);
    m_doc->SetModified();
    return true;
}

void CLocalTree::OnNewFolder()
{
    if (m_doc == nullptr) {
        return;
    }
    QTreeWidgetItem *parent = TakeWorkingItem();
    // With neither a working item nor a caret item, the new folder goes directly below the root.
    const QString parentPath = parent != nullptr ? GetFolderPath(parent) : QStringLiteral("\\");
    const QString base = LoadResString(IdsNewFolder);
    QString candidate;
    for (int n = 1;; ++n) {
        candidate = parentPath + base + (n > 1 ? QStringLiteral("(%1)").arg(n) : QString()) + QLatin1Char('\\');
        NormalizeFolderPath(candidate);
        std::unique_ptr<StreamIO::CIoStream> none;
        if (m_doc->AddFile(none, candidate, DeviceSource, true)) {
            break;
        }
        if (n == 100000) {
            return; // a document that never creates it: give up rather than hang
        }
    }
    m_doc->SetModified();
    // The first folder of an empty tree needs a root, which Rebuild creates from the document's
    // folders.
    if (GetRootItem() == nullptr) {
        Rebuild();
    }
    QTreeWidgetItem *item = InsertPath(candidate);
    scrollToItem(item);
    // The new item opens straight in the label editor, and its name is committed through
    // OnEndLabelEdit.
    editItem(item, 0);
}

bool CLocalTree::EnsureMergedDataFolder()
{
    if (m_doc == nullptr) {
        return false;
    }
    const QString path = GetMergedDataPath();
    std::unique_ptr<StreamIO::CIoStream> none;
    if (m_doc->AddFile(none, path, DeviceSource, true)) {
        if (GetRootItem() == nullptr) {
            Rebuild();
        }
        // Created now: the item is inserted, scrolled into view and remembered for
        // SelectPendingItem.
        QTreeWidgetItem *item = InsertPath(path);
        scrollToItem(item);
        m_pendingItem = Ref(item);
        return true;
    }
    // Already present: the root's children are searched for the name without backslashes, ignoring
    // case. When none matches, m_pendingItem keeps its earlier value.
    const QString name = QString(path).remove(u'\\');
    if (QTreeWidgetItem *root = GetRootItem(); root != nullptr) {
        for (int i = 0; i < root->childCount(); ++i) {
            if (root->child(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) {
                m_pendingItem = Ref(root->child(i));
                break;
            }
        }
    }
    return false;
}

void CLocalTree::SelectPendingItem()
{
    // Does nothing when the remembered item has been deleted. Otherwise selecting it runs
    // OnSelChanged, and then every view is told to update.
    QTreeWidgetItem *item = Item(m_pendingItem);
    if (item == nullptr || m_doc == nullptr) {
        return;
    }
    setCurrentItem(item);
    m_doc->UpdateAllViews(nullptr, -1);
}
