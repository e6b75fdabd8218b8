/*
 * Gives the platform's message-box hook a Qt implementation. Flag words in the Win32 MessageBox
 * style are mapped to a QMessageBox's buttons and icon, the box is shown, and the pressed button
 * is mapped back to its ID value. InstallMessageBoxHook sends each request to the UI thread and
 * blocks a worker caller until the user answers. When there is no QApplication it returns the
 * cautious answer at once, and CautiousAnswer also covers a box closed without a button.
 */
#include "device/ui/MessageBoxHook.h"

#include "device/ui/ApplicationIdentity.h"

#include "platform/UiHooks.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <vector>

namespace {

struct SButton
{
    QMessageBox::StandardButton qt;
    int id;
};

std::vector<SButton> ButtonsOf(unsigned flags)
{
    // Only the button-type bits decide the buttons; an unknown type falls back to a lone OK, so
    // the list is never empty.
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(unsigned flags)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Cancel is checked first, then No, then Abort. For example, Yes/No/Cancel gives IDCANCEL, Yes/No
// gives IDNO, Abort/Retry/Ignore gives IDABORT and OK alone gives IDOK.
int CautiousAnswer(const std::vector<SButton> &buttons)
{
    for (const int careful : {IDCANCEL, IDNO, IDABORT}) {
        for (const SButton &button : buttons) {
            if (button.id == careful) {
                return careful;
            }
        }
    }
    return IDOK;
}

// The normal pointer over a box shown while a wait cursor is up (work that
// stops to ask or to tell): the user has to see where to click. A box shown
// without one keeps the pointers its own parts ask for.
class CNormalPointerOverBox
{
public:
    // Whether a wait cursor is up is decided here, and the destructor pops the arrow only when
    // this constructor pushed it, keeping the override-cursor stack balanced.
    CNormalPointerOverBox() : m_busy(QApplication::overrideCursor() != nullptr)
    {
        if (m_busy) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        }
    }
    ~CNormalPointerOverBox()
    {
        if (m_busy) {
            QApplication::restoreOverrideCursor();
        }
    }
    CNormalPointerOverBox(const CNormalPointerOverBox &) = delete;
    CNormalPointerOverBox &operator=(const CNormalPointerOverBox &) = delete;

private:
    const bool m_busy;
};

} // namespace

int ShowQtMessageBox(QWidget *parent, const QString &text, const QString &caption, unsigned flags)
{
    const std::vector<SButton> buttons = ButtonsOf(flags);
    QMessageBox box(parent);
    box.setWindowTitle(caption.isEmpty() ? ProgramName() : caption);
    box.setText(text);
    box.setIcon(IconOf(flags));
    QMessageBox::StandardButtons set;
    for (const SButton &button : buttons) {
        set |= button.qt;
    }
    box.setStandardButtons(set);
    // The first pair in the list is the default button, for example OK or Yes.
    box.setDefaultButton(buttons.front().qt);
    const CNormalPointerOverBox pointer;
    const int answer = box.exec();
    // A result that matches none of the listed buttons falls through to the cautious answer below.
    for (const SButton &button : buttons) {
        if (answer == button.qt) {
            return button.id;
        }
    }
    return CautiousAnswer(buttons);
}

void InstallMessageBoxHook(std::function<QWidget *()> owner)
{
    SetMessageBoxHook([owner](const MessageBoxRequest &request) {
        // owner is asked for the parent window at the moment of each request, not when the hook is
        // installed.
        const auto show = [&] {
            return ShowQtMessageBox(owner ? owner() : nullptr, request.text, request.caption, request.flags);
        };
        QCoreApplication *app = QCoreApplication::instance();
        // A process with only a QCoreApplication, or with none, has no widgets, so the request is
        // answered at once without a box.
        if (qobject_cast<QApplication *>(app) == nullptr) {
            return CautiousAnswer(ButtonsOf(request.flags)); // no windows to show it in
        }
        if (QThread::currentThread() == app->thread()) {
            return show();
        }
        // The worker waits for the user's answer, as it would for a box of
        // its own.
        int answer = CautiousAnswer(ButtonsOf(request.flags));
        // BlockingQueuedConnection runs the lambda on the UI thread and holds this thread until it
        // returns, so the references to answer and request stay valid throughout.
        QMetaObject::invokeMethod(
            app, [&] { answer = show(); }, Qt::BlockingQueuedConnection);
        return answer;
    });
}
