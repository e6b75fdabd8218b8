#include "data/DeviceDoc.h"

#include "data/DocumentHooks.h"
#include "data/InstrumentFiles.h"
#include "data/SafeSave.h"
#include "platform/FileHelpers.h"
#include "streams/IoStream.h"
#include "streams/ZVArchive.h"

#include <vector>

using StreamIO::CZVArchive;

namespace {

constexpr unsigned IdSaveFailed = 4014;

struct TPlannedFile
{
    TMeasSeries *series;
    std::int32_t mode;
    QString path;
};

// Names every file of a folder before anything is written, so that one
// name that cannot be a file stops the export before it starts.
bool PlanFolder(const CDeviceData &folder, const QString &directory, DeviceFileExport::CUniqueNames &names,
                std::vector<TPlannedFile> &files)
{
    for (int i = 0; i < folder.GetSeriesCount(); ++i) {
        TMeasSeries *series = folder.GetSeries(i);
        // The file name carries the evaluated reading type.
        series->Recalculate(false);
        const std::int32_t mode = series->GetMeasurementMode();
        const int type = series->GetPredominantReadingType();
        const auto path = names.Take(directory, series->name, type, mode, series->kind);
        if (!path) {
            return false;
        }
        files.push_back({series, mode, *path});
    }
    return true;
}

bool WriteFile(const TPlannedFile &file)
{
    return SafeSave::Save(file.path, [&file](CZVArchive &archive) {
        std::int32_t mode = file.mode;
        return file.series->Serialize(archive, mode);
    });
}

QString WithoutTrailingSlash(const QString &directory)
{
    return directory.size() > 1 && directory.endsWith(u'/') ? directory.chopped(1) : directory;
}

} // namespace

bool CDeviceData::ExportDeviceFiles(const QString &directory)
{
    DeviceFileExport::CUniqueNames names;
    std::vector<TPlannedFile> files;
    if (!PlanFolder(*this, WithoutTrailingSlash(directory), names, files)) {
        return false;
    }
    for (const auto &file : files) {
        if (!WriteFile(file)) {
            return false;
        }
    }
    return true;
}

bool CDeviceDoc::AddFile(std::unique_ptr<StreamIO::CIoStream> &stream, const QString &devicePath,
                         const QString &sourceText, bool update)
{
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
    if (stream && !baseName.isEmpty() && kind == TMeasSeries::KindNone) {
        return false;
    }

    CDeviceData *target = nullptr;
    bool created = false;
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
    QString key = QStringLiteral("\\");
    enter(key);
    for (const QString &part : folderPath.split(u'\\', Qt::SkipEmptyParts)) {
        key += part;
        NormalizeFolderPath(key);
        enter(key);
    }

    if (!stream) {
        return created;
    }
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
    SetModified();
    if (update) {
        UpdateAllViews(nullptr, -1);
    }
    return added;
}

bool CDeviceDoc::ExportDeviceFiles(const QString &targetFolder)
{
    // Folder keys and series names come from instruments and files: every
    // path is checked before the first file is written.
    struct TFolderPlan
    {
        QString directory;
        std::vector<TPlannedFile> files;
    };
    std::vector<TFolderPlan> plans;
    DeviceFileExport::CUniqueNames names;
    bool ok = true;
    for (const auto &[key, folder] : m_folders) {
        const auto directory = DeviceFileExport::DirectoryFor(targetFolder, key);
        if (!directory) {
            ok = false;
            break;
        }
        TFolderPlan plan{*directory, {}};
        if (!PlanFolder(*folder, *directory, names, plan.files)) {
            ok = false;
            break;
        }
        plans.push_back(std::move(plan));
    }
    for (std::size_t i = 0; ok && i < plans.size(); ++i) {
        ok = CreateDirectoryPath(plans[i].directory + u'/', false);
        for (std::size_t f = 0; ok && f < plans[i].files.size(); ++f) {
            ok = WriteFile(plans[i].files[f]);
        }
    }
    if (!ok) {
        DocumentUi::Error(IdSaveFailed);
    }
    return ok;
}
