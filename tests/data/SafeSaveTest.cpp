#include "data/SafeSave.h"

#include "data/DeviceDoc.h"
#include "streams/ZVArchive.h"
#include "tests/data/ProjectBytes.h"
#include "tests/data/ProjectTestSupport.h"
#include "tests/streams/StreamFixture.h"
#include "tests/support/ChildBody.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace ProjectBytes;
using namespace ProjectTest;

namespace {

// The child's part of a killed save: writes half of the bytes of the file
// `source` into a safe save of `target`, says so, and waits to be killed.
// Arguments: target, source, "unnamed" or "named" temporary files.
int SaveHalfAndStall(const QStringList &arguments)
{
    QFile source(arguments.value(1));
    if (!source.open(QIODevice::ReadOnly)) {
        return 2;
    }
    const QByteArray bytes = source.readAll();
    SafeSave::SetUnnamedTemporaryAllowed(arguments.value(2) == u"unnamed"_qs);
    StreamIO::InitStreamIO();
    SafeSave::Save(arguments.value(0), [&](StreamIO::CZVArchive &archive) {
        archive.WriteBytes(bytes.constData(), static_cast<std::uint32_t>(bytes.size() / 2));
        archive.Flush();
        KvTest::Say("half written");
        for (;;) {
            ::pause();
        }
        return true;
    });
    return 1;
}
const KvTest::ChildBody saveHalfAndStall("SaveHalfAndStall", &SaveHalfAndStall);

class SafeSaves : public StreamLayerTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        StreamLayerTest::SetUp();
        folder = KvTest::NewTempFolder(QStringLiteral("safesave"));
        path = folder + u"/site.zvm"_qs;
        SafeSave::SetUnnamedTemporaryAllowed(GetParam());
    }
    void TearDown() override
    {
        SafeSave::SetUnnamedTemporaryAllowed(true);
        StreamLayerTest::TearDown();
    }

    // Saves the bytes of the file `source` to path in a child process that is
    // killed with SIGKILL once half of them reached the temporary file.
    void KillDuringSave(const QString &source)
    {
        KvTest::ChildProcess child;
        ASSERT_TRUE(KvTest::StartChildBody(child, "SaveHalfAndStall",
                                           {path, source, GetParam() ? u"unnamed"_qs : u"named"_qs}));
        ASSERT_EQ(child.ReadLine(60000), QByteArray("half written"));
        child.Kill();
    }

    QString folder;
    QString path;
    CScriptedUser user;
};

TEST_P(SafeSaves, KilledSaveKeepsTheProjectAndLeavesNoTemporaryFile)
{
    const QByteArray old = ToQt(OneFolder(u"\\Site\\", {Record(u"Old", CoverBlock())}).Build());
    WriteFile(path, old);
    const QByteArray next = ToQt(OneFolder(u"\\Site\\", {Record(u"New", CoverBlock(4, 400))}).Build());

    const QString nextFile = KvTest::NewTempFolder(u"next"_qs) + u"/next.zvm"_qs;
    WriteFile(nextFile, next);
    KillDuringSave(nextFile);
    EXPECT_EQ(ReadFile(path), old);
    if (!GetParam()) {
        // Without unnamed files the killed save left its temporary file.
        const QStringList left = FilesBelow(folder);
        ASSERT_EQ(left.size(), 2);
        EXPECT_TRUE(left[1].startsWith(u"site.zvm.~"_qs));
    }
    // A save of another instance, still writing: its file is locked.
    const QString running = folder + u"/site.zvm.~00beef"_qs;
    WriteFile(running, "being written");
    const int writer = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);

    // Opening the project clears what dead writers left, not the living one's.
    CDeviceDoc doc;
    ASSERT_TRUE(doc.OpenProject(path, false));
    EXPECT_EQ(doc.LookupFolder(u"\\Site\\"_qs)->GetFileName(0), u"Old"_qs);
    EXPECT_EQ(FilesBelow(folder), (QStringList{u"site.zvm"_qs, u"site.zvm.~00beef"_qs}));
    ::close(writer);

    // The next save of the same target finishes cleanly and tidies up.
    WriteFile(folder + u"/other.zvm.~00abcd"_qs, "not ours");
    ASSERT_TRUE(SafeSave::Save(path, [&](StreamIO::CZVArchive &archive) {
        archive.WriteBytes(next.constData(), static_cast<std::uint32_t>(next.size()));
        return true;
    }));
    EXPECT_EQ(ReadFile(path), next);
    EXPECT_EQ(FilesBelow(folder), (QStringList{u"other.zvm.~00abcd"_qs, u"site.zvm"_qs}));
}

INSTANTIATE_TEST_SUITE_P(Temporary, SafeSaves, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Unnamed" : "Named"; });

} // namespace
