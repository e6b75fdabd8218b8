/*
 * Tests CDeviceDoc's folder map, view and target notification, current-folder state, title and
 * clipboard bookkeeping. Folders are keyed by paths that NormalizeFolderPath wraps in backslashes,
 * and moving or removing a folder carries the keys under it along. Views and targets are
 * RecordingWindow objects that log each message they receive, and the tests compare the logs to
 * check order, who is skipped and which relays are held back.
 */
#include "data/DeviceDoc.h"

#include "tests/data/DocTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Lists the folder keys in map order and checks along the way that each folder's own path matches
// its key.
QStringList Keys(const CDeviceDoc &doc)
{
    QStringList keys;
    for (const auto &[key, folder] : doc.GetFolders()) {
        keys << key;
        EXPECT_EQ(folder->GetPath(), key);
    }
    return keys;
}

void AddFolders(CDeviceDoc &doc, const QStringList &paths)
{
    // AddFolder takes the unique_ptr by reference, and the assertion stops at the first path
    // refused.
    for (const QString &path : paths) {
        auto folder = std::make_unique<CDeviceData>();
        ASSERT_TRUE(doc.AddFolder(path, folder)) << path.toStdString();
    }
}

TEST(DeviceDoc, FolderPathsAreNormalised)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"", "\\"}, {"\\", "\\"}, {"a", "\\a\\"}, {"\\a\\", "\\a\\"}, {"a\\", "\\a\\"}, {"\\a\\b", "\\a\\b\\"},
    };
    for (const auto &c : cases) {
        QString path = QString::fromLatin1(c.in);
        const QString copy = NormalizeFolderPath(path);
        EXPECT_EQ(path, QString::fromLatin1(c.out)) << c.in;
        EXPECT_EQ(copy, path);
    }
}

TEST(DeviceDoc, FoldersAreKeptInKeyOrder)
{
    CDeviceDoc doc;
    AddFolders(doc, {u"\\b\\"_s, u"\\"_s, u"\\a\\x\\"_s, u"\\a\\"_s, u"\\B\\"_s});
    EXPECT_EQ(Keys(doc), (QStringList{u"\\"_s, u"\\B\\"_s, u"\\a\\"_s, u"\\a\\x\\"_s, u"\\b\\"_s}));
    auto again = std::make_unique<CDeviceData>();
    EXPECT_FALSE(doc.AddFolder(QStringLiteral("a"), again)) << "the same key, normalised";
    EXPECT_NE(again, nullptr) << "a refused folder stays with the caller";
    // LookupFolder normalises its argument, and an added folder has the document set as its owner.
    EXPECT_NE(doc.LookupFolder(QStringLiteral("\\a")), nullptr);
    EXPECT_EQ(doc.LookupFolder(QStringLiteral("\\a\\"))->GetOwner(), &doc);
}

TEST(DeviceDoc, RemovingAFolderTakesItsSubfoldersOnly)
{
    CDeviceDoc doc;
    AddFolders(doc, {u"\\a\\"_s, u"\\a\\b\\"_s, u"\\ab\\"_s});
    doc.SetCurrentFolder(doc.LookupFolder(QStringLiteral("\\a\\b\\")), QStringLiteral("\\a\\b\\"), true);
    EXPECT_TRUE(doc.RemoveFolder(QStringLiteral("\\a")));
    EXPECT_EQ(Keys(doc), QStringList{u"\\ab\\"_s});
    EXPECT_EQ(doc.GetCurrentFolder(), nullptr) << "a deleted current folder is not kept";
    EXPECT_EQ(doc.GetSeriesCount(), 0);
    EXPECT_FALSE(doc.RemoveFolder(QStringLiteral("\\a\\")));
}

