/*
 * Tests which networks CWlanSelectDlg lists, when it closes without waiting for the user, and what
 * OK does before any choice is made. Net and Adapters build one usable adapter that carries the
 * given networks. RunDialog queues a zero-delay timer on the dialog before DoModal, so the test's
 * actions run from inside the modal loop once the dialog is shown. MessageBoxRecorder captures
 * message boxes so each test can count them and read their text.
 */
#include "device/ui/WlanSelectDlg.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QTest>
#include <QTimer>

namespace {

// The signal is fixed at -40. The instrument flag goes into belongsToType, and the tests show that
// only networks with it set are listed.
Utility::TWlanNetInfo Net(const char *ssid, bool instrument = true)
{
    Utility::TWlanNetInfo net;
    net.ssid = QString::fromLatin1(ssid);
    net.signal = -40;
    net.belongsToType = instrument;
    return net;
}

// Wraps the networks in a single adapter marked usable and returns it as a one-element array.
Utility::TWlanIntfArray Adapters(std::vector<Utility::TWlanNetInfo> networks)
{
    Utility::TWlanIntfInfo adapter;
    adapter.usable = true;
    adapter.networks = std::move(networks);
    return {adapter};
}

// Runs the dialog; `act` runs once it is shown, then the dialog is left to
// end (or is cancelled when it did not).
int RunDialog(CWlanSelectDlg &dialog, const std::function<void(CWlanSelectDlg &)> &act)
{
    // The timer fires only after DoModal has started its loop. If the dialog is no longer visible
    // by then, it has ended on its own and act is skipped.
    QTimer::singleShot(0, &dialog, [&] {
        if (!dialog.isVisible()) {
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        act(dialog);
        // A dialog that act left open is rejected, so DoModal always returns and the test cannot
        // hang.
        if (dialog.isVisible()) {
            dialog.reject();
        }
    });
    return dialog.DoModal();
}

void DoubleClickRow(CWlanSelectDlg &dialog, int row)
{
    QListWidget *list = dialog.List();
    // Clicks at the centre of the row's rectangle, in viewport coordinates, because the list's
    // mouse events arrive on its viewport.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

TEST(WlanSelectDlg, ASingleInstrumentNetworkIsTakenWithoutAsking)
{
    KvTest::MessageBoxRecorder boxes;
    // Other networks and a second sighting of the same one are not listed.
    CWlanSelectDlg dialog(Adapters({Net("Home", false), Net("ZV-0815"), Net("ZV-0815")}));
    ASSERT_EQ(dialog.List()->count(), 1);
    // A result of 1 with act never run shows that the dialog accepted the only entry before it
    // waited for input.
    EXPECT_EQ(RunDialog(dialog, [](CWlanSelectDlg &) { ADD_FAILURE() << "the dialog waited for the user"; }), 1);
    EXPECT_EQ(dialog.GetSelectedSsid(), QStringLiteral("ZV-0815"));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(WlanSelectDlg, ADoubleClickChoosesAmongSeveralAndOkWithoutAChoiceSaysSo)
{
    KvTest::MessageBoxRecorder boxes;
    CWlanSelectDlg dialog(Adapters({Net("ZV-1"), Net("ZV-2")}));
    ASSERT_EQ(dialog.List()->count(), 2);
    const int result = RunDialog(dialog, [&](CWlanSelectDlg &d) {
        // OK before any choice: message 21034, and the dialog stays.
        auto *box = d.findChild<QDialogButtonBox *>();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, LoadResString(IdsNoneSelected));
        EXPECT_TRUE(d.isVisible());
        // Row 1 is "ZV-2". The double-click alone accepts the dialog, and RunDialog's reject is
        // then skipped.
        DoubleClickRow(d, 1);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.GetSelectedSsid(), QStringLiteral("ZV-2"));
}

// With no instrument network the list stays empty. OK still raises one message box, and RunDialog
// cancels the dialog, so the result is 2 and no SSID is selected.
TEST(WlanSelectDlg, NoNetworkLeavesOnlyCancel)
{
    KvTest::MessageBoxRecorder boxes;
    CWlanSelectDlg dialog(Adapters({Net("Home", false)}));
    EXPECT_EQ(dialog.List()->count(), 0);
    EXPECT_EQ(RunDialog(dialog,
                        [&](CWlanSelectDlg &d) {
                            QTest::mouseClick(d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                                              Qt::LeftButton);
                            EXPECT_EQ(boxes.Boxes().size(), 1u);
                        }),
              2);
    EXPECT_TRUE(dialog.GetSelectedSsid().isEmpty());
}

} // namespace
