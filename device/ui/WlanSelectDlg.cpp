/*
 * Lets the user pick one device network from the given adapters and keeps that network's SSID. The
 * constructor fills the list from Device::WlanChoices, and each row keeps its SSID beside its
 * text. accept() takes the SSID of the selected row, and DoModal() turns the dialog result into 1
 * or 2. With exactly one row, the dialog makes it current and queues its own accept.
 */
#include "device/ui/WlanSelectDlg.h"

#include "device/WlanJoin.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Item data role that holds each row's SSID, kept apart from the text the row shows.
constexpr int kSsidRole = Qt::UserRole;

} // namespace

CWlanSelectDlg::CWlanSelectDlg(const Utility::TWlanIntfArray &adapters, QWidget *parent)
    : QDialog(parent), m_adapters(adapters), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Device WiFi network selection"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select device network to connect to:"), this));
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CWlanSelectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CWlanSelectDlg::reject);
    // A double-click accepts only when there are at least two rows; a single row is accepted by
    // the queued call below.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_list->currentItem() && m_list->count() > 1) {
            accept();
        }
    });

    for (const Device::SWlanChoice &choice : Device::WlanChoices(m_adapters)) {
        auto *item = new QListWidgetItem(choice.text, m_list);
        item->setData(kSsidRole, choice.ssid);
    }
    if (m_list->count() == 1) {
        m_list->setCurrentRow(0);
        // Queued, so accept() runs once exec() has started the dialog's event loop rather than
        // inside the constructor.
        QMetaObject::invokeMethod(
            this, [this] { accept(); }, Qt::QueuedConnection);
    }
}

int CWlanSelectDlg::DoModal()
{
    // Any result other than Accepted, including a close by the window frame, gives 2.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CWlanSelectDlg::accept()
{
    m_selected.clear();
    // The focus makes a row current without the user choosing it: only a
    // selected row counts.
    const QList<QListWidgetItem *> chosen = m_list->selectedItems();
    const QListWidgetItem *item = chosen.isEmpty() ? nullptr : chosen.front();
    // Without a selected row the dialog shows an error and stays open, because QDialog::accept()
    // is not reached and m_selected stays empty.
    if (m_list->count() == 0 || !item) {
        ShowMessageBox(LoadResString(IdsNoneSelected), {}, MB_OK | MB_ICONERROR);
        return;
    }
    m_selected = item->data(kSsidRole).toString();
    QDialog::accept();
}
