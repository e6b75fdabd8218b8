/*
 * Builds the graphics export dialog and decides which graphic file an answer to the save question
 * names. The constructor restores source, target, selection and the open flag from the settings.
 * It lays out a tile page of three choice groups and a preview, and routes every tile click
 * through OnChoice, which ties the data-only source to separate files. Export saves the choices,
 * skips the file question for the clipboard, and otherwise asks through the replaceable hook.
 * WrittenFile then settles path and type from a typed suffix or the filter chosen, and
 * PaintPreview draws stacks of row pictures matching the current kinds.
 */
#include "export/ui/ExportBmpDialog.h"

#include "export/ui/DialogUnits.h"
#include "export/ui/ExportPictures.h"
#include "export/ui/ExportTilePage.h"
#include "export/ui/GraphicPictures.h"
#include "export/ui/SaveFileDialog.h"
#include "platform/Registry.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

#include <iterator>
#include <utility>

namespace {

// The file types in the order the save question offers them; "All files"
// follows them.
constexpr CExportBmpDialog::EFileType OfferedTypes[] = {CExportBmpDialog::Png, CExportBmpDialog::Bmp,
                                                        CExportBmpDialog::Tiff, CExportBmpDialog::Jpeg};

CExportBmpDialog::TChosenFile ShowFileDialog(QWidget *parent, const QString &defaultName,
                                             const TWrittenFiles &writtenFiles)
{
    // The filters follow the order of OfferedTypes with "All files" last; typeOfFilter relies on
    // that order to map a filter index to a type.
    const QStringList filters{
        LoadResString(IdsPNGGraphicFileRecommended) + QStringLiteral(" (*.png)"),
        LoadResString(IdsBitmapGraphicFile) + QStringLiteral(" (*.bmp)"),
        LoadResString(IdsTIFFGraphicFile) + QStringLiteral(" (*.tif *.tiff)"),
        LoadResString(IdsJPGGraphicFile) + QStringLiteral(" (*.jpg *.jpeg)"),
        LoadResString(IdsAllFiles) + QStringLiteral(" (*)"),
    };
    // One suffix per filter without its dot (mid(1) drops it), so every filter, "All files"
    // included, has a suffix to offer for a bare name.
    QStringList suffixes;
    for (const auto type : OfferedTypes) {
        suffixes << CExportBmpDialog::SuffixOfType(type).mid(1);
    }
    suffixes << QStringLiteral("png"); // a bare name under "All files" has always been a PNG file
    // Indexes 0 to 3 map to the offered types; the "All files" index 4, and -1, give -1.
    const auto typeOfFilter = [](int filter) {
        return filter >= 0 && filter < static_cast<int>(std::size(OfferedTypes)) ? OfferedTypes[filter] : -1;
    };
    int filter = -1;
    CExportBmpDialog::TChosenFile chosen;
    // The callback maps each answer to the file WrittenFile would write under the filter then
    // chosen. That file is empty when neither the suffix nor the filter names a type.
    chosen.path = AskTypedSaveFileName(
        parent, defaultName, filters, suffixes, &filter,
        [&](const QString &answer, int answerFilter) {
            return CExportBmpDialog::WrittenFile({answer, typeOfFilter(answerFilter)}).path;
        },
        writtenFiles);
    // The type comes from the filter index the question reported through filter.
    chosen.fileType = typeOfFilter(filter);
    return chosen;
}

} // namespace

HookSlot<CExportBmpDialog::TFileDialogHook> &CExportBmpDialog::FileDialogSlot()
{
    static HookSlot<TFileDialogHook> slot(ShowFileDialog);
    return slot;
}

void CExportBmpDialog::SetFileDialogHook(TFileDialogHook hook)
{
    FileDialogSlot().Set(std::move(hook));
}

int CExportBmpDialog::FileTypeOfName(const QString &path)
{
    // Short and long spellings map to one type. No suffix in the table ends with another one, so
    // at most one entry can match.
    static const std::pair<QString, int> suffixes[] = {
        {QStringLiteral(".bmp"), Bmp},   {QStringLiteral(".png"), Png},  {QStringLiteral(".jpg"), Jpeg},
        {QStringLiteral(".jpeg"), Jpeg}, {QStringLiteral(".tif"), Tiff}, {QStringLiteral(".tiff"), Tiff},
    };
    // Only the part after the last slash is checked; for a bare name lastIndexOf gives -1, and -1
    // + 1 starts at 0.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    for (const auto &[suffix, type] : suffixes) {
        // The name must be longer than the suffix, so a file named just ".png" gets -1.
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive)) {
            return type;
        }
    }
    return -1;
}

CExportBmpDialog::TChosenFile CExportBmpDialog::WrittenFile(const TChosenFile &answer)
{
    // "map.JPG" under the PNG filter stays "map.JPG" as Jpeg. "map" under the TIFF filter becomes
    // "map.tif". "map.txt" under "All files" gives an empty path.
    const int typed = FileTypeOfName(answer.path);
    if (typed >= 0) {
        return {answer.path, typed};
    }
    if (answer.fileType >= 0) {
        return {answer.path + SuffixOfType(answer.fileType), answer.fileType};
    }
    return {};
}

