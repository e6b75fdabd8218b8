#pragma once

#include "data/DeviceData.h"
#include "platform/AppMessages.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace StreamIO {
class CIoStream;
class CZVArchive;
}

// Folder keys start and end with a backslash; "\" is the root folder.
// Normalises `path` in place and returns a copy: a backslash is put in
// front when missing (an empty text becomes "\"), and one appended when
// missing from a text longer than one character.
QString NormalizeFolderPath(QString &path);
// The same for a temporary.
QString NormalizedFolderPath(QString path);

// The project document: its folders keyed by path (kept sorted, so files
// list them in key order), the current folder whose series the list shows,
// the project's path and modified flag, the windows told about changes and
// the origin of what the program last put on its clipboard.
//
// Views and command targets are QObjects that receive AppMessageEvents
// (sent, synchronously); the document does not own them and forgets one
// that was destroyed. UI thread only. What the document shows or asks goes
// through DocumentHooks.
class CDeviceDoc
{
public:
    using TFolderMap = std::map<QString, std::unique_ptr<CDeviceData>>;
    static constexpr std::uint16_t CurrentFileVersion = 5;

    CDeviceDoc();
    ~CDeviceDoc();
    CDeviceDoc(const CDeviceDoc &) = delete;
    CDeviceDoc &operator=(const CDeviceDoc &) = delete;

    // The id of the clipboard format "ZADiro-Format": the same for every
    // document of the process.
    unsigned GetClipboardFormat() const { return m_clipboardFormat; }

    // Notification -----------------------------------------------------------
    void AddView(QObject *view);
    bool RemoveView(QObject *view); // false when not registered
    void AddTarget(QObject *target);
    bool RemoveTarget(QObject *target);
    // Sends UM_DOC_CHANGED (wParam = hint, lParam 0) to every registered view
    // but the sender, in registration order; each has handled it when this
    // returns, and a handler may call back into the document. Hint -1:
    // everything changed; else the series index that changed.
    void UpdateAllViews(QObject *sender, int hint);
    // Sends `message` (wParam 0, lParam 0) to every command target but the
    // sender. A UM_PASTE sent while one is being relayed is dropped: the tree
    // and the list each hand a paste they cannot do to the other, and a
    // relayed paste handed back would bounce between them for ever.
    void SendToTargets(QObject *sender, unsigned message);
    // True while the targets handle a relayed UM_PASTE.
    bool IsRelayingPaste() const { return m_relayingPaste; }

    // Modified flag: SetModified never clears it and returns the previous
    // value; saving, opening and closing clear it.
    bool SetModified();
    bool IsModified() const { return m_modified; }
    void ClearModified() { m_modified = false; }

    // Folders ----------------------------------------------------------------
    // Takes the folder over when the path is not yet a key (then `folder` is
    // null afterwards); false and `folder` untouched otherwise.
    bool AddFolder(const QString &path, std::unique_ptr<CDeviceData> &folder);
    bool LookupFolder(const QString &path, CDeviceData **folder) const;
    CDeviceData *LookupFolder(const QString &path) const;
    const TFolderMap &GetFolders() const { return m_folders; }
    bool HasFolders() const { return !m_folders.empty(); }
    bool IsNotEmpty() const { return HasFolders(); }
    // Deletes the folder at the normalised path and every folder below it;
    // true when one was deleted. A deleted current (or remembered) folder
    // is forgotten, its path kept; the caller selects another.
    bool RemoveFolder(const QString &path);
    // Re-keys the folder at the old path and every folder below it to the
    // new path; false when the old path is no key or the new one already is.
    bool MoveFolder(const QString &oldPath, const QString &newPath);
    // Deletes every folder; no current folder afterwards.
    void Clear();
    // Makes the folder current. Leaving a folder with a selected index
    // resets the index and updates the views; then the modified flag is set
    // and, unless quiet, the views updated.
    void SetCurrentFolder(CDeviceData *folder, const QString &path, bool quiet = false);
    CDeviceData *GetCurrentFolder() const { return m_currentFolder; }
    QString GetCurrentFolderPath();
    // Remembers the current folder and path / makes them current again and
    // forgets them (no update, no modified flag).
    void SaveCurrentFolder();
    void RestoreCurrentFolder();
    CDeviceData *GetRememberedFolder() const { return m_rememberedFolder; }

