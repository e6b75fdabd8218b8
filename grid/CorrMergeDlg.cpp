#include "grid/CorrMergeDlg.h"

#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/CorrMerge.h"
#include "grid/GridCellSeries.h"
#include "grid/GridCtrl.h"
#include "grid/LiveCorrosionValue.h"
#include "grid/TabGrid.h"
#include "platform/AppMessages.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "platform/WindowPos.h"
#include "platform/draw/FontScale.h"
#include "platform/draw/QtDc.h"
#include "resources/StringIds.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QToolTip>
#include <QWindow>

#include <algorithm>

namespace {

const QString SettingsKey = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");

// The desktop's undo and redo keys, Ctrl+Y among the latter everywhere.
QList<QKeySequence> RedoKeys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
    const QKeySequence y(Qt::CTRL | Qt::Key_Y);
    if (!keys.contains(y)) {
        keys << y;
    }
    return keys;
}

bool IsRedoKey(const QKeyEvent &key)
{
    const QKeySequence pressed(key.keyCombination());
    return RedoKeys().contains(pressed);
}

} // namespace

CCorrMergeDlg::CCorrMergeDlg(CDeviceDoc *const *current, QObject *owner, QWidget *parent)
    : QDialog(parent), m_current(current), m_owner(owner)
{
    setModal(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(LoadResString(IdsMergeCorrosionData));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("7002"));
    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("save"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_save, &QPushButton::clicked, this, &CCorrMergeDlg::OnSave);
    connect(m_cancel, &QPushButton::clicked, this, &CCorrMergeDlg::OnCancel);
    setMouseTracking(true);
    // The keys of the undo and redo buttons drawn in the preview.
    auto *undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, this, [this] { StepMerge(true); });
    auto *redo = new QShortcut(this);
    redo->setKeys(RedoKeys());
    connect(redo, &QShortcut::activated, this, [this] { StepMerge(false); });
    m_name->installEventFilter(this);

    FollowCurrent();
    if (Current() != nullptr) {
        m_name->setText(Current()->GetSeriesName(0));
    }

    WindowPlacementHooks hooks;
    hooks.screenRect = [this] {
        // The rectangle setGeometry takes back: without the frame, which
        // would otherwise move it down and grow it at every opening.
        const QRect r = geometry();
        return WindowRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    hooks.isMinimised = [this] { return isMinimized(); };
    hooks.primaryScreenSize = [] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen != nullptr ? screen->size() : QSize(1024, 768);
    };
    m_placement = std::make_unique<CWindowPos>(QStringLiteral("CorrMergeDlg"), hooks);
    UpdateMinimumWidth();
    m_besideOwner = !m_placement->Load(SettingsKey);
    const WindowRect &rect = m_placement->Rect();
    if (m_besideOwner) {
        resize(rect.right - rect.left, rect.bottom - rect.top);
    } else {
        setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
    SavePlacement();
}

QRect CCorrMergeDlg::BesideOwner(const QRect &owner, QSize frame, const QRect &area, int minimumWidth)
{
    frame = frame.expandedTo(QSize(minimumWidth, 0)).boundedTo(area.size());
    const int top = std::clamp(owner.top(), area.top(), area.top() + area.height() - frame.height());
    // A side with most of the width asked for takes the window narrowed to
    // it: the defaults of both windows are half the screen each. Narrower
    // than the minimum, the preview's right side would be out of reach.
    const int right = area.right() - owner.right();
    const int left = owner.left() - area.left();
    if (std::max(right, left) >= std::max(frame.width() * 2 / 3, minimumWidth)) {
        const int width = std::min(frame.width(), std::max(right, left));
        const int x = right >= std::min(left, frame.width()) ? owner.right() + 1 : owner.left() - width;
        return {QPoint(x, top), QSize(width, frame.height())};
    }
    // No room on either side: far enough down and right that the owner's
    // title and list show beside and above it.
    constexpr int offset = 64;
    const int x = std::clamp(owner.left() + owner.width() / 2, area.left(), area.left() + area.width() - frame.width());
    const int y = std::clamp(owner.top() + offset, area.top(), area.top() + area.height() - frame.height());
    return {QPoint(x, y), frame};
}

void CCorrMergeDlg::PlaceBesideOwner()
{
    const QWidget *owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (owner == nullptr || !owner->isVisible() || owner->screen() == nullptr) {
        return;
    }
    // Our own frame is not known before the first show: the owner's is
    // what the window manager gives this one too.
    const QSize margins = owner->frameGeometry().size() - owner->size();
    const QRect frame = BesideOwner(owner->frameGeometry(), size() + margins, owner->screen()->availableGeometry(),
                                    minimumWidth() + margins.width());
    resize(frame.size() - margins);
    // Before the window exists a move places its frame.
    move(frame.topLeft());
}

