/*
 * Implements the right pane. SetDocument registers the pane with the document and builds the sheet
 * with the list page. Until it has run, m_document is null and only the help commands do anything.
 * OnCmdMsg takes only the commands it knows. For a menu update it answers through IsEnabled;
 * otherwise it commits any open name edit and calls RunCommand. RunCommand calls the document
 * directly for project commands, opens help files, and turns list commands into messages to the
 * active page. event() handles the application messages: a caption refresh, and live corrosion
 * setting values.
 */
#include "grid/RightView.h"

#include "data/CorrosionData.h"
#include "data/CorrosionParams.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/CommandIds.h"
#include "grid/GridCtrl.h"
#include "grid/LiveCorrosionValue.h"
#include "grid/TabGrid.h"
#include "grid/TabSheet.h"
#include "platform/AppMessages.h"
#include "platform/SettingsGlobals.h"
#include "platform/HelpPage.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QVBoxLayout>

CRightView::CRightView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // No margins, so the sheet fills the whole pane.
    layout->setContentsMargins(0, 0, 0, 0);
}

CRightView::~CRightView()
{
    // Unregister first, so the document holds no pointer to a pane being destroyed.
    if (m_document != nullptr) {
        m_document->RemoveView(this);
    }
    // The page unregisters itself; it goes before the sheet it sits in.
    delete m_page;
    m_page = nullptr;
    delete m_sheet;
    m_sheet = nullptr;
}

void CRightView::SetDocument(CDeviceDoc *document)
{
    // A second call or a null document does nothing, so the sheet and page are built once.
    if (m_document != nullptr || document == nullptr) {
        return;
    }
    m_document = document;
    m_document->AddView(this);
    m_sheet = new CTabSheet(LoadResString(IdsMeasurements), this, m_document);
    m_page = new CTabGrid(this, m_document);
    // The list page becomes the sheet's first tab, and is current.
    m_sheet->addTab(m_page, LoadResString(IdsMeasurements));
    m_sheet->setCurrentIndex(0);
    layout()->addWidget(m_sheet);
    // Queued, not handled at once; the sheet processes it from the event loop.
    PostAppMessage(m_sheet, UM_DOC_CHANGED, 0);
}

void CRightView::UpdateTitle()
{
    QString caption = LoadResString(IdsAppName);
    // With no document, or an empty title, the caption is the application name alone.
    const QString title = m_document != nullptr ? m_document->GetTitle(false) : QString();
    if (!title.isEmpty()) {
        caption += QStringLiteral(" - ") + title;
    }
    // window() is the top-level window holding the pane, so the main window's caption changes.
    window()->setWindowTitle(caption);
}

// ---------------------------------------------------------------- commands

bool CRightView::OnCmdMsg(int id, bool updateOnly, bool *enabled)
{
    // Any other id returns false, so the main window can offer it elsewhere.
    switch (id) {
    case Cmd::OpenProject:
    case Cmd::AddProject:
    case Cmd::CloseProject:
    case Cmd::SaveProject:
    case Cmd::SaveProjectAs:
    case Cmd::ExportGraphic:
    case Cmd::ExportCsv:
    case Cmd::ExportDxf:
    case Cmd::Paste:
    case Cmd::Copy:
    case Cmd::SelectAll:
    case Cmd::Delete:
    case Cmd::Print:
    case Cmd::HelpManual:
    case Cmd::HelpUpdateDevice: break;
    default: return false;
    }
    if (updateOnly) {
        if (enabled != nullptr) {
            *enabled = IsEnabled(id);
        }
        return true;
    }
    // A name still in its editor belongs to the project the command works
    // on: it is taken as leaving the editor would take it (a key like Ctrl+S
    // leaves the focus where it is).
    if (id != Cmd::HelpManual && id != Cmd::HelpUpdateDevice && IsEditing()) {
        // Help commands skip this and leave the edit open.
        m_page->Grid()->EndEditing(true);
    }
    RunCommand(id);
    return true;
}

bool CRightView::IsEditing() const
{
    return m_page != nullptr && m_page->Grid()->Editor() != nullptr;
}

bool CRightView::IsEnabled(int id) const
{
    const bool hasData = m_document != nullptr && m_document->IsNotEmpty();
    switch (id) {
    // Enabled while a name is being typed even if the document is unmodified, because OnCmdMsg
    // commits that name before saving.
    case Cmd::SaveProject: return m_document != nullptr && (m_document->IsModified() || IsEditing());
    case Cmd::SaveProjectAs:
    case Cmd::CloseProject:
    case Cmd::ExportGraphic:
    case Cmd::ExportCsv:
    case Cmd::Copy:
    case Cmd::Delete:
    case Cmd::SelectAll: return hasData;
    case Cmd::ExportDxf: return hasData && m_document->HasCorrosionSeries();
    case Cmd::Paste: return m_document != nullptr && m_document->CanPaste();
    // Printing is offered only while the list page is the active tab.
    case Cmd::Print: return hasData && m_sheet != nullptr && m_sheet->IsActivePage(m_page);
    default:
        // Open, add and the two help commands.
        return true;
    }
}