QString CExportBmpDialog::SuffixOfType(int type)
{
    // Any value other than Bmp, Jpeg or Tiff, -1 included, yields ".png".
    switch (type) {
    case Bmp: return QStringLiteral(".bmp");
    case Jpeg: return QStringLiteral(".jpg");
    case Tiff: return QStringLiteral(".tif");
    default: return QStringLiteral(".png");
    }
}

CExportBmpDialog::CExportBmpDialog(const QString &settingsKey, QWidget *parent, bool offerDataOnly)
    : QDialog(parent), m_settingsKey(settingsKey), m_offerDataOnly(offerDataOnly)
{
    // A value missing from the settings leaves its member default: headers and details, one file,
    // selection only, not opened.
    const CRegistry registry(m_settingsKey);
    std::uint32_t number = 0;
    if (registry.ReadDword(QString::fromLatin1(SourceValue), number)) {
        m_source = static_cast<int>(number);
    }
    if (registry.ReadDword(QString::fromLatin1(TargetValue), number)) {
        m_target = static_cast<int>(number);
    }
    if (registry.ReadDword(QString::fromLatin1(SelectionValue), number)) {
        m_selection = static_cast<int>(number);
    }
    registry.ReadBool(QString::fromLatin1(OpenValue), m_open);

    setWindowTitle(LoadResString(IdsExportAsGraphic));
    const CDialogUnits units(font());
    // 617 by 234 dialog units, converted through the font's average character width and height.
    const QRect client = units.Rect(0, 0, 617, 234);
    setFixedSize(client.size());

    std::vector<CExportTilePage::TTile> sources{
        {TileHeadersOnly, LoadResString(IdsHeadersOnly), GraphicPictures::HeadersOnly()},
        {TileAsIs, LoadResString(IdsAs), GraphicPictures::AsIs()},
        {TileHeadersAndDetails, LoadResString(IdsHeadersDetails), GraphicPictures::HeadersAndDetails()},
    };
    // The data-only tile appears only when the caller asks for it; the frame bottom is then set to
    // 320 instead of 290.
    if (m_offerDataOnly) {
        sources.push_back({TileDataOnly, LoadResString(IdsExportDataOnly), GraphicPictures::DataOnly()});
    }
    m_page = new CExportTilePage(this);
    m_page->setGeometry(rect());
    m_page->SetFrameBottom(m_offerDataOnly ? 320 : 290);
    // The groups come in click-level order: level 0 is what to show, 1 the target, 2 the
    // selection. The last group has no tiles and carries only the preview.
    m_page->SetGroups({
        {LoadResString(IdsGraphicStepWhat), 126, std::move(sources), {}},
        {LoadResString(IdsGraphicStepTarget),
         160,
         {{TileOneFile, LoadResString(IdsOneFileOnly), ExportPictures::OneFile()},
          {TileSeparateFiles, LoadResString(IdsEachObjectSeparateFile), ExportPictures::SeparateFiles()},
          {TileClipboard, LoadResString(IdsCopyClipboard), ExportPictures::Clipboard()}},
         {}},
        {LoadResString(IdsGraphicStepData),
         90,
         {{TileAll, LoadResString(IdsAll), ExportPictures::AllRows()},
          {TileSelection, LoadResString(IdsSelectionOnly), ExportPictures::SelectedRows()}},
         {}},
        {LoadResString(IdsPreview), 120, {}, ExportPictures::OneFile()},
    });
    m_page->SetPreviewPainter([this](QPainter &painter, const QRect &group) { PaintPreview(painter, group); });
    m_page->SetClickHandler([this](int level, int id) { OnChoice(level, id); });
    // Level -1 changes no choice, but it applies the data-only rule and marks the stored choices
    // on the page. UpdateControls is skipped because the check box does not exist yet.
    OnChoice(-1, -1);

    m_openBox = new QCheckBox(LoadResString(IdsOpenGraphicFileAfter), this);
    m_openBox->setObjectName(QStringLiteral("30103"));
    m_openBox->setGeometry(units.Rect(9, 217, 281, 10));
    m_exportButton = new QPushButton(LoadResString(IdsMenuExport), this);
    m_exportButton->setObjectName(QStringLiteral("IDOK"));
    m_exportButton->setGeometry(units.Rect(462, 215, 72, 14));
    m_exportButton->setDefault(true);
    m_cancelButton = new QPushButton(LoadResString(IdsCancel), this);
    m_cancelButton->setObjectName(QStringLiteral("IDCANCEL"));
    m_cancelButton->setGeometry(units.Rect(539, 215, 72, 14));

    QObject::connect(m_exportButton, &QPushButton::clicked, this, [this] { Export(); });
    QObject::connect(m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
}

int CExportBmpDialog::GetSourceKind() const
{
    // Tile ids differ from the kinds callers use; any other stored source, such as an unknown
    // value, counts as headers and details.
    switch (m_source) {
    case TileHeadersOnly: return 0;
    case TileAsIs: return 1;
    case TileDataOnly: return 3;
    default: return 2;
    }
}

int CExportBmpDialog::GetTargetKind() const
{
    // Anything but one file or the clipboard counts as a file per series, an unknown stored value
    // included.
    return m_target == TileOneFile ? 0 : m_target == TileClipboard ? 2 : 1;
}

void CExportBmpDialog::OnChoice(int level, int id)
{
    if (level == 0) {
        m_source = id;
    } else if (level == 1) {
        m_target = id;
    } else if (level == 2) {
        m_selection = id;
    }
    // The plain potential images are always one file per series.
    if (m_source == TileDataOnly) {
        m_target = TileSeparateFiles;
    }
    m_page->SetChoice(0, m_source);
    m_page->SetChoice(1, m_target);
    m_page->SetChoice(2, m_selection);
    if (level >= 0) {
        UpdateControls();
    }
}

void CExportBmpDialog::showEvent(QShowEvent *event)
{
    // The box is filled from m_open only here, so the value read from the settings reaches it when
    // the dialog shows.
    m_openBox->setChecked(m_open);
    UpdateControls();
    QDialog::showEvent(event);
}

void CExportBmpDialog::UpdateControls()
{
    m_openBox->setEnabled(m_target != TileClipboard);
}

void CExportBmpDialog::Export()
{
    // The choices are written to the settings before the file question, so they persist even when
    // the question is cancelled.
    m_open = m_openBox->isChecked();
    const CRegistry registry(m_settingsKey);
    registry.WriteDword(QString::fromLatin1(SourceValue), static_cast<std::uint32_t>(m_source));
    registry.WriteDword(QString::fromLatin1(TargetValue), static_cast<std::uint32_t>(m_target));
    registry.WriteDword(QString::fromLatin1(SelectionValue), static_cast<std::uint32_t>(m_selection));
    registry.WriteBool(QString::fromLatin1(OpenValue), m_open);
    if (m_target == TileClipboard) {
        accept();
        return;
    }
    // The first question proposes the default name from the string table; later ones start from
    // the last answer.
    const TChosenFile chosen = FileDialogSlot().Call(
        this, m_fileName.isEmpty() ? LoadResString(IdsDodovoZavaGraphic) : m_fileName, m_writtenFiles);
    if (chosen.path.isEmpty()) {
        return;
    }
    // The answer is kept even when it names no type, so the next question starts from it while the
    // dialog stays open.
    m_fileName = chosen.path;
    const TChosenFile written = WrittenFile(chosen);
    // An empty written path (no known suffix under "All files") leaves the dialog open without
    // accepting.
    if (!written.path.isEmpty()) {
        m_fileName = written.path;
        m_fileType = written.fileType;
        accept();
    }
}

void CExportBmpDialog::PaintPreview(QPainter &painter, const QRect &group) const
{
    // The pictures load once and are shared by every paint.
    static const QImage header = ExportPictures::DocumentHeader();
    static const QImage summary = ExportPictures::SummaryRow();
    static const QImage detail = ExportPictures::DetailRow();
    static const QImage more = ExportPictures::ContinuationMark();
    static const QImage file = GraphicPictures::GraphicFile();
    static const QImage clipboard = ExportPictures::ClipboardSymbol();

    const int source = GetSourceKind();
    const bool separate = GetTargetKind() == 1;
    const bool all = IsAllData();
    // One stack for one file or the clipboard; separate files draw two stacks, or three when all
    // series are exported.
    const int stacks = separate ? (all ? 3 : 2) : 1;
    for (int j = 0; j < stacks; ++j) {
        // Stacks start at 1/(stacks+1) of the group width, centred on the row picture plus 8
        // pixels, and step 65 pixels right.
        const int left = group.left() + group.width() / (stacks + 1) - (summary.width() + 8) / 2 + 65 * j;
        int y = 100;
        const auto put = [&](const QImage &image) {
            painter.drawImage(left, y, image);
            y += image.height();
        };
        // Data-only images get no document header.
        if (source != 3) {
            put(header);
        }
        switch (source) {
        case 0:
            for (int i = 0; i < (separate ? 1 : 3); ++i) {
                put(summary);
            }
            break;
        case 1:
            // With separate files, only the second stack gets a detail row under its summary.
            if (separate) {
                put(summary);
                if (j == 1) {
                    put(detail);
                }
            } else {
                put(summary);
                put(summary);
                put(detail);
                put(summary);
            }
            break;
        case 3: put(detail); break;
        default:
            for (int i = 0; i < (separate ? 1 : 3); ++i) {
                put(summary);
                put(detail);
            }
            break;
        }
        // For a single target with all series, a continuation mark closes the stack; for headers
        // only, no extra summary comes before it.
        if (all && !separate) {
            if (source == 0) {
                put(more);
            } else {
                put(summary);
                put(more);
            }
        }
        // The target symbol overlaps the last 20 pixels of the stack.
        painter.drawImage(left - 5, y - 20, GetTargetKind() == 2 ? clipboard : file);
    }
}