void CCorrMergeDlg::UpdateMinimumWidth()
{
    // Narrower than its cell draws, the preview would cut off the zoom
    // boxes, the range switch and the panels on its right, with no way to
    // scroll to them. A screen narrower still wins: Save and Cancel stand at
    // the window's right edge and must stay on it.
    int minimum = CGridCellSeries::MinimumWidth();
    if (const QScreen *shown = screen()) {
        // Before the first show our frame is not known: the owner's is what
        // the window manager gives this one too.
        int frame = frameGeometry().width() - width();
        if (const QWidget *owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr) {
            frame = std::max(frame, owner->frameGeometry().width() - owner->width());
        }
        minimum = std::min(minimum, shown->availableGeometry().width() - frame);
    }
    setMinimumWidth(minimum);
}

CCorrMergeDlg::~CCorrMergeDlg()
{
    m_cell.reset();
    if (m_registered != nullptr) {
        m_registered->RemoveView(this);
    }
}

void CCorrMergeDlg::FollowCurrent()
{
    CDeviceDoc *current = Current();
    if (current == m_registered) {
        return;
    }
    if (m_registered != nullptr) {
        m_registered->RemoveView(this);
    }
    m_registered = current;
    if (m_registered != nullptr) {
        m_registered->AddView(this);
    }
}

void CCorrMergeDlg::ShowWithTitle(const QString &title)
{
    FollowCurrent();
    setWindowTitle(title);
    m_name->setText(Current() != nullptr ? Current()->GetSeriesName(0) : QString());
    // A new cell starts at zoom 1 with nothing selected: the readings it
    // could point at were just rebuilt. The factors live with the series,
    // which came from the project with whatever zoom it had there.
    if (CDeviceData *folder = Current() != nullptr ? Current()->GetCurrentFolder() : nullptr;
        folder != nullptr && folder->GetSeriesCount() > 0) {
        folder->SetZoomX(0, 1);
        folder->SetZoomY(0, 1);
    }
    RenewCell();
    if (m_besideOwner) {
        m_besideOwner = false;
        PlaceBesideOwner();
    }
    show();
    SavePlacement();
    update();
}

bool CCorrMergeDlg::CopyPreviewBitmap(QImage *bitmap) const
{
    if (m_cell == nullptr || m_frame.isNull() || bitmap == nullptr) {
        return false;
    }
    const int plotHeight = std::clamp(m_cell->ViewBottom(), 1, m_frame.height());
    *bitmap = m_frame.copy(0, 0, m_frame.width(), plotHeight);
    return true;
}

void CCorrMergeDlg::SavePlacement()
{
    if (m_placement != nullptr && isVisible() && !isMinimized() && !isMaximized()) {
        m_placement->Save(SettingsKey);
    }
}

CRect CCorrMergeDlg::CellRect() const
{
    return {0, BandHeight, width(), height()};
}

void CCorrMergeDlg::Finish(int how)
{
    m_cell.reset();
    m_frame = QImage();
    SavePlacement();
    std::int64_t answer = 0;
    if (m_owner != nullptr) {
        AppMessageEvent message(UM_MERGE_CLOSED, static_cast<WParam>(how), 0);
        QCoreApplication::sendEvent(m_owner, &message);
        answer = message.result();
    }
    if (answer == 0) {
        hide();
    } else {
        update();
    }
}

void CCorrMergeDlg::OnSave()
{
    if (Current() != nullptr && Current()->GetSeriesCount() > 0) {
        // The merged series takes the name the list would let it take: the
        // name becomes a file name when the project is written for the
        // instrument. A refused name is put back and the window stays, so
        // that the user can name the merge again.
        const QString name = m_name->text().trimmed();
        if (name != Current()->GetSeriesName(0)) {
            if (!CTabGrid::IsValidSeriesName(name)) {
                ShowMessageBox(IdsMeasurementsNameCannotEmpty, MB_OK | MB_ICONWARNING);
                m_name->setText(Current()->GetSeriesName(0));
                return;
            }
            Current()->SetSeriesName(0, name);
        }
    }
    Finish(1);
}

