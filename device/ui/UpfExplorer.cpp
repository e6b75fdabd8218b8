#include "device/ui/UpfExplorer.h"

#include "device/UpfExplorerModel.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum : unsigned {
    IdsColumn = 4018,
    IdsInstructions = 4019,
    IdsFolderUp = 4020,
    IdsDownload = 4027,
    IdsDelete = 4031,
};

// Pixel layout of the client area.
constexpr int kMargin = 4;
constexpr int kListTop = 250;
constexpr int kListBottomGap = 40;
constexpr int kMinClientHeight = 300;
constexpr int kButtonGap = 6;
constexpr int kColumnWidth = 200;

// A file icon with a coloured corner mark, so the two kinds tell apart.
QIcon KindIcon(const QStyle *style, const QColor &mark)
{
    QPixmap pixmap = style->standardIcon(QStyle::SP_FileIcon).pixmap(16, 16);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    painter.drawRect(8, 8, 8, 8);
    return QIcon(pixmap);
}

// Gives the rows their images and the list its column title.
class CDevFileView : public QIdentityProxyModel
{
public:
    CDevFileView(const QStyle *style, QObject *parent)
        : QIdentityProxyModel(parent),
          m_folder(style->standardIcon(QStyle::SP_DirIcon)),
          m_cover(KindIcon(style, QColor(0, 90, 200))),
          m_corrosion(KindIcon(style, QColor(0, 150, 60)))
    {
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DecorationRole) {
            return QIdentityProxyModel::data(index, role);
        }
        switch (QIdentityProxyModel::data(index, Device::CUpfExplorerModel::ImageRole).toInt()) {
        case Device::CUpfExplorerModel::ImageFolder:
            return m_folder;
        case Device::CUpfExplorerModel::ImageCover:
            return m_cover;
        case Device::CUpfExplorerModel::ImageCorrosion:
            return m_corrosion;
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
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

// The cancellable progress window of a delete run.
class CDeleteProgressWnd : public Device::IDeleteProgress
{
public:
    explicit CDeleteProgressWnd(QWidget *parent) : m_parent(parent) {}

    void Begin(const QString &title, const QString &cancelText, int range) override
    {
        m_dialog = std::make_unique<QProgressDialog>(QString(), cancelText, 0, range, m_parent);
        m_dialog->setWindowTitle(title);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setValue(0);
    }

    bool Step(const QString &text) override
    {
        m_dialog->setLabelText(text);
        m_dialog->setValue(std::min(m_dialog->value() + 1, m_dialog->maximum()));
        QCoreApplication::processEvents();
        return !m_dialog->wasCanceled();
    }

    void End() override { m_dialog.reset(); }

private:
    QWidget *m_parent;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

CUpfExplorer::CUpfExplorer(QWidget *parent, const QString &listing, const QString &registryKey,
                           CDeviceConnection &connection)
    : QDialog(parent),
      m_model(new Device::CUpfExplorerModel(listing, registryKey, connection, this)),
      m_keepAliveMs(Device::CUpfExplorerModel::KeepAliveIntervalMs)
{
    setWindowTitle(QStringLiteral("Select the measurement to download..."));

    m_view = new CDevFileView(style(), this);
    m_view->setSourceModel(m_model);
    m_list = new QTreeView(this);
    m_list->setModel(m_view);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->resizeSection(0, kColumnWidth);

    m_kinds = new QGroupBox(QStringLiteral("Measurement Type"), this);
    m_cover = new QCheckBox(QStringLiteral("Cover Meter"), m_kinds);
    m_corrosion = new QCheckBox(QStringLiteral("Corrosion"), m_kinds);
    auto *kindsLayout = new QVBoxLayout(m_kinds);
    kindsLayout->addWidget(m_cover);
    kindsLayout->addWidget(m_corrosion);

    m_instructions = new QLabel(LoadResString(IdsInstructions), this);
    m_instructions->setWordWrap(true);
    m_folder = new QLabel(this);
    m_folder->setAutoFillBackground(true);
    QPalette white = m_folder->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    m_folder->setPalette(white);
    m_up = new QPushButton(this);
    m_up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    m_up->setToolTip(LoadResString(IdsFolderUp));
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
    auto *remove = new QShortcut(QKeySequence::Delete, m_list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { DeleteSelected(); });
    auto *all = new QShortcut(QKeySequence::SelectAll, this);
    connect(all, &QShortcut::activated, this, [this] { SelectAll(); });

    resize(420, 560);
}

CUpfExplorer::~CUpfExplorer()
{
    m_model->StopKeepAlive();
}

void CUpfExplorer::showEvent(QShowEvent *event)
{
    if (!m_opened) {
        m_opened = true;
        m_model->Open(m_keepAliveMs);
        // The boxes show the stored filters; toggling them refills.
        const QSignalBlocker quietCover(m_cover);
        const QSignalBlocker quietCorrosion(m_corrosion);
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
    if (m_model->Download(SelectedRows())) {
        m_model->StopKeepAlive();
        accept();
    }
}

void CUpfExplorer::CancelClicked()
{
    m_model->SaveFilters();
    m_model->StopKeepAlive();
    reject();
}

void CUpfExplorer::DeleteSelected()
{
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
    menu.addAction(LoadResString(IdsDownload), this, [this] { DownloadSelected(); });
    menu.addSeparator();
    menu.addAction(LoadResString(IdsDelete), this, [this] { DeleteSelected(); });
    menu.exec(m_list->viewport()->mapToGlobal(position));
}

void CUpfExplorer::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    LayOut();
}

void CUpfExplorer::LayOut()
{
    const int width = this->width();
    const int height = std::max(this->height(), kMinClientHeight);
    const QRect list(kMargin, kListTop, width - 2 * kMargin, height - kListTop - kListBottomGap);
    m_list->setGeometry(list);

    m_instructions->setGeometry(kMargin, kMargin, list.width(), 60);
    m_kinds->setGeometry(kMargin, 72, 200, 90);
    const int upSize = 28;
    const int rowTop = kListTop - upSize - 8;
    m_up->setGeometry(kMargin, rowTop, upSize, upSize);
    // The folder text ends 2 pixels before the list's right edge.
    m_folder->setGeometry(kMargin + upSize + 6, rowTop, list.right() - 2 - (kMargin + upSize + 6) + 1, upSize);

    const int buttonTop = list.bottom() + 1 + kButtonGap;
    const QSize buttonSize(100, 28);
    m_selectAll->setGeometry(QRect(QPoint(list.left(), buttonTop), buttonSize));
    m_download->setGeometry(QRect(QPoint(list.center().x() - buttonSize.width() / 2, buttonTop), buttonSize));
    m_cancel->setGeometry(QRect(QPoint(list.right() + 1 - buttonSize.width(), buttonTop), buttonSize));
}
