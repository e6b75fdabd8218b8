/*
 * Keeps one help window for the whole program and shows local help files in it. Show checks that
 * the file can be read and picks the owner: the active modal widget, else the main window. A
 * window that belongs to a different owner is deleted and a new one is made, then the page is
 * loaded and the window brought to the front. Open holds the window in a QPointer, which turns
 * null once the window, deleted on close, is gone, so Current then reports null. The browser
 * follows no link by itself: FollowLink loads local .html pages and hands every other link to
 * OpenUrlSlot.
 */
#include "app/HelpViewer.h"

#include "app/RezuApp.h"
#include "app/MainFrame.h"
#include "platform/ShellOpen.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The single viewer, kept in a function-local static that is created on first use and shared by
// Show and Current.
QPointer<CHelpViewer> &Open()
{
    static QPointer<CHelpViewer> viewer;
    return viewer;
}

// A modal dialog blocks every window but its own children: its help must be
// one of them to be scrolled while the dialog waits.
QWidget *Owner()
{
    if (QWidget *modal = QApplication::activeModalWidget()) {
        return modal;
    }
    CRezuApp *app = CRezuApp::Instance();
    return app != nullptr ? app->MainWindow() : nullptr;
}

} // namespace

CHelpViewer::CHelpViewer(QWidget *owner) : QWidget(owner, Qt::Window), m_browser(new QTextBrowser(this))
{
    // Deleting on close nulls the QPointer in Open, so the next Show builds a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HelpViewer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    // Every click goes through FollowLink, so links that are not help pages can leave the program.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &CHelpViewer::FollowLink);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? LoadResString(IdsHelpViewerTitle) : title);
    });
    // Lines of about 80 characters of the user's font, and room for 40.
    const QFontMetrics metrics(font());
    // About 100 average character widths by 44 lines; with 7-pixel characters and 16-pixel lines
    // that is 700 by 704 pixels.
    resize(metrics.averageCharWidth() * 100, metrics.height() * 44);
    if (owner != nullptr) {
        const QRect area = owner->frameGeometry();
        // Offsets the window by two line heights right and down from the owner's frame corner, so
        // the owner's corner stays visible.
        move(area.topLeft() + QPoint(metrics.height() * 2, metrics.height() * 2));
    }
}

CHelpViewer *CHelpViewer::Current()
{
    return Open();
}

bool CHelpViewer::Show(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        return false;
    }
    QWidget *owner = Owner();
    QPointer<CHelpViewer> &viewer = Open();
    // The window must be a child of the current owner to stay usable while a modal dialog waits,
    // so a window made for another owner is rebuilt.
    if (viewer != nullptr && viewer->parentWidget() != owner) {
        delete viewer.data();
    }
    if (viewer == nullptr) {
        viewer = new CHelpViewer(owner);
    }
    // An absolute file URL lets FollowLink resolve relative links against the page's own folder.
    viewer->m_browser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    viewer->m_browser->setFocus();
    return true;
}

void CHelpViewer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CHelpViewer::FollowLink(const QUrl &link)
{
    const QUrl target = m_browser->source().resolved(link);
    // Pages of the help are read here; anything else is the desktop's.
    if (target.isLocalFile() && target.toLocalFile().endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) &&
        QFileInfo(target.toLocalFile()).isFile()) {
        m_browser->setSource(target);
        return;
    }
    OpenUrlSlot().Call(target);
}
