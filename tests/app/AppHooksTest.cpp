/*
 * Checks that the application's hooks show a message box asked for from a worker thread on the UI
 * thread and hand the clicked answer back to that thread. The file also checks how a Windows-style
 * file filter becomes a Qt filter. Each test installs the hooks first.
 */
#include "app/AppHooks.h"
#include "data/DocumentHooks.h"
#include "platform/ShellOpen.h"
#include "platform/UiHooks.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

class AppHooksTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallApplicationHooks(); }
    void TearDown() override
    {
        // The hooks are process-wide, so each one is cleared with an empty value to keep it from
        // reaching later tests.
        SetMessageBoxHook({});
        SetErrorBoxHook({});
        SetWaitCursorHook({});
        SetOpenUrlHook({});
        SetDocumentHooks({});
    }
};

TEST_F(AppHooksTest, ABoxAskedByAnotherThreadIsShownOnTheUiThreadAndAnswered)
{
    std::atomic<bool> shownOnUiThread{false};
    QString shownText;
    QTimer clicker;
    // The clicker runs inside the box's own modal loop. It does nothing until a QMessageBox is the
    // active modal widget, then records the thread and the text and clicks No.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        shownOnUiThread = QThread::currentThread() == qApp->thread();
        shownText = box->text();
        box->button(QMessageBox::No)->click();
    });
    clicker.start(5);

    std::atomic<int> answer{0};
    std::thread worker([&answer] { answer = ShowMessageBox(QStringLiteral("Go on?"), {}, MB_YESNO | MB_ICONQUESTION); });
    QElapsedTimer waited;
    waited.start();
    // The UI thread has to keep processing events so the request from the worker is delivered and
    // the box's timer fires. The 20 second limit only stops the wait; the expectations below then
    // fail.
    while (answer == 0 && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    worker.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_TRUE(shownOnUiThread);
    EXPECT_EQ(shownText, QStringLiteral("Go on?"));
}

TEST(AppFileFilterTest, WindowsFiltersBecomeQtFilters)
{
    EXPECT_EQ(QtFileFilter(QStringLiteral("Kardometer Vada Project (*.zvm)|*.zvm|All Files (*.*)|*.*||")),
              QStringLiteral("Kardometer Vada Project (*.zvm);;All Files (*.*)"));
    EXPECT_EQ(QtFileFilter(QString()), QString());
}

} // namespace
