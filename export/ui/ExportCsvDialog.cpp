/*
 * Builds the CSV export dialog: target and selection tiles, a preview, and check boxes for
 * detailed data, raw data and opening the file. The constructor loads the choices from the
 * settings, and Export saves them. The caller sets the detailed box's caption and whether raw data
 * is offered before the dialog shows; showEvent applies both. Export skips the file question for
 * the clipboard, and otherwise accepts only an answer ending in ".csv", asked through the
 * replaceable hook.
 */
#include "export/ui/ExportCsvDialog.h"

#include "export/ui/DialogUnits.h"
#include "export/ui/ExportPictures.h"
#include "export/ui/ExportTilePage.h"
#include "export/ui/SaveFileDialog.h"
#include "platform/Registry.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

namespace {

QString ShowFileDialog(QWidget *parent, const QString &defaultName, const TWrittenFiles &writtenFiles)
{
    // The callback maps each answer to the file it writes, which is empty for a name that does not
    // end in ".csv".
    return AskSaveFileName(
        parent, defaultName, QStringLiteral("csv"),
        {LoadResString(IdsCSVCommaSeparatedValues) + QStringLiteral(" (*.csv)"),
         LoadResString(IdsAllFiles) + QStringLiteral(" (*)")},
        [](const QString &answer, int) { return CExportCsvDialog::WrittenFile(answer); }, writtenFiles);
}

} // namespace

QString CExportCsvDialog::WrittenFile(const QString &answer)
{
    // Needs at least six characters and a ".csv" ending in any case. "ab.CSV" is taken, "a.csv"
    // (five characters) is refused, and "data.txt" gives an empty text.
    const bool csv = answer.size() >= 6 && answer.right(4).compare(QStringLiteral(".csv"), Qt::CaseInsensitive) == 0;
    return csv ? answer : QString();
}

HookSlot<CExportCsvDialog::TFileDialogHook> &CExportCsvDialog::FileDialogSlot()
{
    static HookSlot<TFileDialogHook> slot(ShowFileDialog);
    return slot;
}

void CExportCsvDialog::SetFileDialogHook(TFileDialogHook hook)
{
    FileDialogSlot().Set(std::move(hook));
}

