/*
 * Keeps the process-wide document hooks in one static slot and wraps them in DocumentUi helpers
 * that call the installed hook or return a neutral result: no choice, an empty path, false or no
 * data.
 */
#include "data/DocumentHooks.h"

#include "data/ChangeValueDlg.h"

HookSlot<DocumentHooks> &DocumentHooksSlot()
{
    // A function-local static, created with default hooks on first use.
    static HookSlot<DocumentHooks> slot{DocumentHooks()};
    return slot;
}

DocumentHooks SetDocumentHooks(DocumentHooks hooks)
{
    // The previous set is returned so that the caller can put it back.
    DocumentHooks previous = DocumentHooksSlot().Get();
    DocumentHooksSlot().Set(std::move(hooks));
    return previous;
}

DocumentHooks GetDocumentHooks()
{
    return DocumentHooksSlot().Get();
}

// Each helper calls a copy of its hook, so that a hook may install others.
namespace DocumentUi {

int ChoiceMenu(QObject *owner, const std::vector<std::pair<int, QString>> &items, int x, int y, bool centred,
               int currentId)
{
    const DocumentHooks hooks = GetDocumentHooks();
    // choiceMenu is preferred; popupMenu is used without the current id; with neither, 0 is
    // returned, which ChooseUnitSystem treats as no choice.
    if (hooks.choiceMenu) {
        return hooks.choiceMenu(owner, items, x, y, centred, currentId);
    }
    return hooks.popupMenu ? hooks.popupMenu(owner, items, x, y, centred) : 0;
}

QString OpenFileDialog(const QString &fileName, const QString &filter, const QString &defaultExtension)
{
    const auto hook = GetDocumentHooks().openFileDialog;
    return hook ? hook(fileName, filter, defaultExtension) : QString();
}

QString SaveFileDialog(const QString &fileName, const QString &filter, const QString &defaultExtension)
{
    const auto hook = GetDocumentHooks().saveFileDialog;
    return hook ? hook(fileName, filter, defaultExtension) : QString();
}

void AddRecentFile(const QString &path)
{
    if (const auto hook = GetDocumentHooks().addRecentFile) {
        hook(path);
    }
}

bool SetClipboardData(const QString &mimeType, const QByteArray &data)
{
    const auto hook = GetDocumentHooks().setClipboardData;
    return hook ? hook(mimeType, data) : false;
}

std::optional<QByteArray> ClipboardData(const QString &mimeType)
{
    const auto hook = GetDocumentHooks().clipboardData;
    // Without a hook there is no data, and Paste then pastes nothing and reports success.
    return hook ? hook(mimeType) : std::nullopt;
}

bool ClipboardOffers(const QString &mimeType)
{
    if (const auto hook = GetDocumentHooks().clipboardOffers) {
        return hook(mimeType);
    }
    // A scripted clipboard without the question is asked for its data.
    const auto data = GetDocumentHooks().clipboardData;
    // The whole entry is fetched only to learn whether it exists.
    return data && data(mimeType).has_value();
}

} // namespace DocumentUi
