/*
 * Adds instrument files to the document's folder tree and exports every folder's series back out
 * as instrument files. AddFile splits the device path, creates each missing folder level from the
 * root down, and loads one series from the stream into the deepest folder. ExportDeviceFiles works
 * in two passes: it first plans every folder (its directory, a unique name for each file, and a
 * check of the folders on disk), stopping at the first refusal. Only when every plan passes does
 * it create the folders and write the files through SafeSave. A refusal is reported with the
 * folder key or series at fault and a reason text; any other failure gets the generic save-failed
 * message.
 */
#include "data/DeviceDoc.h"
#include "resources/StringIds.h"

#include "data/ExportFolders.h"
#include "data/InstrumentFiles.h"
#include "data/SafeSave.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "streams/IoStream.h"
#include "streams/ZVArchive.h"

#include <vector>

using StreamIO::CZVArchive;

namespace {

using DeviceFileExport::NRefusal;

// One file to write: its series, the block mode read while planning, and the bare file name inside
// its folder.
struct TPlannedFile
{
    TMeasSeries *series;
    std::int32_t mode;
    QString fileName;
};

struct TFolderPlan
{
    QStringList parts; // below the target
    std::vector<TPlannedFile> files;
};

// What stopped an export: the folder key or the series, and why.
struct TRefusal
{
    // The folder key alone, or the key followed by the series name.
    QString culprit;
    NRefusal reason = NRefusal::None;
};

// Names every file of a folder before anything is written, so that one
// name that cannot be a file stops the export before it starts.
bool PlanFolder(const QString &key, const CDeviceData &folder, const QString &directory,
                DeviceFileExport::CUniqueNames &names, TFolderPlan &plan, TRefusal &refusal)
{
    // The same names object serves every folder of an export, so each Take is made with all
    // earlier names already taken.
    for (int i = 0; i < folder.GetSeriesCount(); ++i) {
        TMeasSeries *series = folder.GetSeries(i);
        // The file name carries the evaluated reading type.
        series->Recalculate(false);
        const std::int32_t mode = series->GetBlockMode();
        const int type = series->GetPredominantReadingType();
        // Take puts its reason into refusal.reason; the partly filled plan is thrown away by the
        // caller.
        const auto path = names.Take(directory, series->name, type, mode, series->kind, &refusal.reason);
        if (!path) {
            refusal.culprit = key + series->name;
            return false;
        }
        // Only the part after the last '/' is kept: "dir/name" gives "name", and a path without
        // '/' is kept whole.
        plan.files.push_back({series, mode, path->mid(path->lastIndexOf(u'/') + 1)});
    }
    return true;
}

bool WriteFile(int folderFd, const TPlannedFile &file, bool *linkInTheWay)
{
    return SafeSave::SaveIn(
        folderFd, file.fileName,
        [&file](CZVArchive &archive) {
            // A local copy goes to Serialize, so the planned mode stays as it was whatever
            // Serialize does with the value.
            std::int32_t mode = file.mode;
            return file.series->Serialize(archive, mode);
        },
        linkInTheWay);
}

StringId ReasonText(NRefusal reason)
{
    // None and NotAllowed, like any value not listed, fall through to the not-allowed text.
    switch (reason) {
    case NRefusal::NameTooLong: return IdsNameTooLong;
    case NRefusal::PathTooLong: return IdsPathTooLong;
    case NRefusal::LinkInTheWay: return IdsLinkInTheWay;
    case NRefusal::None:
    case NRefusal::NotAllowed: break;
    }
    return IdsNotAllowed;
}

void ShowRefusal(const TRefusal &refusal)
{
    ShowMessageBox(IdsExportRefused,
                   FormatTableText(IdsExportRefused, {refusal.culprit, LoadResString(ReasonText(refusal.reason))}),
                   MB_OK | MB_ICONERROR);
}

NRefusal RefusalOf(CExportFolders::NState state)
{
    // Only Link is named as a link in the way; every other state that is not Clear counts as not
    // allowed.
    return state == CExportFolders::Link ? NRefusal::LinkInTheWay : NRefusal::NotAllowed;
}

} // namespace

