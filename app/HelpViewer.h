#pragma once

#include <QWidget>

class QKeyEvent;
class QTextBrowser;

// The program's own window for its help pages: the page in a text browser
// that follows the links between the pages itself and hands any other link
// (a web or mail address, a file that is no page) to the desktop. One
// window serves every request; it sits over the window that asked, so a
// modal dialog's help can be read and scrolled while the dialog stays open.
// Escape closes it, Alt+Left and Alt+Right go back and forth.
class CHelpViewer : public QWidget
{
public:
    // Shows `file` in the window, made or brought up. False when the file
    // cannot be read.
    static bool Show(const QString &file);
    // The window while it is open, else null.
    static CHelpViewer *Current();

    QTextBrowser *Browser() const { return m_browser; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit CHelpViewer(QWidget *owner);
    void FollowLink(const QUrl &link);

    QTextBrowser *m_browser;
};
