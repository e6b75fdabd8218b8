/*
 * Checks `CLocalTree`, the folder tree inside `CLeftView`, against a `CDeviceDoc`. The fixture
 * adds folders by key and attaches the view. It then drives the tree with app messages sent for a
 * chosen working item, with inline renames through the item delegate, and with real key presses.
 * Outcomes are read from the document's folder keys, from the tree's items, and from the string
 * ids the scripted user was shown. `ListStandIn` joins the document's command targets to play the
 * measurement list. It pastes series itself and passes a pending folder paste back to the other
 * targets.
 */
#include "app/LeftView.h"
#include "app/LocalTree.h"
#include "data/DeviceDoc.h"
#include "platform/AppMessages.h"

#include "tests/data/ProjectTestSupport.h"
#include "tests/streams/StreamFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidgetItemIterator>

using namespace SeriesSupport;
using namespace Qt::StringLiterals;

namespace {

// A command target standing in for the measurement list: it pastes series
// and hands a folder paste on to the others, as the list page does.
class ListStandIn : public QObject
{
public:
    // Registers with the document on construction and removes itself on destruction. So the
    // document holds it only while it exists.
    explicit ListStandIn(CDeviceDoc *doc) : m_doc(doc) { doc->AddTarget(this); }
    ~ListStandIn() override { m_doc->RemoveTarget(this); }

    // Every app message is consumed (returns true), but only `UM_PASTE` does anything. Other
    // events go to `QObject`.
    bool event(QEvent *e) override
    {
        if (e->type() != AppMessageEvent::EventType()) {
            return QObject::event(e);
        }
        if (static_cast<AppMessageEvent *>(e)->id() == UM_PASTE) {
            ++pastes;
            // With a folder copy or cut pending, the paste is sent on to the other targets, with
            // this object named as the sender. The tree then does it, as at 835. Otherwise the
            // document pastes the copied series.
            if (m_doc->IsFolderCopyPending() || m_doc->IsFolderCutPending()) {
                m_doc->SendToTargets(this, UM_PASTE);
            } else {
                m_doc->Paste();
            }
        }
        return true;
    }

    // Counts every `UM_PASTE` received, whether forwarded or done here.
    int pastes = 0;

private:
    CDeviceDoc *m_doc;
};

class LocalTree : public StreamLayerTest
{
protected:
    void SetUp() override
    {
        StreamLayerTest::SetUp();
        // The document must be set before `GetTree` returns the tree that shows it.
        view.SetDocument(&doc);
        tree = view.GetTree();
        ASSERT_NE(tree, nullptr);
    }

    void TearDown() override
    {
        // The document is cleared before the stream layer is torn down.
        doc.Clear();
        StreamLayerTest::TearDown();
    }

    void AddFolders(const QStringList &paths)
    {
        for (const QString &path : paths) {
            auto folder = std::make_unique<CDeviceData>();
            // `AddFolder` returns false for a key it refuses, and the test stops at the first one.
            ASSERT_TRUE(doc.AddFolder(path, folder)) << path.toStdString();
        }
        // The tree is rebuilt once, after all folders are added.
        doc.UpdateAllViews(nullptr, -1);
    }

    QStringList Keys() const
    {
        QStringList keys;
        for (const auto &[key, folder] : doc.GetFolders()) {
            keys << key;
        }
        return keys;
    }

    // Every item as "path=key" in tree order (key empty when none stored).
    QStringList Items() const
    {
        QStringList items;
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
            items << CMultiTree::GetItemPath(*it) + u'=' + (*it)->data(0, CMultiTree::DataRole).toString();
        }
        return items;
    }

