/*
 * Checks the grid's dialogs on their own: the change-value dialog's value lists, stored values,
 * slider steps with live messages and typed-value clamping; the comment dialog's text handling;
 * the date-time dialog's shift across time zones, its formats and its labels. It also checks that
 * the installed document hooks open these dialogs and return only accepted answers. The date-time
 * tests change the TZ variable through InZone and restore it afterwards. WhenShown schedules a
 * script that runs once a modal dialog's event loop is running, so the hook call that opens the
 * dialog can complete inside the test.
 */
#include "data/DocumentHooks.h"
#include "grid/ChangeValueDialog.h"
#include "grid/CommentDlg.h"
#include "grid/DateTimeDlg.h"
#include "grid/GridDialogs.h"
#include "platform/AppMessages.h"
#include "platform/SettingsGlobals.h"

#include "../data/DocTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QTest>
#include <QTimeEdit>
#include <QValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTimeZone>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ctime>

#include <gtest/gtest.h>

namespace {

// Builds count values spaced by step, for example Range(2, 0.4, 25) gives 2.0, 2.4, up to 11.6.
std::vector<double> Range(double first, double step, int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(first + i * step);
    }
    return values;
}

void ExpectList(const std::vector<double> &actual, const std::vector<double> &expected)
{
    // Asserting the sizes first stops the loop from indexing past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // The tolerance absorbs the rounding in values built from steps such as 0.4.
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
    }
}

TEST(ChangeValueDialog, ListsOfTheModesAndUnitSystems)
{
    using D = CChangeValueDialog;
    // Mode 0 gives an irregular list under unit system 1 but the even run 6 to 40 under unit
    // system 0.
    ExpectList(D::BuildValueList(0, 1, 0).values, {6, 9, 10, 13, 16, 19, 22, 25, 29, 32, 35, 38});
    ExpectList(D::BuildValueList(0, 0, 0).values, Range(6, 1, 35));
    ExpectList(D::BuildValueList(0, 3, 0).values, Range(2, 1, 11));
    // Mode 1 puts a 0 in front, giving 12 values where the matching mode 0 list has the 11 values
    // from 2 to 12.
    auto withZero = D::BuildValueList(1, 3, 0).values;
    EXPECT_EQ(withZero.front(), 0.0);
    EXPECT_EQ(withZero.size(), 12u);

    // Mode 2 with unit system 2 runs from 2.0 to 11.6 in steps of 0.4 and is shown with one
    // decimal digit.
    const auto spacingInch = D::BuildValueList(2, 2, 0);
    ExpectList(spacingInch.values, Range(2.0, 0.4, 25));
    EXPECT_EQ(spacingInch.digits, 1);
    const auto spacing = D::BuildValueList(2, 0, 0);
    ExpectList(spacing.values, Range(5, 1, 26));
    // Under unit system 0 the listed values are 5 to 30, and the factor of 0.1 links them to the
    // stored value, so 25 becomes 250 in RawValueAndStoredValue.
    EXPECT_DOUBLE_EQ(spacing.factor, 0.1);

    // Mode 3 lists 10 to 142 under unit system 0.
    ExpectList(D::BuildValueList(3, 0, 0).values, Range(10, 1, 133));
    EXPECT_NEAR(D::BuildValueList(3, 2, 0).values.back(), 5.56, 1e-9);
    EXPECT_NEAR(D::BuildValueList(5, 2, 0).values.back(), 1.96, 1e-9);
    ExpectList(D::BuildValueList(5, 0, 0).values, Range(1, 1, 50));

    // The maximum cover starts above the minimum cover, at 20 at least.
    EXPECT_EQ(D::BuildValueList(4, 0, 5).values.front(), 20.0);
    // A third argument of 30 starts the list at 40, and it then runs to 190; 5 starts it at the
    // floor of 20.
    ExpectList(D::BuildValueList(4, 0, 30).values, Range(40, 1, 151));
    // 40 mm = 1.5748 in, on the 0.04 grid 1.56.
    EXPECT_NEAR(D::BuildValueList(4, 2, 30).values.front(), 1.56, 1e-9);
}

