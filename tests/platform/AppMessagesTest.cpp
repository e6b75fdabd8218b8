/*
 * Checks the application's message layer: the fixed message ids, packing a four-part version into
 * wParam and lParam, ids registered by name, and posting versus sending to a QObject. Recorder
 * collects each AppMessageEvent it receives and answers with its wParam plus one, so the results
 * of sends can be checked.
 */
#include "platform/AppMessages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <thread>
#include <vector>

namespace {

struct Received
{
    unsigned id;
    WParam wParam;
    LParam lParam;
};

class Recorder : public QObject
{
public:
    std::vector<Received> messages;

    bool event(QEvent *e) override
    {
        // Other events go to QObject's own handling, so only app messages are recorded.
        if (e->type() != AppMessageEvent::EventType()) {
            return QObject::event(e);
        }
        auto *message = static_cast<AppMessageEvent *>(e);
        messages.push_back({message->id(), message->wParam(), message->lParam()});
        // This result is what SendAppMessage returns: 41 gives 42, and a wParam of -1 gives 0.
        message->setResult(static_cast<std::int64_t>(message->wParam()) + 1);
        return true;
    }
};

} // namespace

TEST(AppMessages, IdsKeepTheirNumbers)
{
    EXPECT_EQ(UM_PRINT, 0x464u);
    EXPECT_EQ(UM_DOC_CHANGED, 0x468u);
    EXPECT_EQ(UM_DELETE_SERIES, 0x473u);
    EXPECT_EQ(UM_APP_VERSION, 0x475u);
    EXPECT_EQ(UM_MAX_ACTIVE_LIMIT, 0x47Bu);
    EXPECT_EQ(UM_MIN_PASSIVE_LIMIT, 0x47Du);
    EXPECT_EQ(UM_MERGE_CLOSED, 0x47Fu);
}

TEST(AppMessages, VersionTravelsAsFourWords)
{
    const struct
    {
        std::uint64_t version;
        WParam wParam;
        LParam lParam;
    } cases[] = {
        {0x0002000300000000, 0x00030002, 0},          // 2.3.0.0
        {0x0001000200030004, 0x00020001, 0x00040003}, // 1.2.3.4
        {0x0002000000000000, 0x00000002, 0},          // 2.0.0.0 is a version, not "none"
        {0xFFFF0001FFFE8000, 0x0001FFFF, 0x8000FFFE}, // top bits stay unsigned
        {0, 0, 0},                                    // none
    };
    for (const auto &c : cases) {
        const TVersionMessage packed = PackVersionMessage(c.version);
        EXPECT_EQ(packed.wParam, c.wParam) << std::hex << c.version;
        EXPECT_EQ(packed.lParam, c.lParam) << std::hex << c.version;
        EXPECT_EQ(UnpackVersionMessage(c.wParam, c.lParam), c.version) << std::hex << c.version;
    }
    // Only the low 32 bits carry words.
    EXPECT_EQ(UnpackVersionMessage(0xABCD000000030002, -1), 0x0002000300000000 | 0xFFFFFFFF);
}

TEST(AppMessages, RegisteredIdsAreSharedPerName)
{
    // Registered ids start at 0xC000; names compare without regard to case, and another thread
    // gets the same id back.
    const unsigned logo = RegisterWindowMessage(QStringLiteral("OnLogoClick"));
    EXPECT_GE(logo, 0xC000u);
    EXPECT_EQ(LogoClickMessage, logo);
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("onlogoclick")), logo);
    unsigned fromThread = 0;
    std::thread([&] { fromThread = RegisterWindowMessage(QStringLiteral("OnLogoClick")); }).join();
    EXPECT_EQ(fromThread, logo);
    const unsigned other = RegisterWindowMessage(QStringLiteral("SomethingElse"));
    EXPECT_GE(other, 0xC000u);
    EXPECT_NE(other, logo);
    // An empty name yields 0.
    EXPECT_EQ(RegisterWindowMessage(QString()), 0u);
}

TEST(AppMessages, PostedMessageArrivesWithItsParameters)
{
    Recorder receiver;
    ASSERT_TRUE(PostAppMessage(&receiver, UM_POTENTIAL_MIN, 3, -350));
    // A post from another thread is queued too, and sendPostedEvents delivers it in order after
    // the first.
    std::thread([&] { PostAppMessage(&receiver, UM_APP_VERSION, 0x00030002, 0); }).join();
    EXPECT_TRUE(receiver.messages.empty()); // queued, not delivered yet
    QCoreApplication::sendPostedEvents(&receiver);
    ASSERT_EQ(receiver.messages.size(), 2u);
    EXPECT_EQ(receiver.messages[0].id, UM_POTENTIAL_MIN);
    EXPECT_EQ(receiver.messages[0].wParam, 3u);
    EXPECT_EQ(receiver.messages[0].lParam, -350);
    EXPECT_EQ(receiver.messages[1].id, UM_APP_VERSION);
    EXPECT_EQ(receiver.messages[1].wParam, 0x00030002u);
    // Posting to null fails, and sending to null returns 0.
    EXPECT_FALSE(PostAppMessage(nullptr, UM_PRINT));
}

TEST(AppMessages, SentMessageRunsAtOnceAndReturnsTheResult)
{
    Recorder receiver;
    EXPECT_EQ(SendAppMessage(&receiver, UM_DOC_CHANGED, static_cast<WParam>(-1)), 0);
    ASSERT_EQ(receiver.messages.size(), 1u);
    EXPECT_EQ(static_cast<int>(receiver.messages[0].wParam), -1);
    EXPECT_EQ(SendAppMessage(&receiver, LogoClickMessage, 41), 42);
    EXPECT_EQ(SendAppMessage(nullptr, UM_PRINT), 0);
}