    // Linear search by folder path. A missing key is reported as a test failure, and the function
    // returns nullptr.
    QTreeWidgetItem *Item(const QString &key) const
    {
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
            if (tree->GetFolderPath(*it) == key) {
                return *it;
            }
        }
        ADD_FAILURE() << "no item " << key.toStdString();
        return nullptr;
    }

    // Sets the item the command applies to, as a context menu would, then sends the message to the
    // tree.
    void Command(unsigned message, const QString &key)
    {
        tree->SetWorkingItem(Item(key));
        SendAppMessage(tree, message);
    }

    // Passes the text to the delegate, as an edit ending would. It returns false when the label
    // stays as it was, which is how refused names show.
    bool Rename(const QString &key, const QString &text)
    {
        QTreeWidgetItem *item = Item(key);
        const QString before = item->text(0);
        QLineEdit editor;
        editor.setText(text);
        tree->itemDelegate()->setModelData(&editor, tree->model(), IndexOf(item));
        return item->text(0) != before;
    }

    // Gathers the row of each item from `item` up to the top level, then goes down through the
    // model. For example, B as the first child of top-level row 0 gives rows [0, 0].
    QModelIndex IndexOf(QTreeWidgetItem *item) const
    {
        QModelIndex index;
        QList<int> rows;
        for (QTreeWidgetItem *i = item; i != nullptr; i = i->parent()) {
            rows.prepend(i->parent() != nullptr ? i->parent()->indexOfChild(i) : tree->indexOfTopLevelItem(i));
        }
        for (int row : rows) {
            index = tree->model()->index(row, 0, index);
        }
        return index;
    }

    ProjectTest::CScriptedUser user;
    CDeviceDoc doc;
    CLeftView view{nullptr};
    CLocalTree *tree = nullptr;
};

TEST_F(LocalTree, ShowsOneItemPerPathComponentBelowTheProjectRoot)
{
    // Without a project path, the root item is labelled "Unnamed". Each entry is "item path=stored
    // key".
    AddFolders({u"\\"_s, u"\\A\\"_s, u"\\A\\B\\"_s, u"\\C\\"_s});
    EXPECT_EQ(Items(), (QStringList{u"\\Unnamed\\=\\"_s, u"\\Unnamed\\A\\=\\A\\"_s, u"\\Unnamed\\A\\B\\=\\A\\B\\"_s,
                                    u"\\Unnamed\\C\\=\\C\\"_s}));
    EXPECT_EQ(tree->currentItem(), tree->GetRootItem());
    EXPECT_FALSE(tree->IsMultiSelect());
    EXPECT_FALSE(tree->IsDragDropEnabled());

    // Once a project path is set, the root shows the file name and stays the only top-level item.
    doc.SetProjectPath(u"/work/Site1.zvm"_s);
    doc.UpdateAllViews(nullptr, -1);
    EXPECT_EQ(tree->GetRootItem()->text(0), u"Site1.zvm"_s);
    EXPECT_EQ(tree->topLevelItemCount(), 1);

    // Changing the tree's current item changes the document's current folder.
    tree->setCurrentItem(Item(u"\\A\\B\\"_s));
    EXPECT_EQ(doc.GetCurrentFolderPath(), u"\\A\\B\\"_s);
    EXPECT_EQ(doc.GetCurrentFolder(), doc.LookupFolder(u"\\A\\B\\"_s));

    doc.Clear();
    doc.UpdateAllViews(nullptr, -1);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(LocalTree, SplitsFolderPaths)
{
    QString rest;
    EXPECT_EQ(CLocalTree::GetItemFolderPath(u"\\A\\B\\"_s, true, &rest), u"\\A\\"_s);
    EXPECT_EQ(rest, u"B"_s);
    EXPECT_EQ(CLocalTree::GetItemFolderPath(u"\\A\\B\\"_s, false, &rest), u"\\B\\"_s);
    EXPECT_EQ(rest, u"A"_s);
    EXPECT_EQ(CLocalTree::GetMergedDataPath(), u"\\Merged_Data\\"_s);
}

TEST_F(LocalTree, PastingACopiedFolderRenamesItWhereverItsNameIsTaken)
{
    AddFolders({u"\\"_s, u"\\A\\"_s, u"\\A\\B\\"_s, u"\\X\\"_s, u"\\X\\A\\"_s});
    ASSERT_TRUE(AddBlock(*doc.LookupFolder(u"\\A\\"_s), TMeasSeries::KindCover, CoverBlock(1, 10), u"S1"_s));

    Command(UM_COPY, u"\\A\\"_s);
    EXPECT_TRUE(doc.IsFolderCopyPending());
    Command(UM_PASTE, u"\\"_s);
    EXPECT_EQ(Keys(), (QStringList{u"\\"_s, u"\\A(2)\\"_s, u"\\A(2)\\B\\"_s, u"\\A\\"_s, u"\\A\\B\\"_s, u"\\X\\"_s,
                                   u"\\X\\A\\"_s}));
    EXPECT_EQ(doc.LookupFolder(u"\\A(2)\\"_s)->GetSeriesCount(), 1);
    EXPECT_TRUE(doc.IsModified());

    // Into itself or below it: refused, nothing changes.
    const QStringList before = Keys();
    // The target is below the source, and then the source itself: each is refused once with
    // `IdsPasteIntoItself`.
    Command(UM_PASTE, u"\\A\\B\\"_s);
    Command(UM_PASTE, u"\\A\\"_s);
    EXPECT_EQ(user.messages, (std::vector<StringId>{IdsPasteIntoItself, IdsPasteIntoItself}));
    EXPECT_EQ(Keys(), before);

    // Where another folder of that name is: a renamed copy, in the project
    // and in its file.
    Command(UM_PASTE, u"\\X\\"_s);
    EXPECT_TRUE(doc.LookupFolder(u"\\X\\A(2)\\"_s) != nullptr);
    EXPECT_TRUE(doc.LookupFolder(u"\\X\\A(2)\\B\\"_s) != nullptr);
    EXPECT_EQ(Item(u"\\X\\A(2)\\"_s)->text(0), u"A(2)"_s);
    const QString path = KvTest::NewTempFolder(u"tree"_s) + u"/saved.zvm"_s;
    ASSERT_TRUE(doc.SaveToFile(path));
    CDeviceDoc reread;
    ASSERT_TRUE(reread.OpenProject(path, false));
    ASSERT_NE(reread.LookupFolder(u"\\X\\A(2)\\"_s), nullptr);
    EXPECT_EQ(reread.LookupFolder(u"\\X\\A(2)\\"_s)->GetSeriesCount(), 1);
    reread.Clear();

    // Every item that stands for a folder holds its key.
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
        // The root item stores "\" as its key. Every other item stores the same path as the tree
        // computes for it.
        EXPECT_EQ((*it)->data(0, CMultiTree::DataRole).toString(),
                  (*it)->parent() == nullptr ? u"\\"_s : tree->GetFolderPath(*it));
        EXPECT_TRUE(doc.LookupFolder(tree->GetFolderPath(*it)) != nullptr)
            << CMultiTree::GetItemPath(*it).toStdString();
    }
}

