/*
 * Hosts the document's pages in a tab widget that registers itself as a document view for as long
 * as it lives. List commands arrive as application messages and are relayed synchronously to
 * whichever page is current.
 */
#include "grid/TabSheet.h"

#include "data/DeviceDoc.h"
#include "platform/AppMessages.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

CTabSheet::CTabSheet(const QString &caption, QWidget *parent, CDeviceDoc *document)
    : QTabWidget(parent), m_document(document)
{
    setWindowTitle(caption);
    setDocumentMode(true);
    if (m_document != nullptr) {
        m_document->AddView(this);
    }
}

CTabSheet::~CTabSheet()
{
    if (m_document != nullptr) {
        m_document->RemoveView(this);
    }
}

std::int64_t CTabSheet::SendToActivePage(unsigned message)
{
    return SendAppMessage(ActivePage(), message, 0, 0);
}

bool CTabSheet::event(QEvent *event)
{
    if (event->type() == AppMessageEvent::EventType()) {
        auto *message = static_cast<AppMessageEvent *>(event);
        switch (message->id()) {
        case UM_DOC_CHANGED:
            for (int i = 0; i < count(); ++i) {
                // Every document change resets the captions: tab 0 gets the measurements string
                // and any other tab an empty caption.
                setTabText(i, i == 0 ? LoadResString(IdsMeasurements) : QString());
            }
            message->setResult(1);
            return true;
        case UM_COPY:
        case UM_DELETE:
        case UM_EXPORT_GRAPHIC:
        case UM_EXPORT_CSV:
        case UM_EXPORT_DXF:
        case UM_PASTE:
        case UM_PRINT:
        // The page's answer becomes this message's result, and returning true keeps QTabWidget
        // from handling it.
        case UM_SELECT_ALL: message->setResult(SendToActivePage(message->id())); return true;
        default: break;
        }
    }
    return QTabWidget::event(event);
}
