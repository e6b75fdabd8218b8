#include "data/DeviceDoc.h"
#include "resources/StringIds.h"

#include "data/ByteArrayStream.h"
#include "data/ClipboardFormat.h"
#include "data/DocumentHooks.h"
#include "platform/UiHooks.h"
#include "streams/ZVArchive.h"

#include <algorithm>

using StreamIO::CZVArchive;

bool CDeviceDoc::CopyToClipboard(const CDeviceData::TSelection &selection)
{
    if (m_currentFolder == nullptr || std::find(selection.begin(), selection.end(), 1) == selection.end()) {
        return false;
    }
    SetSeriesCopyPending();
    try {
        // The stream lives in memory of its own: nobody else can open it
        // between writing and reading it back.
        auto stream = std::make_unique<CByteArrayStream>();
        CByteArrayStream *bytes = stream.get();
        CZVArchive archive(std::move(stream), CZVArchive::Store);
        if (!WriteProject(archive, &selection)) {
            archive.Abort();
            return false;
        }
        archive.Flush();
        const QByteArray entry = ClipboardFormat::Wrap(bytes->Bytes());
        archive.Close();
        return DocumentUi::SetClipboardData(ClipboardFormat::MimeType, entry);
    } catch (...) {
        return false;
    }
}

bool CDeviceDoc::Paste()
{
    const auto entry = DocumentUi::ClipboardData(ClipboardFormat::MimeType);
    if (!entry) {
        return true;
    }
    // Whatever is on the clipboard may come from another program: a length
    // word beyond the data, or a stream that does not read, pastes nothing.
    const auto stream = ClipboardFormat::Unwrap(*entry);
    if (!stream) {
        ShowMessageBox(IdsNotAProject, MB_OK | MB_ICONERROR);
        return false;
    }
    const std::uint8_t sortMode = m_currentFolder != nullptr ? m_currentFolder->GetSortMode() : 0;
    bool loaded = false;
    try {
        CZVArchive archive(std::make_unique<CByteArrayStream>(*stream), CZVArchive::Load);
        loaded = LoadProject(archive, m_currentFolder);
    } catch (...) {
        ShowMessageBox(IdsNotAProject, MB_OK | MB_ICONERROR);
        return false;
    }
    if (!loaded) {
        return false; // LoadProject said why
    }
    if (m_currentFolder != nullptr) {
        m_currentFolder->Sort(sortMode);
    }
    SetModified();
    if (m_rememberedFolder == nullptr || m_rememberedFolder == m_currentFolder) {
        UpdateAllViews(nullptr, -1);
    }
    return true;
}

bool CDeviceDoc::CanPaste() const
{
    // Asked on every idle pass: the entry may be large and another
    // program's, so it is read (and checked) only when the user pastes.
    return DocumentUi::ClipboardOffers(ClipboardFormat::MimeType);
}