TEST_F(LocalTree, PastingACutFolderMovesItUnlessItsNameIsThere)
{
    AddFolders({u"\\"_s, u"\\A\\"_s, u"\\A\\B\\"_s, u"\\A\\B\\C\\"_s, u"\\X\\"_s, u"\\X\\B\\"_s});
    Command(UM_CUT, u"\\A\\B\\"_s);
    EXPECT_TRUE(tree->IsCut(Item(u"\\A\\B\\"_s)));
    EXPECT_TRUE(doc.IsFolderCutPending());

    const QStringList before = Keys();
    Command(UM_PASTE, u"\\A\\"_s);       // its own parent
    Command(UM_PASTE, u"\\X\\"_s);       // \X\B\ is there: the document refuses
    Command(UM_PASTE, u"\\A\\B\\C\\"_s); // below itself
    EXPECT_EQ(user.messages, (std::vector<StringId>{IdsNameExists, IdsNameExists, IdsPasteIntoItself}));
    EXPECT_EQ(Keys(), before);
    // The refused pastes clear the cut mark on the item, yet the paste into the root at 707 still
    // moves the folder.
    EXPECT_FALSE(tree->IsCut(Item(u"\\A\\B\\"_s)));

    Command(UM_PASTE, u"\\"_s);
    EXPECT_EQ(Keys(), (QStringList{u"\\"_s, u"\\A\\"_s, u"\\B\\"_s, u"\\B\\C\\"_s, u"\\X\\"_s, u"\\X\\B\\"_s}));
    EXPECT_EQ(Items(), (QStringList{u"\\Unnamed\\=\\"_s, u"\\Unnamed\\A\\=\\A\\"_s, u"\\Unnamed\\X\\=\\X\\"_s,
                                    u"\\Unnamed\\X\\B\\=\\X\\B\\"_s, u"\\Unnamed\\B\\=\\B\\"_s,
                                    u"\\Unnamed\\B\\C\\=\\B\\C\\"_s}));
}