CExportCsvDialog::CExportCsvDialog(const QString &settingsKey, QWidget *parent)
    : QDialog(parent), m_settingsKey(settingsKey)
{
    // A value missing from the settings leaves its member as it was.
    const CRegistry registry(m_settingsKey);
    std::uint32_t number = 0;
    if (registry.ReadDword(QString::fromLatin1(TargetValue), number)) {
        m_target = static_cast<int>(number);
    }
    if (registry.ReadDword(QString::fromLatin1(SelectionValue), number)) {
        m_selection = static_cast<int>(number);
    }
    registry.ReadBool(QString::fromLatin1(DetailedValue), m_detailed);
    registry.ReadBool(QString::fromLatin1(RawValue), m_raw);
    registry.ReadBool(QString::fromLatin1(OpenValue), m_open);

    setWindowTitle(LoadResString(IdsExportMicrosoftExcelCSV));
    const CDialogUnits units(font());
    // The size is fixed in dialog units, so it follows the font.
    setFixedSize(units.X(461), units.Y(226));

    m_page = new CExportTilePage(this);
    m_page->setGeometry(rect());
    m_page->SetFrameBottom(300);
    m_page->SetGroups({
        {LoadResString(IdsCsvStepTarget),
         160,
         {{TileOneFile, LoadResString(IdsOneFileOnly), ExportPictures::OneFile()},
          {TileSeparateFiles, LoadResString(IdsEachObjectSeparateFile), ExportPictures::SeparateFiles()},
          {TileClipboard, LoadResString(IdsCopyClipboard), ExportPictures::Clipboard()}},
         {}},
        {LoadResString(IdsCsvStepData),
         90,
         {{TileAll, LoadResString(IdsAll), ExportPictures::AllRows()},
          {TileSelection, LoadResString(IdsSelectionOnly), ExportPictures::SelectedRows()}},
         {}},
        {LoadResString(IdsPreview), 120, {}, ExportPictures::OneFile()},
    });
    // No rule ties the two choices together, so the stored ones are marked directly.
    m_page->SetChoice(0, m_target);
    m_page->SetChoice(1, m_selection);
    m_page->SetPreviewPainter([this](QPainter &painter, const QRect &group) { PaintPreview(painter, group); });
    // Level 0 sets the target; any other level sets the selection.
    m_page->SetClickHandler([this](int level, int id) {
        (level == 0 ? m_target : m_selection) = id;
        UpdateControls();
    });

    m_openBox = new QCheckBox(LoadResString(IdsOpenCSVFileAfter), this);
    m_openBox->setObjectName(QStringLiteral("30103"));
    m_openBox->setGeometry(units.Rect(9, 187, 281, 10));
    // The caption is set in showEvent, since the caller may change it after construction.
    m_detailedBox = new QCheckBox(this);
    m_detailedBox->setObjectName(QStringLiteral("30102"));
    m_detailedBox->setGeometry(units.Rect(9, 200, 281, 10));
    m_rawBox = new QCheckBox(LoadResString(IdsIncludeRawData), this);
    m_rawBox->setObjectName(QStringLiteral("30104"));
    // Indented under the detailed box, whose state enables it.
    m_rawBox->setGeometry(units.Rect(25, 211, 268, 10));
    m_exportButton = new QPushButton(LoadResString(IdsMenuExport), this);
    m_exportButton->setObjectName(QStringLiteral("IDOK"));
    m_exportButton->setGeometry(units.Rect(304, 208, 72, 14));
    m_exportButton->setDefault(true);
    m_cancelButton = new QPushButton(LoadResString(IdsCancel), this);
    m_cancelButton->setObjectName(QStringLiteral("IDCANCEL"));
    m_cancelButton->setGeometry(units.Rect(382, 208, 72, 14));

    QObject::connect(m_exportButton, &QPushButton::clicked, this, [this] { Export(); });
    QObject::connect(m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    // Toggling detailed data re-evaluates the raw box.
    QObject::connect(m_detailedBox, &QCheckBox::clicked, this, [this] { UpdateControls(); });
}

void CExportCsvDialog::SetDetailedDataCaption(const QString &caption)
{
    m_detailedCaption = caption;
}

void CExportCsvDialog::OfferRawData(bool offer)
{
    m_rawOffered = offer;
}

int CExportCsvDialog::GetTargetKind() const
{
    return m_target == TileOneFile ? 0 : m_target == TileClipboard ? 2 : 1;
}

void CExportCsvDialog::showEvent(QShowEvent *event)
{
    // An empty caption means the default text from the string table.
    m_detailedBox->setText(m_detailedCaption.isEmpty() ? LoadResString(IdsExportDetailedData) : m_detailedCaption);
    m_detailedBox->setChecked(m_detailed);
    m_rawBox->setVisible(m_rawOffered);
    // Raw data shows as checked only when it is offered.
    m_rawBox->setChecked(m_rawOffered && m_raw);
    m_openBox->setChecked(m_open);
    UpdateControls();
    QDialog::showEvent(event);
}

void CExportCsvDialog::UpdateControls()
{
    // While raw data is offered, unchecking detailed data also clears raw, so Export never saves
    // raw without detailed.
    if (m_rawOffered) {
        m_rawBox->setEnabled(m_detailedBox->isChecked());
        if (!m_detailedBox->isChecked()) {
            m_rawBox->setChecked(false);
        }
    }
    m_openBox->setEnabled(m_target != TileClipboard);
}

void CExportCsvDialog::Export()
{
    // The boxes are read and saved before the file question, so cancelling it still keeps them.
    m_detailed = m_detailedBox->isChecked();
    m_raw = m_rawBox->isChecked();
    m_open = m_openBox->isChecked();
    const CRegistry registry(m_settingsKey);
    registry.WriteDword(QString::fromLatin1(TargetValue), static_cast<std::uint32_t>(m_target));
    registry.WriteDword(QString::fromLatin1(SelectionValue), static_cast<std::uint32_t>(m_selection));
    registry.WriteBool(QString::fromLatin1(DetailedValue), m_detailed);
    registry.WriteBool(QString::fromLatin1(RawValue), m_raw);
    registry.WriteBool(QString::fromLatin1(OpenValue), m_open);
    if (m_target == TileClipboard) {
        accept();
        return;
    }
    const QString chosen = FileDialogSlot().Call(
        this, m_fileName.isEmpty() ? LoadResString(IdsDodovoZavaData) : m_fileName, m_writtenFiles);
    if (chosen.isEmpty()) {
        return;
    }
    m_fileName = chosen;
    // A name without ".csv" keeps the dialog open; m_fileName already holds it for the next
    // question.
    if (!WrittenFile(chosen).isEmpty()) {
        accept();
    }
}

void CExportCsvDialog::PaintPreview(QPainter &painter, const QRect &group) const
{
    static const QImage header = ExportPictures::DocumentHeader();
    static const QImage summary = ExportPictures::SummaryRow();
    static const QImage detail = ExportPictures::DetailRow();
    static const QImage more = ExportPictures::ContinuationMark();
    static const QImage file = ExportPictures::CsvFile();
    static const QImage clipboard = ExportPictures::ClipboardSymbol();

    // Any target other than one file or the clipboard counts as separate files.
    const bool separate = m_target != TileOneFile && m_target != TileClipboard;
    const bool all = m_selection == TileAll;
    const int stacks = separate ? (all ? 3 : 2) : 1;
    for (int j = 0; j < stacks; ++j) {
        const int left = group.left() + group.width() / (stacks + 1) - (summary.width() + 8) / 2 + 65 * j;
        int y = 100;
        const auto put = [&](const QImage &image) {
            painter.drawImage(left, y, image);
            y += image.height();
        };
        put(header);
        // Each stack has a header and summary-detail pairs: three pairs for a single target, one
        // per separate file.
        for (int pair = 0; pair < (separate ? 1 : 3); ++pair) {
            put(summary);
            put(detail);
        }
        // All series in a single target add one more summary and a continuation mark.
        if (all && !separate) {
            put(summary);
            put(more);
        }
        // The clipboard symbol or the CSV file picture overlaps the last 20 pixels of the stack.
        painter.drawImage(left - 5, y - 20, m_target == TileClipboard ? clipboard : file);
    }
}
