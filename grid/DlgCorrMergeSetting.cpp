/*
 * Asks how the next source series joins the merged grid: one quarter turn out of four, and X/Y
 * offsets in the unit of the merged folder, with the merged grid's corner coordinates and a
 * preview of it shown for reference. Picture buttons and radio buttons both funnel into
 * SetRotation. On OK, the typed texts, the rotation and the first-step flag go to
 * CorrMerge::ApplyStep, which works on the corrosion stores of both documents. The dialog closes
 * only when that step reports a built result.
 */
#include "grid/DlgCorrMergeSetting.h"

#include "data/CorrosionData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/CorrMerge.h"
#include "grid/DlgOverlap.h"
#include "grid/MergeTurnPicture.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "platform/draw/ColorStatic.h"
#include "platform/draw/DIBSectionLiteNP.h"
#include "resources/StringIds.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The preview label is fixed to this size, and every preview image is stretched to it.
constexpr QSize PreviewSize(240, 180);

CCorrosionData *StoreOf(CDeviceDoc &document)
{
    // Yields null when the document has no first series; OnOK then rejects instead of merging.
    TMeasSeries *series = document.GetSeries(0);
    return series != nullptr ? series->Corrosion() : nullptr;
}

QPixmap ResourcePicture(unsigned id)
{
    CDIBSectionLiteNP bitmap;
    // An unloadable bitmap yields a null pixmap, which the rotation buttons replace with a drawn
    // picture.
    return bitmap.LoadBitmap(id) ? QPixmap::fromImage(bitmap.Image()) : QPixmap();
}

} // namespace

// The unit system comes from unit 0 of the merged current folder, or 0 without one. The overlap
// question is wrapped with this dialog as its parent, for ApplyStep to ask while a step is being
// applied.
CDlgCorrMergeSetting::CDlgCorrMergeSetting(CDeviceDoc &merged, CDeviceDoc &source, bool firstStep, QWidget *parent)
    : QDialog(parent), m_merged(StoreOf(merged)), m_source(StoreOf(source)), m_firstStep(firstStep),
      m_unitSystem(merged.GetCurrentFolder() != nullptr ? merged.GetCurrentFolder()->GetUnit(0) : 0),
      m_askOverlap([this] { return CDlgOverlap::Ask(this); })
{
    setWindowTitle(QStringLiteral("Merge Settings"));
    auto *layout = new QVBoxLayout(this);

    // Rotation: a picture button and a radio button per quarter turn.
    const bool kr3500 = m_source != nullptr && m_source->IsKR3500();
    struct Turn
    {
        int degrees;
        const char *picture;
        const char *radio;
        unsigned bitmap;
        unsigned kr3500Bitmap;
    };
    // Each row gives the degrees, the object names of its picture and radio buttons, and the
    // bitmap for ordinary and for KR3500 sources. The rows must stay in order of 0, 90, 180, 270
    // degrees, because UpdateRotationControls matches radio i with i*90 degrees.
    const Turn turns[] = {{0, "7010", "7005", 5027, 5039},
                          {90, "7012", "7007", 5029, 5040},
                          {180, "7011", "7008", 5030, 5041},
                          {270, "7013", "7009", 5031, 5042}};
    auto *rotations = new QGridLayout;
    for (std::size_t i = 0; i < std::size(turns); ++i) {
        const Turn &turn = turns[i];
        auto *picture = new QToolButton(this);
        picture->setObjectName(QLatin1String(turn.picture));
        QPixmap pixmap = ResourcePicture(kr3500 ? turn.kr3500Bitmap : turn.bitmap);
        if (pixmap.isNull()) {
            pixmap = MergeTurnPicture(turn.degrees);
        }
        picture->setIcon(pixmap);
        picture->setIconSize(pixmap.size());
        picture->setToolTip(QStringLiteral("%1°").arg(turn.degrees));
        auto *radio = new QRadioButton(QStringLiteral("%1°").arg(turn.degrees), this);
        radio->setObjectName(QLatin1String(turn.radio));
        m_rotationButtons[i] = radio;
        const int degrees = turn.degrees;
        // Both buttons of a turn call SetRotation, so a click on the picture also checks its
        // radio.
        connect(picture, &QToolButton::clicked, this, [this, degrees] { SetRotation(degrees); });
        connect(radio, &QRadioButton::clicked, this, [this, degrees] { SetRotation(degrees); });
        rotations->addWidget(picture, 0, static_cast<int>(i));
        rotations->addWidget(radio, 1, static_cast<int>(i));
    }
    layout->addLayout(rotations);

    // Location: offsets, the merged grid's corners and the preview.
    m_location = new QGroupBox(this);
    m_location->setObjectName(QStringLiteral("7014"));
    auto *location = new QGridLayout(m_location);
    m_editX = new QLineEdit(m_location);
    m_editX->setObjectName(QStringLiteral("7003"));
    m_editY = new QLineEdit(m_location);
    m_editY->setObjectName(QStringLiteral("7004"));
    location->addWidget(new QLabel(QStringLiteral("X"), m_location), 0, 0);
    location->addWidget(m_editX, 0, 1);
    location->addWidget(new QLabel(QStringLiteral("Y"), m_location), 1, 0);
    location->addWidget(m_editY, 1, 1);
    for (std::size_t i = 0; i < m_corners.size(); ++i) {
        m_corners[i] = new QLabel(m_location);
        m_corners[i]->setObjectName(QString::number(7015 + static_cast<int>(i)));
    }
    location->addWidget(m_corners[0], 2, 0);
    // Corners 0 and 1 sit above the preview and corners 2 and 3 below it, left and right, matching
    // the grid's four corners.
    location->addWidget(m_corners[1], 2, 2, Qt::AlignRight);
    m_preview = new QLabel(m_location);
    m_preview->setObjectName(QStringLiteral("7023"));
    m_preview->setFixedSize(PreviewSize);
    m_preview->setAlignment(Qt::AlignCenter);
    location->addWidget(m_preview, 3, 0, 1, 3);
    location->addWidget(m_corners[2], 4, 0);
    location->addWidget(m_corners[3], 4, 2, Qt::AlignRight);
    auto *legend = new QLabel(m_location);
    legend->setObjectName(QStringLiteral("7021"));
    legend->setPixmap(ResourcePicture(5043));
    auto *swatch = new CColorStatic(m_location);
    swatch->setObjectName(QStringLiteral("7022"));
    swatch->setFixedSize(12, 12);
    swatch->SetBkColor(RGB(255, 0, 0));
    auto *reference = new QHBoxLayout;
    reference->addWidget(legend);
    reference->addWidget(swatch);
    reference->addWidget(new QLabel(QStringLiteral("Reference Point [x, y]"), m_location));
    reference->addStretch();
    location->addLayout(reference, 5, 0, 1, 3);
    layout->addWidget(m_location);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgCorrMergeSetting::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // On the first step the offsets are fixed at 0.0 and locked, and the corners stay hidden;
    // later steps fill the corners from the merged grid.
    if (m_firstStep) {
        for (QLineEdit *edit : {m_editX, m_editY}) {
            edit->setText(QStringLiteral("0.0"));
            edit->setEnabled(false);
        }
        for (QLabel *corner : m_corners) {
            corner->hide();
        }
    } else {
        ShowCorners();
    }
    ShowPreviewBitmap();
    m_location->setTitle(LocationTitle());
    // Starts with no turn, which checks the 0° radio.
    SetRotation(0);
}