TEST(ChangeValueDialog, RawValueAndStoredValue)
{
    // Mode 0 with unit system 3 takes the value 4.
    CChangeValueDialog bars(0, nullptr);
    bars.SetValues(4, 3, QStringLiteral("Rebar Diameter (#)"));
    bars.Prepare();
    bars.accept();
    EXPECT_EQ(bars.GetRawValue(), 13); // bar #4 = 12.7 mm

    CChangeValueDialog spacing(2, nullptr);
    spacing.SetValues(25, 0, QStringLiteral("Rebar Spacing (cm)"));
    spacing.Prepare();
    spacing.accept();
    // Mode 2 stores 25 as 250, which is 25 divided by the factor of 0.1.
    EXPECT_EQ(spacing.GetRawValue(), 250);
    EXPECT_DOUBLE_EQ(spacing.GetValue(), 250.0);

    CChangeValueDialog inch(2, nullptr);
    inch.SetValues(4.0, 2, QStringLiteral("Rebar Spacing (in)"));
    inch.Prepare();
    inch.accept();
    // 4.0 inches times 25.4 gives 101.6, which the raw value rounds to 102.
    EXPECT_NEAR(inch.GetValue(), 101.6, 1e-9);
    EXPECT_EQ(inch.GetRawValue(), 102);
}

TEST(ChangeValueDialog, ArrowKeysStepOneListValueAndPostLiveMessages)
{
    std::vector<QString> log;
    RecordingWindow owner(QStringLiteral("owner"), &log);
    CChangeValueDialog dialog(0, &owner);
    dialog.SetValues(16, 1, QStringLiteral("Rebar Diameter (mm)"));
    // Each list step posts UM_COARSE_GRID with wParam 3 to the owner window, which records it in
    // the log.
    dialog.SetNotify(UM_COARSE_GRID, 3);
    dialog.Prepare();
    QSlider *slider = dialog.Slider();
    // Starting from 16 in the unit system 1 list, one step down gives 13; the slider counts 2000
    // units per value.
    slider->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("13"));
    EXPECT_EQ(slider->value(), 13 * 2000);
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("19"));
    EXPECT_EQ(slider->value(), 19 * 2000);
    // At the first value a step down stays there.
    CChangeValueDialog first(0, nullptr);
    first.SetValues(6, 1, QString());
    first.Prepare();
    // Stepping down from 6, the first value in the list, keeps 6.
    first.Slider()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(first.Edit()->text(), QStringLiteral("6"));

    // Typing moves the slider but posts nothing.
    dialog.SetValueEditable(true);
    // Setting 20 moves the slider to 20 * 2000 but posts nothing.
    dialog.Edit()->setText(QStringLiteral("20"));
    EXPECT_EQ(slider->value(), 20 * 2000);
    // Delivers the posted messages: exactly three arrive, one for each arrow step on dialog, and
    // none for the typing.
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("owner %1 3").arg(UM_COARSE_GRID),
                                         QStringLiteral("owner %1 3").arg(UM_COARSE_GRID),
                                         QStringLiteral("owner %1 3").arg(UM_COARSE_GRID)}));
    dialog.accept();
    // 20 lies between the list values 19 and 22 but is kept as typed.
    EXPECT_EQ(dialog.GetValue(), 20.0); // typed between list values: kept
}

TEST(ChangeValueDialog, TypedValueTakesSignAndPointAndIsClampedOnOk)
{
    struct Case
    {
        QString typed;
        double value;
    };
    // Each case starts from a cleared edit, so a string the validator refuses, such as "x", leaves
    // the edit empty and is accepted as 0.
    for (const Case &c : {Case{QStringLiteral("-350"), -350.0}, Case{QStringLiteral("1500"), 1000.0},
                          Case{QStringLiteral("-2000"), -1000.0}, Case{QStringLiteral("-12.5"), -12.5},
                          Case{QStringLiteral("x"), 0.0}}) {
        CChangeValueDialog dialog(CChangeValueDlg::ModeCorrosionValue, nullptr);
        // Values typed beyond the range end up at -1000 or 1000 on Ok, for example 1500 becomes
        // 1000.
        dialog.SetRangeValues(QStringLiteral("Edit value"), -100, -1000, 1000, 1, 1, 0);
        dialog.SetValueEditable(true);
        dialog.Prepare();
        ASSERT_TRUE(dialog.Edit()->isEnabled());
        dialog.Edit()->clear();
        // What the keyboard could enter: the validator refuses what it must.
        QString text = c.typed;
        int pos = 0;
        // Only text the validator does not call Invalid is entered, as a keyboard could.
        if (dialog.Edit()->validator()->validate(text, pos) != QValidator::Invalid) {
            dialog.Edit()->setText(text);
        }
        dialog.accept();
        EXPECT_DOUBLE_EQ(dialog.GetValue(), c.value) << c.typed.toStdString();
    }
    // Without the switch the edit only shows the value.
    CChangeValueDialog shown(0, nullptr);
    shown.SetValues(10, 0, QString());
    shown.Prepare();
    // SetValueEditable was never called here, so the edit is disabled.
    EXPECT_FALSE(shown.Edit()->isEnabled());
}

