#include "data/DeviceDoc.h"
#include "resources/StringIds.h"

#include "data/DocumentHooks.h"
#include "data/HeapRelease.h"
#include "data/InstrumentFiles.h"
#include "data/ProjectFile.h"
#include "data/SafeSave.h"
#include "data/WorkerPool.h"
#include "platform/FileException.h"
#include "platform/FileHelpers.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "streams/FileStream.h"
#include "streams/ZVArchive.h"

#include <QDir>
#include <QFileInfo>

#include <utility>
#include <vector>

using StreamIO::CZVArchive;

namespace {

// Whether `file` can be a project at all, said with its name when not: a
// folder, a missing file, a pipe or a device (whose open could wait for
// ever, or whose reading never end).
bool IsProjectPathUsable(const QString &file)
{
    const QFileInfo info(file);
    StringId id{};
    if (!FileExists(file)) {
        id = info.isDir() ? IdsFolderNotProject : IdsFileMissing;
    } else if (!info.isFile()) {
        id = IdsNotFileNotProject;
    }
    if (id != StringId{}) {
        ShowMessageBox(id, FormatTableText(id, {file}), MB_OK | MB_ICONERROR);
    }
    return id == StringId{};
}

// The folders of a stream, read in full before any reaches the document.
using TReadFolders = std::vector<std::pair<QString, std::unique_ptr<CDeviceData>>>;

} // namespace

void CDeviceData::AdoptSeries(CDeviceData &other)
{
    if (&other == this) {
        return;
    }
    for (auto &series : other.m_series) {
        AppendSeries(std::move(series));
    }
    other.m_series.clear();
}

bool CDeviceDoc::WriteProject(CZVArchive &archive, const CDeviceData::TSelection *selection)
{
    bool ok = false;
    try {
        ok = WriteProjectBody(archive, selection);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        ShowMessageBox(IdsFailedSaveProjectFile, MB_OK | MB_ICONERROR);
    }
    return ok;
}

bool CDeviceDoc::WriteProjectBody(CZVArchive &archive, const CDeviceData::TSelection *selection)
{
    bool ok = true;
    archive.WriteString(ProjectFile::MagicText);
    archive.Write(CurrentFileVersion);
    m_fileVersion = CurrentFileVersion;
    m_writerText = ProjectFile::WriterText();
    archive.WriteString(m_writerText);
    if (selection != nullptr) {
        archive.Write<std::uint32_t>(1);
        if (m_currentFolder != nullptr) {
            archive.WriteString(m_currentFolder->GetPath());
            ok = m_currentFolder->Serialize(archive, CurrentFileVersion, selection);
        }
    } else {
        archive.Write(static_cast<std::uint32_t>(m_folders.size()));
        for (const auto &[key, folder] : m_folders) {
            archive.WriteString(key);
            if (!folder->Serialize(archive, CurrentFileVersion)) {
                ok = false;
                break; // what follows would go into a file that is thrown away
            }
        }
    }
    return ok;
}

bool CDeviceDoc::LoadProject(CZVArchive &archive, CDeviceData *target)
{
    // Failures of the stream outside the folder blocks are the caller's to
    // report; nothing has reached the document then.
    QString magic;
    archive.ReadString(magic);
    if (magic != ProjectFile::MagicText) {
        throw FileException(FileException::InvalidData,
                            archive.GetStream() != nullptr ? archive.GetStream()->GetName() : QString());
    }
    const auto version = archive.Read<std::uint16_t>();
    if (version > CurrentFileVersion) {
        ShowMessageBox(IdsNewerVersion, MB_OK | MB_ICONERROR);
        return false;
    }
    QString writerText;
    std::uint32_t count = 1;
    if (version > 1) {
        archive.ReadString(writerText);
        count = archive.Read<std::uint32_t>();
    }

    // Every folder block must arrive before one series is committed: a
    // refused block leaves the archive inside it, and a half-read project
    // would be saved later as if it were whole.
    TReadFolders read;
    {
        // The series are evaluated while the next ones are read, across the
        // folders. After the folders: an open that fails ends the evaluation
        // before they go.
        WorkerPool::CBatch evaluation;
        for (std::uint32_t i = 0; i < count; ++i) {
            QString key = QStringLiteral("\\");
            if (version > 1) {
                archive.ReadString(key);
            }
            CDeviceData &folder = *read.emplace_back(key, std::make_unique<CDeviceData>()).second;
            folder.SetPath(key);
            if (!folder.Load(archive, version, evaluation)) {
                ShowMessageBox(IdsFailedOpenProjectFile, LoadResString(IdsFailedOpenProjectFile) + u'\n' + key,
                               MB_OK | MB_ICONERROR);
                return false;
            }
        }
        try {
            evaluation.Wait();
        } catch (...) {
            // Out of memory in some folder's evaluation.
            const QString name = archive.GetStream() != nullptr ? archive.GetStream()->GetName() : QString();
            ShowMessageBox(IdsFailedOpenProjectFile, LoadResString(IdsFailedOpenProjectFile) + u'\n' + name,
                           MB_OK | MB_ICONERROR);
            return false;
        }
    }

    m_fileVersion = version;
    m_writerText = writerText;
    if (target != nullptr) {
        for (auto &entry : read) {
            target->AdoptSeries(*entry.second);
        }
        return true;
    }
    const QString base = GetCurrentFolderPath();
    for (auto &[key, folder] : read) {
        QString fullKey = NormalizedFolderPath(base + key).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        folder->SetPath(fullKey);
        folder->SetOwner(this);
        if (CDeviceData *existing = LookupFolder(fullKey)) {
            existing->AdoptSeries(*folder);
        } else {
            AddFolder(fullKey, folder);
        }
    }
    return true;
}