TEST_F(LocalTree, NewFoldersAreNumberedAndOpenForRenaming)
{
    tree->show();
    // Starting from an empty document, the first new folder also brings the root key "\". The
    // folder is left open for label editing.
    SendAppMessage(tree, UM_NEW_FOLDER);
    EXPECT_EQ(Keys(), (QStringList{u"\\"_s, u"\\New folder\\"_s}));
    EXPECT_TRUE(tree->IsEditingLabel());
    tree->setCurrentItem(tree->GetRootItem());
    SendAppMessage(tree, UM_NEW_FOLDER);
    // A second new folder under the root gets "(2)" appended to the default name.
    EXPECT_EQ(Keys(), (QStringList{u"\\"_s, u"\\New folder(2)\\"_s, u"\\New folder\\"_s}));
    EXPECT_EQ(tree->GetRootItem()->text(0), u"Unnamed"_s);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(LocalTree, RenamingKeepsTheOldLabelForNamesAFolderCannotHave)
{
    AddFolders({u"\\"_s, u"\\A\\"_s, u"\\A\\B\\"_s, u"\\C\\"_s});
    // Refused names: empty, spaces only, either slash, "." and "..", and "C", which a sibling
    // already has.
    for (const QString &text : {u""_s, u"  "_s, u"a\\b"_s, u"a/b"_s, u"."_s, u".."_s, u"C"_s}) {
        EXPECT_FALSE(Rename(u"\\A\\"_s, text)) << text.toStdString();
    }
    EXPECT_EQ(Keys(), (QStringList{u"\\"_s, u"\\A\\"_s, u"\\A\\B\\"_s, u"\\C\\"_s}));

    EXPECT_TRUE(Rename(u"\\A\\"_s, u"Z"_s));
    EXPECT_EQ(Keys(), (QStringList{u"\\"_s, u"\\C\\"_s, u"\\Z\\"_s, u"\\Z\\B\\"_s}));
    EXPECT_EQ(Item(u"\\Z\\B\\"_s)->data(0, CMultiTree::DataRole).toString(), u"\\Z\\B\\"_s);

    // The root's label is not the project's to rename.
    EXPECT_FALSE(tree->GetRootItem()->flags().testFlag(Qt::ItemIsEditable));
}

TEST_F(LocalTree, DeletingAsksAndSelectsTheItemAbove)
{
    AddFolders({u"\\"_s, u"\\A\\"_s, u"\\A\\B\\"_s, u"\\C\\"_s});
    user.answer = IDNO;
    Command(UM_DELETE, u"\\C\\"_s);
    Command(UM_DELETE, u"\\"_s);
    EXPECT_EQ(user.messages, std::vector<StringId>{IdsAskDelete});
    EXPECT_EQ(Keys().size(), 4);

    user.answer = IDYES;
    tree->expandAll();
    Command(UM_DELETE, u"\\C\\"_s);
    EXPECT_EQ(Keys(), (QStringList{u"\\"_s, u"\\A\\"_s, u"\\A\\B\\"_s}));
    EXPECT_EQ(tree->currentItem(), Item(u"\\A\\B\\"_s));
    EXPECT_EQ(doc.GetCurrentFolderPath(), u"\\A\\B\\"_s);
    Command(UM_DELETE, u"\\A\\"_s);
    EXPECT_EQ(Keys(), QStringList{u"\\"_s});
    EXPECT_EQ(tree->GetRootItem()->childCount(), 0);
}

TEST_F(LocalTree, KeysActOnlyWhileNoLabelIsEdited)
{
    AddFolders({u"\\"_s, u"\\A\\"_s, u"\\C\\"_s});
    tree->show();
    tree->setFocus();
    tree->setCurrentItem(Item(u"\\A\\"_s));

    // Ctrl+X marks a folder cut. Ctrl+C then replaces that with a copy.
    QTest::keyClick(tree, Qt::Key_X, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(doc.IsFolderCutPending());
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(doc.IsFolderCopyPending());

    QTest::keyClick(tree, Qt::Key_F2);
    QApplication::processEvents();
    ASSERT_TRUE(tree->IsEditingLabel());
    auto *editor = tree->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // While the label editor has focus, Ctrl+X and Ctrl+V must reach the editor. So the pending
    // copy stays and no folder is pasted.
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(doc.IsFolderCopyPending()) << "a key meant for the editor cut the folder";
    EXPECT_EQ(Keys().size(), 3) << "a key meant for the editor pasted";
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();

    user.answer = IDNO;
    // Once editing has ended, Delete acts on the tree again and asks its question.
    QTest::keyClick(tree, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(user.messages, std::vector<StringId>{IdsAskDelete});
}

TEST_F(LocalTree, ContextMenuOffersFolderCommandsAndPasteOnlyWithSomethingToPaste)
{
    AddFolders({u"\\"_s, u"\\A\\"_s});
    // Lists each menu entry's text: "-" for a separator and " (off)" for a disabled action. It
    // also requires an icon on every action.
    const auto entries = [&](QTreeWidgetItem *item) {
        QMenu menu;
        tree->FillContextMenu(menu, item);
        QStringList texts;
        for (QAction *action : menu.actions()) {
            texts << (action->isSeparator() ? u"-"_s : action->text() + (action->isEnabled() ? u""_s : u" (off)"_s));
            EXPECT_TRUE(action->isSeparator() || !action->icon().isNull());
        }
        return texts;
    };
    EXPECT_EQ(entries(Item(u"\\A\\"_s)), (QStringList{u"Cut"_s, u"Copy"_s, u"Paste (off)"_s, u"-"_s, u"Delete"_s,
                                                      u"Rename"_s, u"-"_s, u"New folder"_s}));
    // A pending series copy enables Paste. The root, and a click on no item, offer only Paste and
    // New folder.
    doc.SetSeriesCopyPending();
    EXPECT_EQ(entries(tree->GetRootItem()), (QStringList{u"Paste"_s, u"-"_s, u"New folder"_s}));
    EXPECT_EQ(entries(nullptr), (QStringList{u"Paste"_s, u"-"_s, u"New folder"_s}));
}

TEST_F(LocalTree, SeriesCopiedAfterAFolderArriveOnceInTheTargetFolder)
{
    AddFolders({u"\\"_s, u"\\A\\"_s, u"\\C\\"_s});
    ASSERT_TRUE(AddBlock(*doc.LookupFolder(u"\\A\\"_s), TMeasSeries::KindCover, CoverBlock(1, 10), u"S1"_s));
    ListStandIn list(&doc);

    Command(UM_COPY, u"\\A\\"_s);
    tree->setCurrentItem(Item(u"\\A\\"_s));
    ASSERT_TRUE(doc.CopyToClipboard({1}));
    Command(UM_PASTE, u"\\C\\"_s);
    EXPECT_EQ(list.pastes, 1);
    EXPECT_EQ(doc.LookupFolder(u"\\C\\"_s)->GetSeriesCount(), 1);
    EXPECT_EQ(doc.LookupFolder(u"\\A\\"_s)->GetSeriesCount(), 1);
    EXPECT_EQ(doc.GetCurrentFolderPath(), u"\\A\\"_s) << "the shown folder is restored";
    EXPECT_EQ(Keys(), (QStringList{u"\\"_s, u"\\A\\"_s, u"\\C\\"_s}));

    // A folder paste the list hands over is done by the tree, once.
    Command(UM_COPY, u"\\C\\"_s);
    tree->setCurrentItem(Item(u"\\A\\"_s));
    SendAppMessage(&list, UM_PASTE);
    EXPECT_EQ(Keys(), (QStringList{u"\\"_s, u"\\A\\"_s, u"\\A\\C\\"_s, u"\\C\\"_s}));
}

TEST_F(LocalTree, TheMergedDataFolderIsMadeOnceAndThenFound)
{
    AddFolders({u"\\"_s, u"\\A\\"_s});
    // True the first time, when the folder is created, and false once it is found.
    EXPECT_TRUE(tree->EnsureMergedDataFolder());
    EXPECT_FALSE(tree->EnsureMergedDataFolder());
    EXPECT_EQ(tree->GetRootItem()->childCount(), 2);
    // Selects the item left pending by the call above, here the new merged-data folder, which also
    // becomes the document's current folder.
    tree->SelectPendingItem();
    EXPECT_EQ(tree->currentItem(), Item(u"\\Merged_Data\\"_s));
    EXPECT_EQ(doc.GetCurrentFolderPath(), u"\\Merged_Data\\"_s);
}

} // namespace
