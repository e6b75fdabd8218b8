/*
 * Checks the message box helpers against a recorder that captures each box shown and answers with
 * a button chosen by the test. The kind passed to ReportError picks the caption, the icon and the
 * buttons. Error and fatal kinds also get a fixed request appended to the text. An unknown kind
 * gets an error icon, a single OK button and no appendix. A compile-time check pins which id types
 * ShowMessageBox accepts, and a last test pins the answer given when no recorder is set up.
 */
#include "platform/UiHooks.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

namespace {

// A box built from a string takes the string's name; a number does not
// compile.
template <typename T>
constexpr bool ShowsText = requires(T id)
{
    // The requirement needs both the one-argument form and the text, caption and flags form to
    // compile, so losing either overload for StringId fails the static_assert at build time.
    ShowMessageBox(id);
    ShowMessageBox(id, QString(), 0u);
};
static_assert(ShowsText<StringId>);
static_assert(!ShowsText<int> && !ShowsText<unsigned>);

} // namespace

TEST(ReportError, CaptionButtonsAndTextFollowTheKind)
{
    const QString appendix = QStringLiteral("\r\n\r\nPlease send the log file to Zevrak SA and describe the error.\r\n"
                                            "Thank you for helping us improve our Software.");
    const struct
    {
        int kind;
        const char *caption;
        unsigned flags;
        bool appended;
    } cases[] = {
        {ErrorKindInformation, "Information", MB_ICONINFORMATION | MB_OKCANCEL, false},
        {ErrorKindWarning, "Warning", MB_ICONWARNING | MB_OKCANCEL, false},
        {ErrorKindError, "Error", MB_ICONERROR | MB_OKCANCEL, true},
        {ErrorKindFatal, "Fatal Error", MB_ICONERROR | MB_OK, true},
        {7, "Error", MB_ICONERROR | MB_OK, false},
    };
    // Each case gets a fresh recorder that answers IDCANCEL, so the returned value shows
    // ReportError passes on the box's answer, and the size check shows one report makes exactly
    // one box.
    for (const auto &c : cases) {
        KvTest::MessageBoxRecorder boxes(IDCANCEL);
        EXPECT_EQ(ReportError(c.kind, QStringLiteral("Boom")), IDCANCEL);
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 1u) << c.kind;
        EXPECT_EQ(shown[0].caption, QString::fromLatin1(c.caption)) << c.kind;
        EXPECT_EQ(shown[0].flags, c.flags) << c.kind;
        EXPECT_EQ(shown[0].text, QStringLiteral("Boom") + (c.appended ? appendix : QString())) << c.kind;
    }
}

TEST(ShowMessageBox, DefaultAnswersWithTheCautiousButton)
{
    // Without a recorder the default answer is the cautious one: NO for yes/no, CANCEL for
    // yes/no/cancel, and OK when OK is the only button.
    EXPECT_EQ(ShowMessageBox(QStringLiteral("q"), {}, MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(ShowMessageBox(QStringLiteral("q"), {}, MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(ShowMessageBox(QStringLiteral("i"), {}, MB_OK | MB_ICONINFORMATION), IDOK);
}