TEST(DeviceDoc, MovingAFolderReKeysItsSubfolders)
{
    CDeviceDoc doc;
    AddFolders(doc, {u"\\a\\"_s, u"\\a\\b\\"_s, u"\\ab\\"_s});
    CDeviceData *b = doc.LookupFolder(QStringLiteral("\\a\\b\\"));
    doc.SetCurrentFolder(b, QStringLiteral("\\a\\b\\"), true);
    EXPECT_TRUE(doc.MoveFolder(QStringLiteral("\\a\\"), QStringLiteral("\\c")));
    EXPECT_EQ(Keys(doc), (QStringList{u"\\ab\\"_s, u"\\c\\"_s, u"\\c\\b\\"_s}));
    EXPECT_EQ(doc.LookupFolder(QStringLiteral("\\c\\b\\")), b);
    EXPECT_EQ(doc.GetCurrentFolderPath(), QStringLiteral("\\c\\b\\"));

    EXPECT_FALSE(doc.MoveFolder(QStringLiteral("\\c\\"), QStringLiteral("\\ab\\"))) << "onto an existing key";
    EXPECT_FALSE(doc.MoveFolder(QStringLiteral("\\x\\"), QStringLiteral("\\y\\"))) << "no such folder";
    // A subfolder would land on a folder that stays: refused, nothing lost.
    AddFolders(doc, {u"\\d\\b\\"_s});
    EXPECT_FALSE(doc.MoveFolder(QStringLiteral("\\c\\"), QStringLiteral("\\d\\")));
    EXPECT_EQ(Keys(doc), (QStringList{u"\\ab\\"_s, u"\\c\\"_s, u"\\c\\b\\"_s, u"\\d\\b\\"_s}));
}

TEST(DeviceDoc, ViewsHearOfChangesInRegistrationOrderExceptTheSender)
{
    CDeviceDoc doc;
    std::vector<QString> log;
    RecordingWindow a(QStringLiteral("a"), &log);
    RecordingWindow b(QStringLiteral("b"), &log);
    auto c = std::make_unique<RecordingWindow>(QStringLiteral("c"), &log);
    RecordingWindow d(QStringLiteral("d"), &log);
    doc.AddView(&d);
    doc.AddView(&a);
    doc.AddView(c.get());
    doc.AddView(&b);
    doc.AddView(&a); // once is enough

    // a sent the update, so only d, c and b hear it, in the order they were added, and the second
    // registration of a is ignored.
    doc.UpdateAllViews(&a, 3);
    EXPECT_EQ(log, (std::vector<QString>{u"d 1128 3"_s, u"c 1128 3"_s, u"b 1128 3"_s}));

    // A handler may call back into the document and even destroy a view
    // that has not had its turn.
    log.clear();
    d.onMessage = [&] {
        EXPECT_EQ(doc.GetSeriesCount(), 0);
        c.reset();
    };
    // d runs first and destroys c, which is then skipped, while a now hears the update because
    // there is no sender.
    doc.UpdateAllViews(nullptr, -1);
    EXPECT_EQ(log, (std::vector<QString>{u"d 1128 -1"_s, u"a 1128 -1"_s, u"b 1128 -1"_s}));

    EXPECT_TRUE(doc.RemoveView(&a));
    EXPECT_FALSE(doc.RemoveView(&a));
    d.onMessage = nullptr;
    log.clear();
    // SendToTargets also skips the sender, so only a gets the message, logged as 1134, which is
    // 0x400 + 110.
    doc.AddTarget(&a);
    doc.AddTarget(&b);
    doc.SendToTargets(&b, 0x400 + 110);
    EXPECT_EQ(log, std::vector<QString>{u"a 1134 0"_s});
}

TEST(DeviceDoc, ChangingTheCurrentFolderResetsTheSelectionAndMarksTheProject)
{
    CDeviceDoc doc;
    std::vector<QString> log;
    RecordingWindow view(QStringLiteral("v"), &log);
    doc.AddView(&view);
    AddFolders(doc, {u"\\a\\"_s, u"\\b\\"_s});
    // The third argument true makes the change quiet: the project is marked modified but no view
    // is told.
    doc.SetCurrentFolder(doc.LookupFolder(QStringLiteral("\\a\\")), QStringLiteral("\\a\\"), true);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(log.empty()) << "quiet";
    doc.SetSelectedIndex(2);
    // Without it, the selection is reset to -1 and the view receives two messages.
    doc.SetCurrentFolder(doc.LookupFolder(QStringLiteral("\\b\\")), QStringLiteral("\\b\\"));
    EXPECT_EQ(doc.GetSelectedIndex(), -1);
    EXPECT_EQ(log.size(), 2u) << "once for the selection, once for the folder";
}

