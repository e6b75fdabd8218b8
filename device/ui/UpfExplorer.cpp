/*
 * A dialog that browses a device's measurement folders through CUpfExplorerModel, which does the
 * listing, filtering, downloads, deletes and lock renewal; the code here draws the list and wires
 * the controls to the model. An identity proxy adds images, tooltips and the column title on top
 * of the model. A delete run reports to a progress window, which can run a blocking request on a
 * worker thread while a local event loop keeps the window live and polls for Cancel. The
 * keep-alive starts on the first show and is stopped on download, on Cancel, after DoModal and in
 * the destructor.
 */
#include "device/ui/UpfExplorer.h"

#include "device/UpfExplorerModel.h"
#include "device/ui/DrawnIcons.h"
#include "device/ui/ContextHelp.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>
#include <thread>

namespace {

// Gives the rows their images and the list its column title.
class CDevFileView : public QIdentityProxyModel
{
public:
    // The folder image comes from the widget's style; the two measurement images come from
    // DrawnIcon.
    CDevFileView(const QStyle *style, QObject *parent)
        : QIdentityProxyModel(parent), m_folder(style->standardIcon(QStyle::SP_DirIcon)),
          m_cover(DrawnIcon(EDrawnIcon::CoverFile)), m_corrosion(DrawnIcon(EDrawnIcon::CorrosionFile))
    {
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ToolTipRole) {
            // The column may be narrower than a long name.
            return QIdentityProxyModel::data(index, Qt::DisplayRole);
        }
        if (role != Qt::DecorationRole) {
            return QIdentityProxyModel::data(index, role);
        }
        // The model's ImageRole value selects the image; any value without a case here gets no
        // image.
        switch (QIdentityProxyModel::data(index, Device::CUpfExplorerModel::ImageRole).toInt()) {
        case Device::CUpfExplorerModel::ImageFolder: return m_folder;
        case Device::CUpfExplorerModel::ImageCover: return m_cover;
        case Device::CUpfExplorerModel::ImageCorrosion: return m_corrosion;
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the title of the first column is replaced; every other header request goes to the
        // model.
        if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            return LoadResString(IdsColumn);
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    QIcon m_folder;
    QIcon m_cover;
    QIcon m_corrosion;
};

// How often, in milliseconds, Call checks for a Cancel while a request is waiting.
constexpr int kCancelPollMs = 50;
// How long, in milliseconds, a request started after a Cancel may run before it is cut off as
// well.
constexpr qint64 kAfterCancelGraceMs = 300;

// The cancellable progress window of a delete run.
class CDeleteProgressWnd : public Device::IDeleteProgress
{
public:
    explicit CDeleteProgressWnd(QWidget *parent) : m_parent(parent) {}

    // Each run gets a new dialog with the given range; it shows at once and stays until End.
    void Begin(const QString &title, const QString &cancelText, int range) override
    {
        m_dialog = std::make_unique<QProgressDialog>(QString(), cancelText, 0, range, m_parent);
        m_dialog->setWindowTitle(title);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        // Without these settings, reaching the maximum would hide or reset the window while the
        // run may still be going.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setValue(0);
    }

    bool Step(const QString &text) override
    {
        m_dialog->setLabelText(text);
        // The value goes up by one per step and is clamped to the range: with a range of 3, a
        // fourth step still shows 3 of 3.
        m_dialog->setValue(std::min(m_dialog->value() + 1, m_dialog->maximum()));
        // Events are processed here so the window paints and a Cancel click is registered before
        // wasCanceled is read.
        QCoreApplication::processEvents();
        return !m_dialog->wasCanceled();
    }

    // Destroying the dialog also makes Cancelled return false until the next Begin.
    void End() override { m_dialog.reset(); }

    bool Call(const std::function<bool()> &request, const std::function<void()> &cutOff) override
    {
        // The request waits on a thread of its own; this loop paints and
        // takes the Cancel meanwhile (the window is modal over the browser).
        QEventLoop loop;
        bool result = false;
        std::exception_ptr error;
        // The worker writes result and error, and this thread reads them only after join.
        std::thread worker([&] {
            try {
                result = request();
            } catch (...) {
                // An exception from the request is carried across and rethrown on this thread
                // after the join.
                error = std::current_exception();
            }
            // The quit is posted queued, so it takes effect once loop.exec runs, even if the
            // request has already finished by then.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        // A request made after a Cancel (the logout) gets a moment before it
        // is cut off too: an instrument that fell silent answers it at once.
        const bool cancelledBefore = Cancelled();
        QElapsedTimer since;
        since.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            // A Cancel pressed during this request cuts it off at the next tick, within about 50
            // ms. A Cancel pressed before the request began waits until 300 ms have passed, so the
            // cut-off comes after roughly 300 to 350 ms. cutOff is called again on every later
            // tick until the request returns.
            if (Cancelled() && (!cancelledBefore || since.elapsed() >= kAfterCancelGraceMs)) {
                cutOff();
            }
        });
        poll.start(kCancelPollMs);
        loop.exec();
        // Only the worker's posted quit ends this loop, so by the time of the join the worker has
        // finished its request.
        worker.join();
        if (error) {
            std::rethrow_exception(error);
        }
        return result;
    }

