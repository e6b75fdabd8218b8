/*
 * Checks the hooks that route message boxes and the device wizard through Qt. A question asked on
 * a worker thread must be shown on the UI thread, with the owner from the supplied callback, and
 * its button must map back to the platform answer code. Other tests check the title used when none
 * is given, the pointer over a box shown under a wait cursor, and that the wizard Connect opens is
 * parented to and centred on the owner window. The fixture keeps both hook slots for its lifetime,
 * and AnswerNextBox queues a RunWhenShown callback that records the box and answers it.
 */
#include "UiFixture.h"

#include "device/DeviceConnection.h"
#include "device/ui/ApplicationIdentity.h"
#include "device/ui/DevSelectSheet.h"
#include "device/ui/MessageBoxHook.h"
#include "platform/UiHooks.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QThread>

#include <future>
#include <thread>

namespace {

class MessageBoxHookTest : public ::testing::Test
{
protected:
    const HookSlot<MessageBoxHook>::Scoped m_keptBoxes = MessageBoxSlot().Keep();
    const HookSlot<DeviceWizardFactory>::Scoped m_keptWizard = DeviceWizardSlot().Keep();

    // Answers the next message box by the button `answer` (none: Escape)
    // and records what the box showed and on which thread.
    struct ScriptedBox
    {
        QString text;
        QString title;
        QWidget *parent = nullptr;
        bool onUiThread = false;
        bool shown = false;
    };

    static void AnswerNextBox(ScriptedBox &seen, QMessageBox::StandardButton answer)
    {
        // seen is captured by reference, so it must outlive the box; each caller keeps it on the
        // stack until the box has closed.
        RunWhenShown<QMessageBox>([&seen, answer](QMessageBox *box) {
            seen.shown = true;
            seen.text = box->text();
            seen.title = box->windowTitle();
            seen.parent = box->parentWidget();
            seen.onUiThread = QThread::currentThread() == qApp->thread();
            // NoButton stands for pressing Escape, to check the answer a dismissed box gives.
            if (answer == QMessageBox::NoButton) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->button(answer)->click();
            }
        });
    }
};

TEST_F(MessageBoxHookTest, AWorkerQuestionIsAnsweredOnTheUiThreadByTheBox)
{
    // Each row holds the box's flag bits, the button to press and the code ShowMessageBox must
    // return.
    const struct
    {
        unsigned flags;
        QMessageBox::StandardButton click;
        int expected;
    } cases[] = {
        {MB_RETRYCANCEL | MB_ICONQUESTION, QMessageBox::Retry, IDRETRY},
        {MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::Yes, IDYES},
        {MB_YESNO, QMessageBox::NoButton, IDNO}, // Escape gives the cautious answer
        {MB_OK | MB_ICONERROR, QMessageBox::Ok, IDOK},
    };
    QWidget owner;
    // The owner callback makes every box a child of owner, which the test checks through
    // seen.parent.
    InstallMessageBoxHook([&owner] { return &owner; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        ScriptedBox seen;
        AnswerNextBox(seen, c.click);
        // The box is requested from another thread. The UI thread keeps spinning in qWaitFor, so
        // the hook can show the box there.
        std::future<int> answer = std::async(std::launch::async, [&] {
            return ShowMessageBox(QStringLiteral("No device found. Retry?"), QStringLiteral("Search"), c.flags);
        });
        // Polling the future with a zero wait keeps the event loop running between checks.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
        EXPECT_EQ(answer.get(), c.expected);
        EXPECT_TRUE(seen.shown);
        EXPECT_TRUE(seen.onUiThread);
        EXPECT_EQ(seen.text, QStringLiteral("No device found. Retry?"));
        EXPECT_EQ(seen.title, QStringLiteral("Search"));
        EXPECT_EQ(seen.parent, &owner);
    }
}

TEST_F(MessageBoxHookTest, AnEmptyCaptionNamesTheProgram)
{
    // Sets the program's name and icon; an empty caption is expected to take the name.
    ApplyApplicationIdentity();
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().pixmap(48, 48).isNull());
    InstallMessageBoxHook();
    ScriptedBox seen;
    AnswerNextBox(seen, QMessageBox::Ok);
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Done.")), IDOK);
    EXPECT_EQ(seen.title, QStringLiteral("Kardometer Vada"));
    EXPECT_EQ(seen.parent, nullptr);
}

TEST_F(MessageBoxHookTest, ABoxShownUnderAWaitCursorHasTheNormalPointerOverIt)
{
    // Names the override cursor in effect, or "own" when none is set and each widget shows its own
    // cursor.
    const auto pointer = [] {
        const QCursor *cursor = QApplication::overrideCursor();
        return cursor == nullptr                    ? "own"
               : cursor->shape() == Qt::WaitCursor  ? "wait"
               : cursor->shape() == Qt::ArrowCursor ? "normal"
                                                    : "other";
    };
    InstallMessageBoxHook();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string overBox;
    // While the box is up, an arrow override is expected on top of the wait cursor, and it is gone
    // once the box closes.
    RunWhenShown<QMessageBox>([&](QMessageBox *box) {
        overBox = pointer();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Could not write the file.")), IDOK);
    EXPECT_EQ(overBox, "normal");
    EXPECT_STREQ(pointer(), "wait") << "the work goes on under its wait cursor";
    QApplication::restoreOverrideCursor();

    // Without a wait cursor the box keeps the pointers its parts ask for.
    RunWhenShown<QMessageBox>([&](QMessageBox *box) {
        overBox = pointer();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Done.")), IDOK);
    EXPECT_EQ(overBox, "own");
    // No override is left behind by a box shown without one.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MessageBoxHookTest, TheDeviceWizardIsOwnedByAndCentredOverTheOwnerWindow)
{
    QWidget owner;
    owner.setGeometry(100, 80, 900, 700);
    owner.show();
    // The wizard is created with the owner returned by this callback.
    InstallDeviceWizard([&owner] { return &owner; });
    QWidget *parent = nullptr;
    QPoint centre;
    RunWhenShown<CDevSelectSheet>([&](CDevSelectSheet *sheet) {
        parent = sheet->parentWidget();
        centre = sheet->frameGeometry().center();
        sheet->reject();
    });
    // The wizard is rejected, so Connect returns false.
    EXPECT_FALSE(DeviceConnection.Connect(false));
    EXPECT_EQ(parent, &owner);
    // The centre must match within 40 pixels of Manhattan distance.
    EXPECT_LE((centre - owner.frameGeometry().center()).manhattanLength(), 40);
}

} // namespace