    int GetSelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int index) { m_selectedIndex = index; }

    // Series of the current folder (counts 0 without one) ---------------------
    int GetSeriesCount() const;
    TMeasSeries *GetSeries(int i) const;
    QString GetSeriesName(int i) const;
    void SetSeriesName(int i, const QString &name);
    std::uint64_t GetSeriesTime(int i) const;
    void SetSeriesTime(int i, std::uint64_t timeStamp);
    void RemoveSeries(int i);
    std::uint8_t GetSortMode() const;
    void SortCurrentFolder(int mode);
    bool HasCorrosionSeries() const;

    // Clipboard origin: who put something on the clipboard last. One value,
    // so a paste never finds both a folder and series pending.
    enum class EClipboardOrigin { None, FolderCut, FolderCopied, SeriesCopied, SeriesCut };
    // With false, no origin is left.
    void SetFolderCutPending(bool flag);
    void SetFolderCopyPending(bool flag);
    void SetSeriesCopyPending();
    EClipboardOrigin GetClipboardOrigin() const { return m_clipboardOrigin; }
    bool IsFolderCutPending() const { return m_clipboardOrigin == EClipboardOrigin::FolderCut; }
    bool IsFolderCopyPending() const { return m_clipboardOrigin == EClipboardOrigin::FolderCopied; }
    bool IsSeriesCopyPending() const { return m_clipboardOrigin == EClipboardOrigin::SeriesCopied; }
    bool IsSeriesCutPending() const { return m_clipboardOrigin == EClipboardOrigin::SeriesCut; }
    bool HasClipboardOrigin() const { return m_clipboardOrigin != EClipboardOrigin::None; }

    // Project path and title -----------------------------------------------------
    const QString &GetProjectPath() const { return m_projectPath; }
    void SetProjectPath(const QString &path) { m_projectPath = path; }
    // The whole path, or with nameOnly the file name without its last four
    // characters; "Unnamed" for an unsaved project with folders.
    QString GetTitle(bool nameOnly) const;
    std::uint16_t GetFileVersion() const { return m_fileVersion; }
    void SetFileVersion(std::uint16_t version) { m_fileVersion = version; }
    const QString &GetWriterText() const { return m_writerText; }
    void SetWriterText(const QString &text) { m_writerText = text; }

    // Asks 59399 (Yes/No/Cancel) when the project is modified and holds
    // folders; Cancel, or Yes with a failed save, keeps everything and
    // gives false. Otherwise empties the document, forgets the path, clears
    // the flag and updates the views (DeviceDocClose.cpp).
    // giveBackMemory: return the freed heap to the system, a while later
    // unless a project is opened first (HeapRelease.h); not when another
    // project is opened at once and would take it again.
    bool CloseProject(bool giveBackMemory = true);

    // Editors of a corrosion series' settings ----------------------------------
    // Each opens the "Change Value" dialog for series i of the current folder
    // (which must hold a corrosion store; owner null: the hooks' default
    // owner). The owner's handler of the live message writes the values; on
    // Cancel the editor writes the start value back, on OK the chosen one,
    // and a changed value marks the document modified. True on OK.
    bool EditCoarseGridFactor(QObject *owner, int i);
    bool EditPotentialThreshold(QObject *owner, int i, bool highest);
    // which 2: minimum passive limit; 0: maximum active limit.
    bool EditCorrosionLimit(QObject *owner, int i, int which);
    bool EditDistributionResolution(QObject *owner, int i);

    // The unit-system popup (0..3, or only 0 and 2 when restricted), centred
    // between left and right when they are less than 151 apart, else at x.
    bool ChooseUnitSystem(QObject *owner, int x, int left, int right, int y, int *unitSystem, bool restricted);

    // The main window's corrosion merge (through DocumentHooks).
    void MergeCorrosion(int i);
    void ShowMergedSeries(int i);

    // Project file (DeviceDocProject.cpp) ----------------------------------------
    bool WriteProject(StreamIO::CZVArchive &archive, const CDeviceData::TSelection *selection);
    bool LoadProject(StreamIO::CZVArchive &archive, CDeviceData *target);
    bool OpenProject(const QString &path, bool add);
    // A failed save names the path and the system's reason; Save and
    // SaveAs offer to save under another name then, SaveToFile does not.
    bool Save();
    bool SaveAs();
    bool SaveToFile(const QString &path);

    // Clipboard (DeviceDocClipboard.cpp) --------------------------------------------
    bool CopyToClipboard(const CDeviceData::TSelection &selection);
    bool Paste();
    bool CanPaste() const;

    // Instrument files (DeviceDocInstrumentFiles.cpp) ---------------------------------
    // Takes the stream over when it reads a series (then `stream` is null).
    bool AddFile(std::unique_ptr<StreamIO::CIoStream> &stream, const QString &devicePath, const QString &sourceText,
                 bool update);
    bool ExportDeviceFiles(const QString &targetFolder);

private:
    // Writes the project to path through a temporary file; on a failure
    // tells why and, with `offerSaveAs`, sets saveAs when the user wants
    // another name.
    bool WriteProjectFile(const QString &path, bool offerSaveAs, bool &saveAs);
    // WriteProject without reporting: a stream failure is thrown on.
    bool WriteProjectBody(StreamIO::CZVArchive &archive, const CDeviceData::TSelection *selection);
    CCorrosionData *EditedStore(int i) const;
    QObject *EditorOwner(QObject *owner) const;
    void ForgetFolder(const CDeviceData *folder);

    unsigned m_clipboardFormat = 0;
    std::vector<QPointer<QObject>> m_views;
    CDeviceData *m_currentFolder = nullptr;
    QString m_writerText;
    std::uint16_t m_fileVersion = CurrentFileVersion;
    bool m_modified = false;
    QString m_projectPath;
    TFolderMap m_folders;
    QString m_currentFolderPath;
    QString m_rememberedFolderPath;
    CDeviceData *m_rememberedFolder = nullptr;
    std::vector<QPointer<QObject>> m_targets;
    EClipboardOrigin m_clipboardOrigin = EClipboardOrigin::None;
    bool m_relayingPaste = false;
    int m_selectedIndex = -1;
};
