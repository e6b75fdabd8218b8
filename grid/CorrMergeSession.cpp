/*
 * Builds a corrosion merge out of project series copied as in-memory streams. Each step reads the
 * chosen series into the source document, keeps a copy of the current buffer in the other buffer
 * as its undo point, and lets the settings callback build the result into the current buffer.
 * Switch flips which buffer is current. Save streams the current series into the project, and
 * ClearAll empties all three documents, which also ends the merge.
 */
#include "grid/CorrMergeSession.h"

#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/SeriesTransport.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"

namespace {

// Replaces the document's folders by one empty current folder.
CDeviceData *ResetFolder(CDeviceDoc &document)
{
    document.Clear();
    auto folder = std::make_unique<CDeviceData>();
    // The raw pointer is taken before AddFolder receives the owning pointer, so it stays usable
    // whatever AddFolder does with it.
    CDeviceData *raw = folder.get();
    const QString root = QStringLiteral("\\");
    document.AddFolder(root, folder);
    document.SetCurrentFolder(raw, root, true);
    return raw;
}

bool CopySeries(CDeviceDoc &from, int index, CDeviceDoc &to)
{
    const auto stream = SeriesTransport::Write(from, index);
    // Because of the short-circuit, `to` is reset only when the write produced a stream; a failed
    // write leaves it as it was.
    return stream && SeriesTransport::Read(to, *stream, ResetFolder(to));
}

void EmptyDocument(CDeviceDoc &document)
{
    document.Clear();
    // Views are told so that windows showing the document draw it empty.
    document.UpdateAllViews(nullptr, -1);
}

} // namespace

CCorrMergeSession::CCorrMergeSession()
    : m_source(std::make_unique<CDeviceDoc>()), m_bufferA(std::make_unique<CDeviceDoc>()),
      m_bufferB(std::make_unique<CDeviceDoc>()), m_current(m_bufferA.get())
{
}

CCorrMergeSession::~CCorrMergeSession() = default;

bool CCorrMergeSession::RunStep(CDeviceDoc &project, int index, const TSettingsRun &settings)
{
    const auto stream = SeriesTransport::Write(project, index);
    if (!stream || !SeriesTransport::Read(*m_source, *stream, ResetFolder(*m_source))) {
        m_source->Clear();
        return false;
    }
    // The merge is new exactly when buffer A is empty, since ClearAll empties it and makes it
    // current again.
    const bool firstStep = m_bufferA->GetSeriesCount() == 0;
    if (firstStep) {
        // On the first step the source series also starts the merged result.
        if (!SeriesTransport::Read(*m_bufferA, *stream, ResetFolder(*m_bufferA))) {
            ClearAll();
            return false;
        }
        m_bufferA->SetSeriesName(0, m_bufferA->GetSeriesName(0) + QLatin1String(MergedSuffix));
        m_current = m_bufferA.get();
    }
    // The copy of the current result in the other buffer is what Switch later returns to.
    if (!CopySeries(*m_current, 0, Other())) {
        if (firstStep) {
            ClearAll();
        } else {
            m_source->Clear();
        }
        return false;
    }
    // Marker 1 marks the newer result. After step 1, Switch(1) is refused. After step 2, Switch(1)
    // goes back to the copy with marker 0, and a later step starts from that copy, overwriting the
    // newer one.
    Other().GetSeries(0)->mergedDocument = 0;
    m_current->GetSeries(0)->mergedDocument = 1;

    if (!settings || !settings(*m_current, *m_source, firstStep)) {
        if (firstStep) {
            ClearAll();
        } else {
            m_source->Clear();
        }
        return false;
    }
    ++m_steps;
    m_current->UpdateAllViews(nullptr, -1);
    return true;
}

bool CCorrMergeSession::Switch(int marker)
{
    // Example: with two steps, shown marker 0 and a filled other buffer, this is a redo and the
    // switch is allowed.
    if (m_steps == 0 || (marker == 1 && m_steps == 1) || Other().GetSeriesCount() == 0) {
        return false;
    }
    m_current = &Other();
    return true;
}

bool CCorrMergeSession::Save(CDeviceDoc &project, const TMergeSaveHooks &hooks)
{
    TMeasSeries *series = m_current->GetSeries(0);
    if (series == nullptr) {
        ShowMessageBox(IdsMergedDataCouldNot, MB_OK | MB_ICONERROR);
        return false;
    }
    series->flag1 = true;
    const auto stream = SeriesTransport::Write(*m_current, 0);
    const QString path = stream && hooks.ensureFolder ? hooks.ensureFolder() : QString();
    CDeviceData *folder = path.isEmpty() ? nullptr : project.LookupFolder(path);
    bool inserted = false;
    if (folder != nullptr) {
        const int before = folder->GetSeriesCount();
        // The folder's sort mode is read before the insert and applied again afterwards, so the
        // new series is sorted in with the rest.
        const std::uint8_t sortMode = folder->GetSortMode();
        inserted =
            hooks.insert ? hooks.insert(project, *stream, folder) : SeriesTransport::Read(project, *stream, folder);
        // The insert only counts when the folder really gained a series.
        inserted = inserted && folder->GetSeriesCount() > before;
        if (inserted) {
            folder->Sort(sortMode);
        }
    }
    if (!inserted) {
        ShowMessageBox(IdsMergedDataCouldNot, MB_OK | MB_ICONERROR);
        return false;
    }
    project.SetModified();
    project.UpdateAllViews(nullptr, -1);
    if (hooks.selectFolder) {
        hooks.selectFolder();
    }
    // Only a successful save ends the merge; every failure above returns with the buffers and step
    // count untouched.
    ClearAll();
    return true;
}

void CCorrMergeSession::Cancel()
{
    ClearAll();
}

void CCorrMergeSession::ClearAll()
{
    m_steps = 0;
    m_current = m_bufferA.get();
    EmptyDocument(*m_source);
    EmptyDocument(*m_bufferA);
    EmptyDocument(*m_bufferB);
}