    bool Cancelled() const override { return m_dialog && m_dialog->wasCanceled(); }

private:
    QWidget *m_parent;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

CUpfExplorer::CUpfExplorer(QWidget *parent, const QString &listing, const QString &registryKey,
                           CDeviceConnection &connection)
    : QDialog(parent), m_model(new Device::CUpfExplorerModel(listing, registryKey, connection, this)),
      m_keepAliveMs(Device::CUpfExplorerModel::KeepAliveIntervalMs)
{
    setWindowTitle(QStringLiteral("Select the measurement to download..."));

    // The list shows the model through an identity proxy, whose rows are the model's rows, so row
    // numbers from the view go straight to the model.
    m_view = new CDevFileView(style(), this);
    m_view->setSourceModel(m_model);
    m_list = new QTreeView(this);
    m_list->setModel(m_view);
    // A flat list: folders are entered by double click, not expanded in place.
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The one column takes the list's width.
    m_list->header()->setStretchLastSection(true);
    m_list->setTextElideMode(Qt::ElideMiddle);

    m_kinds = new QGroupBox(QStringLiteral("Measurement Type"), this);
    m_cover = new QCheckBox(QStringLiteral("Cover Meter"), m_kinds);
    m_corrosion = new QCheckBox(QStringLiteral("Corrosion"), m_kinds);
    auto *kindsLayout = new QVBoxLayout(m_kinds);
    kindsLayout->addWidget(m_cover);
    kindsLayout->addWidget(m_corrosion);

    m_instructions = new QLabel(LoadResString(IdsInstructions), this);
    m_instructions->setWordWrap(true);
    m_folder = new QLabel(this);
    // A filled white background with black text sets the current folder apart, whatever the
    // palette is.
    m_folder->setAutoFillBackground(true);
    QPalette white = m_folder->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    m_folder->setPalette(white);
    m_up = new QPushButton(this);
    m_up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    m_up->setToolTip(LoadResString(IdsFolderUp));
    // The Up button stays off until ShowFolder asks the model whether it can go up.
    m_up->setEnabled(false);

    m_selectAll = new QPushButton(QStringLiteral("Select All"), this);
    m_download = new QPushButton(QStringLiteral("Download"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Enter selects everything; Download stays a deliberate click.
    m_selectAll->setDefault(true);
    m_selectAll->setAutoDefault(true);
    m_download->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    connect(m_selectAll, &QPushButton::clicked, this, [this] { SelectAll(); });
    connect(m_download, &QPushButton::clicked, this, [this] { DownloadSelected(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { CancelClicked(); });
    connect(m_up, &QPushButton::clicked, this, [this] { FolderUp(); });
    connect(m_cover, &QCheckBox::toggled, this, [this](bool on) { m_model->SetShowCover(on); });
    connect(m_corrosion, &QCheckBox::toggled, this, [this](bool on) { m_model->SetShowCorrosion(on); });
    connect(m_list, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) { OpenRow(index.row()); });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { ShowContextMenu(position); });
    // As a widget shortcut, Delete acts only while the list has focus.
    auto *remove = new QShortcut(QKeySequence::Delete, m_list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { DeleteSelected(); });
    auto *all = new QShortcut(QKeySequence::SelectAll, this);
    connect(all, &QShortcut::activated, this, [this] { SelectAll(); });
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { OpenHelpPage(QStringLiteral("device-browser.html")); });

    // Layouts follow the font and refuse to shrink the dialog below what
    // its texts and buttons need.
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_up);
    folderRow->addWidget(m_folder, 1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_selectAll);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_download);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_instructions);
    layout->addWidget(m_kinds, 0, Qt::AlignLeft);
    layout->addLayout(folderRow);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttonRow);
    FitToFont();
    // The dialog opens at least 72 average characters wide and 32 lines tall, or larger if its
    // contents need more room.
    resize(sizeHint().expandedTo(QSize(fontMetrics().averageCharWidth() * 72, fontMetrics().lineSpacing() * 32)));
}