void CRightView::RunCommand(int id)
{
    if (id == Cmd::HelpManual) {
        OnHelpContents();
        return;
    }
    if (id == Cmd::HelpUpdateDevice) {
        OnHelpUpdateDevice();
        return;
    }
    // All the commands below need a document.
    if (m_document == nullptr) {
        return;
    }
    // The document reports its own failures; the caption follows whatever
    // the result.
    switch (id) {
    case Cmd::OpenProject:
        m_document->OpenProject(QString(), false);
        UpdateTitle();
        return;
    // Unlike opening, adding does not refresh the caption here.
    case Cmd::AddProject: m_document->OpenProject(QString(), true); return;
    case Cmd::CloseProject:
        m_document->CloseProject();
        UpdateTitle();
        return;
    case Cmd::SaveProject:
        m_document->Save();
        UpdateTitle();
        return;
    case Cmd::SaveProjectAs:
        m_document->SaveAs();
        UpdateTitle();
        return;
    default: break;
    }
    // The remaining commands become a message to whichever page is active; with no sheet nothing
    // happens.
    unsigned message = 0;
    switch (id) {
    case Cmd::ExportGraphic: message = UM_EXPORT_GRAPHIC; break;
    case Cmd::ExportCsv: message = UM_EXPORT_CSV; break;
    case Cmd::ExportDxf: message = UM_EXPORT_DXF; break;
    case Cmd::Paste: message = UM_PASTE; break;
    case Cmd::Copy: message = UM_COPY; break;
    case Cmd::SelectAll: message = UM_SELECT_ALL; break;
    case Cmd::Delete: message = UM_DELETE; break;
    case Cmd::Print: message = UM_PRINT; break;
    default: return;
    }
    if (m_sheet != nullptr) {
        m_sheet->SendToActivePage(message);
    }
}

// ---------------------------------------------------------------- help

QString CRightView::FindProgramFile(const QString &name)
{
    if (name.isEmpty()) {
        return {};
    }
    // A set ExeFolder takes precedence over the application's folder.
    QString folder = ExeFolder;
    if (folder.isEmpty()) {
        folder = QCoreApplication::applicationDirPath();
    }
    const QDir dir(folder);
    // The two places are tried in order; the first that names a regular file wins, and cleanPath
    // folds the "..".
    for (const QString &candidate :
         {dir.filePath(name), dir.filePath(QStringLiteral("../share/kardometer-vada/") + name)}) {
        if (QFileInfo(candidate).isFile()) {
            return QDir::cleanPath(candidate);
        }
    }
    return {};
}

void CRightView::OnHelpContents()
{
    OpenHelpFile(LoadPlatformString(IdsHelpManualHtml));
}

void CRightView::OnHelpUpdateDevice()
{
    OpenHelpFile(LoadPlatformString(IdsHelpUpdateDeviceHtml));
}

bool CRightView::OpenHelpFile(const QString &name)
{
    if (name.isEmpty()) {
        return false;
    }
    // ShowHelpPage is called only with a path that was found.
    const QString path = FindProgramFile(name);
    if (!path.isEmpty() && ShowHelpPage(path)) {
        return true;
    }
    // Name the file the user can look for: the one found, else where it
    // belongs beside the program.
    QString shown = path;
    if (shown.isEmpty()) {
        // The same folder FindProgramFile searched first.
        const QString folder = ExeFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ExeFolder;
        shown = QDir::cleanPath(QDir(folder).filePath(name));
    }
    ShowMessageBox(LoadResString(IdsHelpFileFailed).arg(QDir::toNativeSeparators(shown)), {}, MB_OK | MB_ICONERROR);
    return false;
}

// ---------------------------------------------------------------- messages

bool CRightView::WriteLiveValue(unsigned message, int index, std::int64_t value)
{
    return WriteLiveCorrosionValue(m_document, message, index, value);
}

bool CRightView::event(QEvent *event)
{
    if (event->type() != AppMessageEvent::EventType()) {
        return QWidget::event(event);
    }
    auto *message = static_cast<AppMessageEvent *>(event);
    // wParam carries the series index, narrowed through a signed 64-bit value.
    const int index = static_cast<int>(static_cast<std::int64_t>(message->wParam()));
    switch (message->id()) {
    case UM_DOC_CHANGED: UpdateTitle(); break;
    case UM_DIST_RESOLUTION:
    case UM_POTENTIAL_MIN:
    case UM_POTENTIAL_MAX:
    case UM_MIN_PASSIVE_LIMIT:
    case UM_MAX_ACTIVE_LIMIT:
        // lParam carries the new value; views are refreshed only when the series had a corrosion
        // store to take it.
        if (WriteLiveValue(message->id(), index, message->lParam())) {
            m_document->UpdateAllViews(nullptr, index);
        }
        break;
    case UM_COARSE_GRID:
        if (WriteLiveValue(message->id(), index, message->lParam())) {
            // Only the pane redraws; the other views see the factor when the
            // dialog ends.
            update();
            if (m_page != nullptr) {
                m_page->Grid()->viewport()->update();
            }
        }
        break;
    // Application messages not handled here go to the base class.
    default: return QWidget::event(event);
    }
    // Handled messages get result 0 and return true, so they are not passed on.
    message->setResult(0);
    return true;
}
