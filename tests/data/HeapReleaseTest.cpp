// A close gives the freed memory back only after a delay, so that the next
// open soon after reuses it; an open in between keeps it.
#include "data/DeviceDoc.h"
#include "data/HeapRelease.h"

#include "tests/data/ProjectBytes.h"
#include "tests/data/ProjectTestSupport.h"
#include "tests/streams/StreamFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

namespace {

class HeapReleaseTest : public StreamLayerTest
{
protected:
    void SetUp() override
    {
        StreamLayerTest::SetUp();
        HeapRelease::SetDelay(std::chrono::milliseconds(50));
        using namespace ProjectBytes;
        path = KvTest::NewTempFolder(QStringLiteral("heap")) + QStringLiteral("/p.zvm");
        ProjectTest::WriteFile(path, ProjectTest::ToQt(OneFolder(u"\\", {Record(u"Wall", CoverBlock(3, 60))}).Build()));
    }
    void TearDown() override
    {
        HeapRelease::GiveBackNow();
        HeapRelease::SetDelay(std::chrono::milliseconds(30000));
        StreamLayerTest::TearDown();
    }

    QString path;
    ProjectTest::CScriptedUser user;
};

} // namespace

TEST_F(HeapReleaseTest, CloseGivesBackAfterTheDelayUnlessAnOpenComesFirst)
{
    CDeviceDoc doc;
    ASSERT_TRUE(doc.OpenProject(path, false));
    EXPECT_FALSE(HeapRelease::Pending());
    ASSERT_TRUE(doc.CloseProject());
    EXPECT_TRUE(HeapRelease::Pending());

    // The next open takes the memory: nothing is given back under it.
    ASSERT_TRUE(doc.OpenProject(path, false));
    EXPECT_FALSE(HeapRelease::Pending());

    ASSERT_TRUE(doc.CloseProject());
    EXPECT_TRUE(KvTest::WaitUntil([] {
        QCoreApplication::processEvents();
        return !HeapRelease::Pending();
    }));
}

TEST_F(HeapReleaseTest, NothingIsScheduledWithoutAProjectOrWhenAnotherOpensAtOnce)
{
    CDeviceDoc doc;
    ASSERT_TRUE(doc.CloseProject());
    EXPECT_FALSE(HeapRelease::Pending());
    ASSERT_TRUE(doc.OpenProject(path, false));
    ASSERT_TRUE(doc.CloseProject(false));
    EXPECT_FALSE(HeapRelease::Pending());
}

TEST_F(HeapReleaseTest, AThreadWithoutTheEventLoopGivesBackAtOnce)
{
    std::thread worker([] { HeapRelease::GiveBackLater(); });
    worker.join();
    EXPECT_FALSE(HeapRelease::Pending());
}