bool CDeviceDoc::AddFile(std::unique_ptr<StreamIO::CIoStream> &stream, const QString &devicePath,
                         const QString &sourceText, bool update)
{
    // With no device path nothing is added, yet the document is marked modified and the call
    // reports success.
    if (devicePath.isEmpty()) {
        SetModified();
        if (update) {
            UpdateAllViews(nullptr, -1);
        }
        return true;
    }
    QString folderPath;
    QString baseName;
    QString fileName;
    SplitDevicePath(devicePath, &folderPath, nullptr, &baseName, &fileName);
    // By the extension in any letter case. A file that is neither kind
    // carries no block this program could read: nothing is added for it.
    const int kind = DeviceFileKind(fileName);
    // Unknown kinds are refused only when there is both a stream and a file name; a path naming
    // only folders goes on.
    if (stream && !baseName.isEmpty() && kind == TMeasSeries::KindNone) {
        return false;
    }

    CDeviceData *target = nullptr;
    bool created = false;
    // Each level is normalised, looked up and created when missing; the first folder ever created
    // becomes the current one. Afterwards, created tells about the last level visited, the deepest
    // one.
    const auto enter = [&](QString key) {
        NormalizeFolderPath(key);
        target = LookupFolder(key);
        created = target == nullptr;
        if (created) {
            auto folder = std::make_unique<CDeviceData>();
            folder->SetOwner(this);
            folder->SetPath(key);
            target = folder.get();
            AddFolder(key, folder);
            if (m_currentFolder == nullptr) {
                m_currentFolder = target;
                m_currentFolderPath = key;
            }
        }
    };
    // The root always exists after this call; the key grows one part at a time and is normalised
    // before each lookup.
    QString key = QStringLiteral("\\");
    enter(key);
    for (const QString &part : folderPath.split(u'\\', Qt::SkipEmptyParts)) {
        key += part;
        NormalizeFolderPath(key);
        enter(key);
    }

    // Without a stream only the folders are made; true means the deepest folder is new.
    if (!stream) {
        return created;
    }
    // The folders made above stay even though no series is added.
    if (baseName.isEmpty()) {
        return false;
    }

    TMeasSeries record;
    record.name = baseName;
    TrimFileNameIndex(record.name);
    record.sourceText = sourceText;
    record.kind = static_cast<std::uint8_t>(kind);
    bool added = false;
    try {
        CZVArchive archive(std::move(stream), CZVArchive::Load);
        added = target->AddSeries(archive, m_fileVersion, record);
        archive.Close();
    } catch (...) {
        added = false; // an unreadable stream adds nothing
    }
    stream.reset();
    // Marked modified whether or not the series was added.
    SetModified();
    if (update) {
        UpdateAllViews(nullptr, -1);
    }
    return added;
}

bool CDeviceDoc::ExportDeviceFiles(const QString &targetFolder)
{
    // Folder keys and series names come from instruments and files: every
    // path is checked, and every link in the way found, before the first
    // folder or file is made.
    std::vector<std::pair<QString, TFolderPlan>> plans;
    DeviceFileExport::CUniqueNames names;
    CExportFolders folders(targetFolder);
    TRefusal refusal;
    // Stops at the first refusal, leaving in plans only the folders that passed.
    for (const auto &[key, folder] : m_folders) {
        const auto directory = DeviceFileExport::DirectoryFor(targetFolder, key, &refusal.reason);
        if (!directory) {
            refusal.culprit = key;
            break;
        }
        TFolderPlan plan{DeviceFileExport::FolderParts(key), {}};
        if (!PlanFolder(key, *folder, *directory, names, plan, refusal)) {
            break;
        }
        QStringList fileNames;
        for (const auto &file : plan.files) {
            fileNames << file.fileName;
        }
        // An index of -1 means the folder itself is at fault; otherwise the index names the series
        // whose file is.
        qsizetype file = -1;
        if (const auto state = folders.Check(plan.parts, fileNames, &file); state != CExportFolders::Clear) {
            refusal = {file < 0 ? key : key + plan.files[static_cast<std::size_t>(file)].series->name,
                       RefusalOf(state)};
            break;
        }
        plans.emplace_back(key, std::move(plan));
    }

    // Nothing is created unless every folder passed the first pass.
    bool ok = refusal.reason == NRefusal::None;
    for (std::size_t i = 0; ok && i < plans.size(); ++i) {
        const auto &[key, plan] = plans[i];
        CExportFolders::NState state = CExportFolders::Clear;
        const int folderFd = folders.Make(plan.parts, &state);
        // A failure that reports the Clear state is not a refusal and ends with the generic
        // message.
        if (folderFd < 0) {
            if (state != CExportFolders::Clear) {
                refusal = {key, RefusalOf(state)};
            }
            ok = false;
        }
        // Stops at the first file that fails; files already written stay on disk.
        for (std::size_t f = 0; ok && f < plan.files.size(); ++f) {
            bool link = false;
            ok = WriteFile(folderFd, plan.files[f], &link);
            if (link) {
                refusal = {key + plan.files[f].series->name, NRefusal::LinkInTheWay};
            }
        }
    }
    // A refusal is shown in preference to the generic failure.
    if (refusal.reason != NRefusal::None) {
        ShowRefusal(refusal);
    } else if (!ok) {
        ShowMessageBox(IdsFailedSaveProjectFile, MB_OK | MB_ICONERROR);
    }
    return ok;
}
