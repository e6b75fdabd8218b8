#pragma once

#include "platform/HookSlot.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;
class CChangeValueDlg;

// Everything the project document shows or asks of the user but its message
// boxes (ShowMessageBox, platform/UiHooks.h), and what it hands to the
// windows above it. The application installs the real ones at
// start-up; tests install scripts. An empty hook has the quiet default named
// with it. UI thread only.
struct DocumentHooks
{
    // File dialogs: (suggested file name, filter, default extension) -> the
    // chosen path, or an empty text when cancelled. Default: cancelled. A
    // save question given an existing folder for a name starts there with
    // no name filled in.
    std::function<QString(const QString &fileName, const QString &filter, const QString &defaultExtension)>
        openFileDialog;
    std::function<QString(const QString &fileName, const QString &filter, const QString &defaultExtension)>
        saveFileDialog;

    // Adds a path to the application's recent-file list. Default: nothing.
    std::function<void(const QString &path)> addRecentFile;

    // A popup menu: items as (command id, text), opened at (x, y), centred
    // on x when `centred`; returns the chosen command id, 0 for none. An
    // item of id 0 is a separator, a negative id an item shown disabled.
    // Default: none.
    std::function<int(QObject *owner, const std::vector<std::pair<int, QString>> &items, int x, int y, bool centred)>
        popupMenu;
    // The same for a menu of choices of which one is current: that item
    // shows a radio mark. Default: popupMenu, without the mark.
    std::function<int(QObject *owner, const std::vector<std::pair<int, QString>> &items, int x, int y, bool centred,
                      int currentId)>
        choiceMenu;

    // Creates the "Change Value" dialog (mode, owner). Default: null, and
    // the editors do nothing.
    std::function<std::unique_ptr<CChangeValueDlg>(int mode, QObject *owner)> createChangeValueDlg;

    // The list's "Adjust time" dialog, opened on a series' time stamp
    // (seconds since 1970): the shift in seconds the user chose, nothing
    // when cancelled. Default: cancelled.
    std::function<std::optional<std::int64_t>(QObject *owner, std::uint64_t stamp)> adjustTime;

    // The list's comment dialog on a text: the text when accepted, nothing
    // when cancelled. Default: cancelled.
    std::function<std::optional<QString>(QObject *owner, const QString &text)> editComment;

    // The owner of the editors' dialogs when the caller gives none (the
    // main window's measurement list). Default: null.
    std::function<QObject *()> defaultEditorOwner;

    // The main window's corrosion merge: one merge step for a series of the
    // current folder, and switching the merged document shown. Default:
    // nothing (no main window).
    std::function<void(int seriesIndex)> mergeCorrosion;
    std::function<void(int seriesIndex, int mergedDocument)> switchMergedDocument;

    // The system clipboard, for the private format: put bytes under a MIME
    // type (true when accepted), and get them back (nothing when the
    // clipboard holds none). Default: a clipboard that refuses and is empty.
    std::function<bool(const QString &mimeType, const QByteArray &data)> setClipboardData;
    std::function<std::optional<QByteArray>(const QString &mimeType)> clipboardData;
    // Whether the clipboard offers the MIME type, without reading its data
    // (asked on every idle pass). Default: asks clipboardData.
    std::function<bool(const QString &mimeType)> clipboardOffers;
};

// Replaces the installed hooks (all of them); returns the previous set.
DocumentHooks SetDocumentHooks(DocumentHooks hooks);
// A copy: a hook may install others while it runs.
DocumentHooks GetDocumentHooks();
HookSlot<DocumentHooks> &DocumentHooksSlot();

// Helpers that apply the defaults of empty hooks.
namespace DocumentUi {
QString OpenFileDialog(const QString &fileName, const QString &filter, const QString &defaultExtension);
QString SaveFileDialog(const QString &fileName, const QString &filter, const QString &defaultExtension);
void AddRecentFile(const QString &path);
bool SetClipboardData(const QString &mimeType, const QByteArray &data);
std::optional<QByteArray> ClipboardData(const QString &mimeType);
bool ClipboardOffers(const QString &mimeType);
// A popup menu of choices with `currentId` marked; 0 when nothing was
// chosen or no menu can be shown.
int ChoiceMenu(QObject *owner, const std::vector<std::pair<int, QString>> &items, int x, int y, bool centred,
               int currentId);
} // namespace DocumentUi