TEST(ChangeValueDialog, InstalledIntoTheDocumentHooks)
{
    // Starts from empty hooks, so the factory below can only come from InstallChangeValueDialog.
    ScopedDocumentHooks scope{DocumentHooks{}};
    InstallChangeValueDialog();
    auto dialog = GetDocumentHooks().createChangeValueDlg(2, nullptr);
    ASSERT_NE(dynamic_cast<CChangeValueDialog *>(dialog.get()), nullptr);
}

TEST(CommentDlg, TextIsTakenWhenTheDialogEndsEitherWay)
{
    for (bool ok : {true, false}) {
        CCommentDlg dialog;
        dialog.SetComment(QStringLiteral("old"));
        // SetComment puts the cursor at the end of the text, position 3 for "old".
        EXPECT_EQ(dialog.Edit()->textCursor().position(), 3);
        dialog.Edit()->setPlainText(QStringLiteral("new\nlines"));
        // Edits stay in the editor until the dialog ends.
        EXPECT_EQ(dialog.GetComment(), QStringLiteral("old"));
        if (ok) {
            dialog.accept();
        } else {
            dialog.reject();
        }
        // Both accept and reject take over the edited text.
        EXPECT_EQ(dialog.GetComment(), QStringLiteral("new\nlines"));
        EXPECT_EQ(dialog.result(), ok ? QDialog::Accepted : QDialog::Rejected);
    }
}

// Runs the body with the user in another time zone.
template <typename Body>
void InZone(const char *zone, Body body)
{
    // Saved so the user's zone can be put back once the body has run.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", zone);
    // Makes the C library read the changed TZ before the body runs.
    tzset();
    body();
    qputenv("TZ", previous);
    tzset();
}

TEST(DateTimeDlg, WholeDaysAcrossDaylightSavingTime)
{
    // Berlin is one hour further ahead of UTC in July than in January, so a date shift must count
    // whole calendar days and not elapsed hours.
    InZone("Europe/Berlin", [] {
        const QDateTime january(QDate(2024, 1, 15), QTime(12, 30, 5));
        const std::int64_t stamp = january.toSecsSinceEpoch();
        CDateTimeDlg dialog;
        dialog.SetOriginalTime(stamp);
        dialog.SetNewTime(stamp);
        EXPECT_EQ(dialog.GetTimeShift(), 0);
        dialog.DatePicker()->setDate(QDate(2024, 7, 15));
        const std::int64_t shift = dialog.GetTimeShift();
        EXPECT_EQ(shift % 86400, 0) << shift;
        // 15 January to 15 July 2024 is 182 days, and the result holds no extra hour from the
        // clock change.
        EXPECT_EQ(shift, 182 * 86400);
        dialog.DatePicker()->setDate(QDate(2024, 1, 15));
        dialog.TimePicker()->setTime(QTime(13, 30, 5));
        // Back on the original date, moving the clock one hour forward shifts by exactly 3600
        // seconds.
        EXPECT_EQ(dialog.GetTimeShift(), 3600);
    });
}