TEST(DeviceDoc, TitleAndClipboardFormat)
{
    CDeviceDoc doc;
    // With no folders the title is empty, and with a folder but no project path it is Unnamed.
    // With a path, true gives the file name without its extension and false the full path.
    EXPECT_EQ(doc.GetTitle(true), QString());
    AddFolders(doc, {u"\\"_s});
    EXPECT_EQ(doc.GetTitle(true), QStringLiteral("Unnamed"));
    doc.SetProjectPath(QStringLiteral("/data/site.zvm"));
    EXPECT_EQ(doc.GetTitle(true), QStringLiteral("site"));
    EXPECT_EQ(doc.GetTitle(false), QStringLiteral("/data/site.zvm"));

    CDeviceDoc second;
    // The clipboard format is non-zero and the same for a second document.
    EXPECT_NE(doc.GetClipboardFormat(), 0u);
    EXPECT_EQ(second.GetClipboardFormat(), doc.GetClipboardFormat());
}

TEST(DeviceDoc, TheLastClipboardOriginIsTheOnlyOne)
{
    CDeviceDoc doc;
    EXPECT_FALSE(doc.HasClipboardOrigin());
    // Each setter replaces whatever origin was pending, so a paste never finds two.
    doc.SetFolderCopyPending(true);
    doc.SetSeriesCopyPending();
    EXPECT_TRUE(doc.IsSeriesCopyPending());
    EXPECT_FALSE(doc.IsFolderCopyPending()) << "a paste would find both a folder and series";
    doc.SetFolderCutPending(true);
    EXPECT_TRUE(doc.IsFolderCutPending());
    EXPECT_FALSE(doc.IsSeriesCopyPending());
    // Clearing the cut clears the only origin left.
    doc.SetFolderCutPending(false);
    EXPECT_FALSE(doc.HasClipboardOrigin());
}

TEST(DeviceDoc, ARelayedPasteIsNeverRelayedAgain)
{
    CDeviceDoc doc;
    std::vector<QString> log;
    RecordingWindow tree(u"tree"_s, &log);
    RecordingWindow list(u"list"_s, &log);
    doc.AddTarget(&tree);
    doc.AddTarget(&list);
    // Each hands the paste on to the other, as the tree and the list do when
    // the clipboard holds what the other side pastes.
    tree.onAppMessage = [&](const AppMessageEvent &m) {
        EXPECT_TRUE(doc.IsRelayingPaste());
        doc.SendToTargets(&tree, m.id());
    };
    list.onAppMessage = [&](const AppMessageEvent &m) { doc.SendToTargets(&list, m.id()); };
    // list sends the paste, and tree receives and relays it. That relay is held back, so list
    // never receives it, and the flag is clear afterwards.
    doc.SendToTargets(&list, UM_PASTE);
    EXPECT_EQ(log, std::vector<QString>{u"tree 1134 0"_s});
    EXPECT_FALSE(doc.IsRelayingPaste());

    // Other commands are not held back, and a later paste is relayed again.
    log.clear();
    tree.onAppMessage = nullptr;
    list.onAppMessage = [&](const AppMessageEvent &) { doc.SendToTargets(&list, UM_COPY); };
    // This time list receives the paste and sends UM_COPY, which reaches tree without being held
    // back.
    doc.SendToTargets(&tree, UM_PASTE);
    EXPECT_EQ(log, (std::vector<QString>{u"list 1134 0"_s, u"tree 1133 0"_s}));
}

} // namespace