bool CDeviceDoc::OpenProject(const QString &path, bool add)
{
    // The file comes first: a cancelled dialog or a missing file must leave
    // the current project as it was, unsaved changes included.
    QString file = path;
    if (file.isEmpty()) {
        // The dialog starts in the current project's folder; without one the
        // application picks the last project's.
        const QString name = m_projectPath.isEmpty()
                                 ? ProjectFile::OpenFileName
                                 : QFileInfo(m_projectPath).dir().filePath(ProjectFile::OpenFileName);
        file = DocumentUi::OpenFileDialog(name, ProjectFile::Filter, ProjectFile::DefaultExtension);
        if (file.isEmpty()) {
            return false;
        }
    }
    if (!IsProjectPathUsable(file)) {
        return false;
    }
    // The memory a close freed is about to be used again.
    HeapRelease::Cancel();
    if (!add && !CloseProject(false)) {
        return false;
    }

    const std::uint8_t sortMode = GetSortMode();
    bool loaded = false;
    try {
        // A user's file is a disk file whatever its name looks like.
        CZVArchive archive(std::make_unique<StreamIO::CFileStream>(file, StreamIO::OpenRead | StreamIO::ShareRead),
                           CZVArchive::Load);
        loaded = LoadProject(archive, nullptr);
        archive.Close();
    } catch (const FileException &e) {
        // Replaced by a pipe or a device since the check above.
        if (e.code() == FileException::NotAFile) {
            ShowMessageBox(IdsNotFileNotProject, FormatTableText(IdsNotFileNotProject, {file}), MB_OK | MB_ICONERROR);
        } else {
            ShowMessageBox(IdsNotAProject, MB_OK | MB_ICONERROR);
        }
        return false;
    } catch (...) {
        ShowMessageBox(IdsNotAProject, MB_OK | MB_ICONERROR);
        return false;
    }
    if (!loaded) {
        return false;
    }
    // Temporary files beside it that a killed save left behind.
    SafeSave::RemoveStaleTemporaries(file);
    if (add) {
        SetModified();
        if (m_currentFolder != nullptr) {
            m_currentFolder->Sort(sortMode);
        }
    } else {
        m_modified = false;
        m_projectPath = file;
    }
    DocumentUi::AddRecentFile(file);
    UpdateAllViews(nullptr, -1);
    return true;
}

bool CDeviceDoc::WriteProjectFile(const QString &path, bool offerSaveAs, bool &saveAs)
{
    saveAs = false;
    // A stream failure goes on to SafeSave, which keeps its reason; a
    // series that cannot be written has none to tell.
    bool refused = false;
    FileException failure(FileException::None);
    const bool saved = SafeSave::Save(
        path,
        [this, &refused](CZVArchive &archive) {
            refused = !WriteProjectBody(archive, nullptr);
            return !refused;
        },
        &failure);
    if (saved) {
        m_modified = false;
        return true;
    }
    if (refused) {
        ShowMessageBox(IdsFailedSaveProjectFile, MB_OK | MB_ICONERROR);
        return false;
    }
    // The path and the system's own reason: what the user can act on.
    const QString text = FormatTableText(IdsSaveFailedWhy, {path, failure.SystemReason()});
    if (!offerSaveAs) {
        ShowMessageBox(IdsSaveFailedWhy, text, MB_OK | MB_ICONERROR);
        return false;
    }
    saveAs = ShowMessageBox(IdsSaveFailedWhy, text + QStringLiteral("\n\n") + LoadResString(IdsOfferSaveAs),
                            MB_YESNO | MB_ICONERROR) == IDYES;
    return false;
}

bool CDeviceDoc::SaveToFile(const QString &path)
{
    bool saveAs = false;
    return WriteProjectFile(path, false, saveAs);
}

bool CDeviceDoc::Save()
{
    if (m_projectPath.isEmpty()) {
        return SaveAs();
    }
    bool saveAs = false;
    return WriteProjectFile(m_projectPath, true, saveAs) || (saveAs && SaveAs());
}

bool CDeviceDoc::SaveAs()
{
    for (;;) {
        const QString path =
            DocumentUi::SaveFileDialog(GetTitle(true), ProjectFile::Filter, ProjectFile::DefaultExtension);
        if (path.isEmpty()) {
            return false;
        }
        // Only the exact lower-case extensions mean instrument files; "X.KRD"
        // is a project file of that name.
        if (IsCoverFileName(path) || IsCorrosionFileName(path)) {
            return ExportDeviceFiles(DeviceFileExport::TargetFolderOf(path));
        }
        bool again = false;
        if (WriteProjectFile(path, true, again)) {
            m_projectPath = path;
            DocumentUi::AddRecentFile(path);
            UpdateAllViews(nullptr, -1);
            return true;
        }
        if (!again) {
            return false;
        }
    }
}