TEST(DateTimeDlg, ShowsTheUsersDateAndClockStyleWithSeconds)
{
    InZone("UTC", [] {
        // DateTimeFormat is a global setting, so it is restored after the cases run.
        const std::uint32_t saved = DateTimeFormat;
        // The stamp is built in UTC to match the zone, so 12:30:05 is shown as it is.
        const std::int64_t stamp = QDateTime(QDate(2024, 1, 15), QTime(12, 30, 5), QTimeZone::utc()).toSecsSinceEpoch();
        struct Case
        {
            std::uint32_t format; // date picture index << 8 | time picture index
            const char *date;
            const char *time;
        };
        const Case cases[] = {
            {0x0000, "01/15/2024", "12:30:05 PM"},
            {0x0302, "15.01.2024", "12:30:05"},
            {0x0103, "15-01-2024", "12:30:05"},
        };
        for (const Case &c : cases) {
            DateTimeFormat = c.format;
            CDateTimeDlg dialog;
            dialog.SetOriginalTime(stamp);
            dialog.SetNewTime(stamp);
            QStringList shown;
            // Looks only at the dialog's direct QLineEdit children; the recorded date and time
            // must appear among them in the chosen format.
            for (const QLineEdit *text : dialog.findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly)) {
                shown << text->text();
            }
            EXPECT_TRUE(shown.contains(QString::fromLatin1(c.date))) << shown.join(u'|').toStdString();
            EXPECT_TRUE(shown.contains(QString::fromLatin1(c.time))) << shown.join(u'|').toStdString();
            EXPECT_EQ(dialog.DatePicker()->text(), QString::fromLatin1(c.date));
            EXPECT_EQ(dialog.TimePicker()->text(), QString::fromLatin1(c.time));
        }
        DateTimeFormat = saved;
    });
}

TEST(DateTimeDlg, EveryFieldIsLabelledAndTheLabelsKeysReachTheNewDateAndTime)
{
    CDateTimeDlg dialog;
    dialog.SetOriginalTime(1700000000);
    dialog.SetNewTime(1700000000);
    // The dialog must be shown and active for the Alt key shortcuts to reach the labels.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QStringList labels;
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        labels << label->text();
    }
    labels.sort();
    // The four label texts are compared after sorting, so their order in the dialog does not
    // matter.
    EXPECT_EQ(labels, QStringList({QStringLiteral("&Date:"), QStringLiteral("&Time:"), QStringLiteral("New"),
                                   QStringLiteral("Recorded")}));
    for (const QLineEdit *recorded : dialog.findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly)) {
        EXPECT_FALSE(recorded->accessibleName().isEmpty());
    }
    // Alt+T and Alt+D, from "&Time:" and "&Date:", move the focus to the new time and date
    // pickers.
    QTest::keyClick(&dialog, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.TimePicker());
    QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.DatePicker());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Adjust time"));
}

} // namespace

namespace {

template <class Dialog>
void WhenShown(std::function<void(Dialog &)> script)
{
    // The single-shot timer runs only once the dialog's modal event loop processes events, after
    // the hook under test has opened the dialog and is waiting on it.
    QTimer::singleShot(0, [script] {
        auto *dialog = dynamic_cast<Dialog *>(QApplication::activeModalWidget());
        // A failed ASSERT here only leaves the lambda; the dialog is then left without an answer.
        ASSERT_NE(dialog, nullptr);
        script(*dialog);
    });
}

} // namespace

// The installed hooks open the real dialogs and hand back only accepted answers.
TEST(ListDialogs, InstalledHooksOpenTheDialogs)
{
    // Clears all hooks so that only what InstallListDialogs sets is seen.
    ScopedDocumentHooks scoped({});
    InstallListDialogs();
    const DocumentHooks hooks = GetDocumentHooks();
    EXPECT_TRUE(hooks.createChangeValueDlg);
    EXPECT_TRUE(hooks.popupMenu);

    WhenShown<CDateTimeDlg>([](CDateTimeDlg &d) {
        d.DatePicker()->setDate(d.DatePicker()->date().addDays(1));
        d.accept();
    });
    // Moving the new date one day later makes the accepted answer 86400 seconds.
    EXPECT_EQ(hooks.adjustTime(nullptr, 1700000000), std::optional<std::int64_t>(86400));
    WhenShown<CDateTimeDlg>([](CDateTimeDlg &d) { d.reject(); });
    EXPECT_FALSE(hooks.adjustTime(nullptr, 1700000000).has_value());

    WhenShown<CCommentDlg>([](CCommentDlg &d) {
        d.Edit()->setPlainText(QStringLiteral("new"));
        d.accept();
    });
    // The edited text comes back only when the dialog is accepted.
    EXPECT_EQ(hooks.editComment(nullptr, QStringLiteral("old")), std::optional<QString>(QStringLiteral("new")));
    WhenShown<CCommentDlg>([](CCommentDlg &d) {
        d.Edit()->setPlainText(QStringLiteral("lost"));
        d.reject();
    });
    // A rejected dialog gives nullopt here, even though CCommentDlg itself takes the text on
    // reject as well.
    EXPECT_FALSE(hooks.editComment(nullptr, QStringLiteral("old")).has_value());
}