void CCorrMergeDlg::OnCancel()
{
    if (ShowMessageBox(LoadResString(IdsCancelQuestion), {}, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    Finish(2);
}

void CCorrMergeDlg::StepMerge(bool undo)
{
    CDeviceDoc *current = Current();
    const TMeasSeries *series = current != nullptr ? current->GetSeries(0) : nullptr;
    // The drawn button offers undo while the series shown has a step
    // before it, redo otherwise; the keys do what the button would.
    if (series != nullptr && (series->mergedDocument != 0) == undo) {
        current->ShowMergedSeries(0);
    }
}

bool CCorrMergeDlg::ShowTip(const QHelpEvent &help)
{
    CRect hot;
    QString title;
    QString text;
    const QPoint at = CellPoint(help.pos());
    if (m_cell == nullptr || !m_cell->GetHotRect(at.x(), at.y(), &hot, &title, &text) || title.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    const QRect area(hot.left, hot.top + BandHeight, hot.Width(), hot.Height());
    QToolTip::showText(help.globalPos(), GridCtrl::TipHtml(title, text), this, area);
    return true;
}

bool CCorrMergeDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The name field keeps the keys for its own text while it has a change
    // to undo or redo; else they step the merge.
    if (watched == m_name && event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->matches(QKeySequence::Undo) && !m_name->isUndoAvailable()) ||
            (IsRedoKey(*key) && !m_name->isRedoAvailable())) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool CCorrMergeDlg::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange: UpdateMinimumWidth(); break;
    case QEvent::Show:
        if (!m_watchesScreen && windowHandle() != nullptr) {
            m_watchesScreen = true;
            connect(windowHandle(), &QWindow::screenChanged, this, &CCorrMergeDlg::UpdateMinimumWidth);
        }
        break;
    default: break;
    }
    if (event->type() == QEvent::ToolTip) {
        if (!ShowTip(*static_cast<QHelpEvent *>(event))) {
            event->ignore();
        }
        return true;
    }
    if (event->type() != AppMessageEvent::EventType()) {
        return QDialog::event(event);
    }
    auto *message = static_cast<AppMessageEvent *>(event);
    switch (message->id()) {
    case UM_DOC_CHANGED:
        if (static_cast<int>(message->wParam()) == -1) {
            RenewCell(); // the series may be gone
        }
        update();
        return true;
    case UM_DIST_RESOLUTION:
    case UM_POTENTIAL_MIN:
    case UM_POTENTIAL_MAX:
    case UM_MIN_PASSIVE_LIMIT:
    case UM_MAX_ACTIVE_LIMIT:
    case UM_COARSE_GRID:
        WriteLiveCorrosionValue(Current(), message->id(), static_cast<int>(message->wParam()), message->lParam());
        update();
        return true;
    default: return QDialog::event(event);
    }
}

void CCorrMergeDlg::paintEvent(QPaintEvent *)
{
    FollowCurrent();
    if (m_renewCell) {
        m_renewCell = false;
        m_cell.reset();
    }
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), BandHeight), palette().button());
    const QSize size(width(), std::max(height() - BandHeight, 1));
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(Qt::white);
    CDeviceDoc *current = Current();
    if (current != nullptr && current->GetSeriesCount() == 1) {
        // A cell holds views of the series it drew: another series (a new
        // merge into the same buffer) gets a cell of its own.
        const void *series = current->GetSeries(0);
        if (m_cell != nullptr && series != m_cellSeries) {
            m_cell.reset();
        }
        if (m_cell == nullptr) {
            m_cell = std::make_unique<CGridCellSeries>(this);
        }
        m_cellSeries = series;
        m_cell->SetSeries(current, 0);
        QtDc dc(frame);
        // The cell's texts follow the user's font, as in the list.
        dc.SelectFont(ScaledFont(DcFont()));
        m_cell->Draw(&dc, 0, 0, CRect(0, 0, size.width(), size.height()));
    } else {
        m_cell.reset();
    }
    m_frame = frame;
    painter.drawImage(0, BandHeight, frame);
}

void CCorrMergeDlg::resizeEvent(QResizeEvent *event)
{
    const int buttonWidth = 80;
    const int top = 10;
    const int rowHeight = BandHeight - 2 * top;
    m_cancel->setGeometry(width() - 10 - buttonWidth, top, buttonWidth, rowHeight);
    m_save->setGeometry(width() - 20 - 2 * buttonWidth, top, buttonWidth, rowHeight);
    m_name->setGeometry(10, top, std::max(width() - 40 - 2 * buttonWidth, 40), rowHeight);
    QDialog::resizeEvent(event);
    update();
}

void CCorrMergeDlg::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    SavePlacement();
}

void CCorrMergeDlg::mousePressEvent(QMouseEvent *event)
{
    QToolTip::hideText();
    if (m_cell != nullptr && event->button() == Qt::LeftButton) {
        m_cell->OnClickDown(CellPoint(event->position().toPoint()));
    }
    QDialog::mousePressEvent(event);
}

void CCorrMergeDlg::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_cell != nullptr && event->button() == Qt::LeftButton) {
        m_cell->OnClick(CellPoint(event->position().toPoint()));
    }
    QDialog::mouseReleaseEvent(event);
}

void CCorrMergeDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (m_cell != nullptr) {
        m_cell->OnMouseOver();
        setCursor(m_cell->OnSetCursor());
    }
    QDialog::mouseMoveEvent(event);
}

void CCorrMergeDlg::closeEvent(QCloseEvent *event)
{
    event->ignore();
    OnCancel();
}