QString CDlgCorrMergeSetting::LocationTitle() const
{
    return LoadResString(IdsLocation) + (m_unitSystem == 2 ? QStringLiteral(" ( ft )") : QStringLiteral(" (m)"));
}

QString CDlgCorrMergeSetting::CornerText(int corner) const
{
    return m_corners[static_cast<std::size_t>(corner)]->text();
}

void CDlgCorrMergeSetting::ShowCorners()
{
    if (m_merged == nullptr) {
        return;
    }
    // A transform with no offset and no rotation is used only for its extents: the first and last
    // column and the last line.
    const CorrMerge::TTransform extents = CorrMerge::MakeTransform(*m_merged, 0, 0, 0);
    double spacingX = 0.0;
    double spacingY = 0.0;
    m_merged->GetGridSpacing(&spacingX, &spacingY);
    // Grid spacing is in millimetres, so unit system 0 divides by 1000 for metres and any other by
    // 304.8 for feet.
    const double perMm = m_unitSystem == 0 ? 1.0 / 1000.0 : 1.0 / 304.8;
    // Columns count inclusively: for example, columns 0 to 19 at 50 mm spacing in system 0 give 20
    // * 50 / 1000 = 1.00.
    const double w = (extents.last - extents.first + 1) * spacingX * perMm;
    const double h = (extents.lastLine + 1) * spacingY * perMm;
    auto corner = [](double x, double y) { return QString::asprintf("%.2f/%.2f", x, y); };
    // In a KR3500 grid y grows upwards, so its top corners carry the height and its bottom corners
    // 0; other grids have it the other way round.
    const bool upwards = m_merged->IsKR3500();
    m_corners[0]->setText(corner(0, upwards ? h : 0));
    m_corners[1]->setText(corner(w, upwards ? h : 0));
    m_corners[2]->setText(corner(0, upwards ? 0 : h));
    m_corners[3]->setText(corner(w, upwards ? 0 : h));
}

void CDlgCorrMergeSetting::SetPreviewBitmap(const QImage &bitmap)
{
    // A deep copy, so later changes to the caller's image leave the preview as it was.
    m_previewBitmap = bitmap.copy();
    ShowPreviewBitmap();
}

void CDlgCorrMergeSetting::ShowPreviewBitmap()
{
    if (m_previewBitmap.isNull()) {
        m_preview->clear();
        return;
    }
    m_preview->setPixmap(
        QPixmap::fromImage(m_previewBitmap.scaled(PreviewSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void CDlgCorrMergeSetting::SetRotation(int degrees)
{
    m_rotation = degrees;
    UpdateRotationControls();
}

void CDlgCorrMergeSetting::UpdateRotationControls()
{
    for (std::size_t i = 0; i < m_rotationButtons.size(); ++i) {
        // Exactly the radio whose quarter turn equals the rotation is checked; a rotation that is
        // not a multiple of 90 would uncheck all four.
        m_rotationButtons[i]->setChecked(static_cast<int>(i) * 90 == m_rotation);
    }
}

void CDlgCorrMergeSetting::OnOK()
{
    // Without both corrosion stores there is nothing to merge, so OK ends the dialog as cancelled.
    if (m_merged == nullptr || m_source == nullptr) {
        reject();
        return;
    }
    // The offsets go as typed; reading and checking them is up to ApplyStep.
    const CorrMerge::TStepInput input{m_editX->text(), m_editY->text(), m_rotation, m_unitSystem, m_firstStep};
    const CorrMerge::TStepResult result = CorrMerge::ApplyStep(*m_merged, *m_source, input, m_askOverlap);
    // Only a built step closes the dialog. A refusal shows its message and leaves the dialog open
    // so the values can be changed, and Returned leaves it open without a message.
    switch (result.outcome) {
    case CorrMerge::EStepOutcome::Built: accept(); break;
    case CorrMerge::EStepOutcome::Refused:
        ShowMessageBox(LoadResString(result.message), {}, MB_OK | MB_ICONERROR);
        break;
    case CorrMerge::EStepOutcome::Returned: break;
    }
}