void CUpfExplorer::FitToFont()
{
    const QFontMetrics metrics = fontMetrics();
    // Room for a handful of rows, and a label wide enough to wrap the
    // instructions into a few lines.
    m_list->setMinimumHeight(metrics.lineSpacing() * 8);
    m_instructions->setMinimumWidth(metrics.averageCharWidth() * 40);
    // Images as tall as the text beside them.
    const int image = std::max(16, metrics.height());
    m_list->setIconSize(QSize(image, image));
    m_up->setIconSize(QSize(image, image));
    // The folder label is made as tall as the Up button beside it.
    m_folder->setMinimumHeight(m_up->sizeHint().height());
    // The group box's own minimum leaves its check boxes a pixel short in
    // some styles.
    m_kinds->setMinimumSize(m_kinds->sizeHint());
}

void CUpfExplorer::changeEvent(QEvent *event)
{
    // Sizes are recomputed after a font change so the minimums follow the new text.
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FitToFont();
    }
}

CUpfExplorer::~CUpfExplorer()
{
    // Renewal also ends here, for a dialog destroyed without passing through DoModal, a download
    // or Cancel.
    m_model->StopKeepAlive();
}

void CUpfExplorer::showEvent(QShowEvent *event)
{
    // The model is opened once, on the first show, with the interval in effect at that moment.
    if (!m_opened) {
        m_opened = true;
        FitToFont(); // now that the style has polished the controls
        m_model->Open(m_keepAliveMs);
        // The boxes show the stored filters; toggling them refills.
        const QSignalBlocker quietCover(m_cover);
        const QSignalBlocker quietCorrosion(m_corrosion);
        // With both boxes blocked, setting them from the model does not call SetShowCover or
        // SetShowCorrosion back.
        m_cover->setChecked(m_model->ShowCover());
        m_corrosion->setChecked(m_model->ShowCorrosion());
        ShowFolder();
    }
    QDialog::showEvent(event);
}

int CUpfExplorer::DoModal()
{
    const int result = exec();
    m_model->StopKeepAlive();
    return result == QDialog::Accepted ? 1 : 2;
}

QStringList CUpfExplorer::GetFullPath(QString &folder) const
{
    return m_model->GetFullPath(folder);
}

std::vector<int> CUpfExplorer::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // The selected rows come back from the selection model in no set order and are sorted
    // ascending before they reach the model.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CUpfExplorer::ShowFolder()
{
    m_folder->setText(m_model->FolderText());
    m_up->setEnabled(m_model->CanGoUp());
}

void CUpfExplorer::SelectAll()
{
    m_list->selectAll();
}

void CUpfExplorer::DownloadSelected()
{
    // The dialog closes only when the model's Download returns true; otherwise it stays open.
    if (m_model->Download(SelectedRows())) {
        m_model->StopKeepAlive();
        accept();
    }
}

void CUpfExplorer::CancelClicked()
{
    // The Cancel button saves the current filters before the dialog closes.
    m_model->SaveFilters();
    m_model->StopKeepAlive();
    reject();
}

void CUpfExplorer::DeleteSelected()
{
    // The progress window lives only for this delete run and is handed to the model as its
    // IDeleteProgress.
    CDeleteProgressWnd progress(this);
    m_model->DeleteSelection(SelectedRows(), &progress);
}

void CUpfExplorer::FolderUp()
{
    m_model->FolderUp();
    ShowFolder();
}

void CUpfExplorer::OpenRow(int row)
{
    // The folder line is refreshed only when the model's OpenRow returns true.
    if (m_model->OpenRow(row)) {
        ShowFolder();
    }
}

void CUpfExplorer::ShowContextMenu(const QPoint &position)
{
    // Without a row under the mouse the menu would be empty.
    if (!m_list->indexAt(position).isValid()) {
        return;
    }
    QMenu menu(this);
    // Both actions work on the current selection, not only on the row that was right-clicked.
    menu.addAction(DrawnIcon(EDrawnIcon::Download), LoadResString(IdsDownload), this, [this] { DownloadSelected(); });
    menu.addSeparator();
    menu.addAction(DrawnIcon(EDrawnIcon::Delete), LoadResString(IdsDelete), this, [this] { DeleteSelected(); });
    menu.exec(m_list->viewport()->mapToGlobal(position));
}
