#include "data/DeviceData.h"

#include "data/ByteArrayStream.h"
#include "data/CoverMemo.h"
#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/WorkerPool.h"
#include "platform/FileException.h"
#include "streams/ZVArchive.h"

#include <array>

using StreamIO::CZVArchive;

namespace {

bool ReadFlag(CZVArchive &ar)
{
    return ar.Read<std::uint8_t>() != 0;
}

void WriteFlag(CZVArchive &ar, bool flag)
{
    ar.Write<std::uint8_t>(flag ? 1 : 0);
}

bool HasStore(const TMeasSeries &series)
{
    return series.cover || series.corrosion;
}

std::array<std::int32_t, CoverLineCount> LineOffsets(const CCovermeterData *store)
{
    std::array<std::int32_t, CoverLineCount> offsets{};
    for (int l = 0; store && l < CoverLineCount; ++l) {
        offsets[l] = store->LineSummary(l)->offset;
    }
    return offsets;
}

// A series as read from a folder block: evaluated as loaded, aligned, and
// evaluated again only when that could change something: the alignment
// moved a line, or the first evaluation snapped bars (its copies and marks
// feed the next one). The second evaluation takes over the covers of the
// first where nothing changed.
void EvaluateAdded(TMeasSeries &series)
{
    CCoverMemo memo;
    series.Recalculate(false, &memo);
    const auto offsets = LineOffsets(series.Cover());
    series.SetCurrentLine(0, false, false, true);
    series.AlignAllLines();
    if (!series.Cover() || series.Cover()->LastEvaluationSnapped() || LineOffsets(series.Cover()) != offsets) {
        series.Recalculate(false, &memo);
    }
}

} // namespace

bool CDeviceData::Serialize(CZVArchive &archive, std::uint16_t fileVersion, const TSelection *selection)
{
    // A failing stream on the way out is the save's to report, with its
    // reason; only what the format cannot hold (a name beyond its length
    // field) is refused here.
    if (archive.IsStoring()) {
        try {
            const auto chosen = [selection](std::size_t i) {
                return selection == nullptr || (i < selection->size() && (*selection)[i] == 1);
            };
            std::uint32_t count = 0;
            for (std::size_t i = 0; i < m_series.size(); ++i) {
                count += chosen(i) ? 1 : 0;
            }
            archive.Write(count);
            archive.Write(m_sortMode);
            for (std::size_t i = 0; i < m_series.size(); ++i) {
                if (chosen(i) && !WriteSeries(archive, fileVersion, *m_series[i])) {
                    return false;
                }
            }
            return true;
        } catch (const FileException &e) {
            if (e.code() != FileException::InsufficientBuffer) {
                throw;
            }
            return false;
        }
    }
    try {
        const auto count = archive.Read<std::uint32_t>();
        const auto sortMode = archive.Read<std::uint8_t>();
        // The records go into a folder of their own first: a record that is
        // refused leaves the archive inside its block, and nothing after it
        // can be trusted, so either every series arrives or none.
        CDeviceData scratch;
        scratch.m_nextSerial = m_nextSerial;
        // After the folder: a refused record ends the evaluation before the
        // series go.
        WorkerPool::CBatch evaluation;
        if (!scratch.ReadRecords(archive, fileVersion, count, evaluation)) {
            return false;
        }
        evaluation.Wait();
        m_nextSerial = scratch.m_nextSerial;
        TakeSeries(scratch);
        m_sortMode = sortMode;
        return true;
    } catch (...) {
        return false;
    }
}

bool CDeviceData::Load(CZVArchive &archive, std::uint16_t fileVersion, WorkerPool::CBatch &evaluation)
{
    // Outside the try: the evaluation must end before the series go.
    CDeviceData scratch;
    try {
        const auto count = archive.Read<std::uint32_t>();
        const auto sortMode = archive.Read<std::uint8_t>();
        scratch.m_nextSerial = m_nextSerial;
        if (!scratch.ReadRecords(archive, fileVersion, count, evaluation)) {
            evaluation.Cancel();
            return false;
        }
        // Only the owners change: the series stay where the evaluation
        // finds them.
        TakeSeries(scratch);
        m_nextSerial = scratch.m_nextSerial;
        m_sortMode = sortMode;
        return true;
    } catch (...) {
        evaluation.Cancel();
        return false;
    }
}

bool CDeviceData::ReadRecords(CZVArchive &archive, std::uint16_t fileVersion, std::uint32_t count,
                              WorkerPool::CBatch &evaluation)
{
    // The series are independent of each other, and their evaluation is
    // most of the time a load takes: each is evaluated on the pool's
    // threads while the next one is read.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!ReadSeries(archive, fileVersion)) {
            return false;
        }
        TMeasSeries *series = m_series.back().get();
        evaluation.Add([series] { EvaluateAdded(*series); });
    }
    return true;
}

bool CDeviceData::ReadSeries(CZVArchive &archive, std::uint16_t fileVersion)
{
    TMeasSeries record;
    record.kind = TMeasSeries::KindCover;
    archive.ReadString(record.name);
    archive.ReadString(record.sourceText);
    record.expanded = ReadFlag(archive);
    if (fileVersion >= 3) {
        record.currentView = archive.Read<std::uint8_t>();
        record.viewFlag = ReadFlag(archive);
        record.zoomX = archive.Read<std::uint16_t>();
        record.zoomY = archive.Read<std::uint16_t>();
    }
    if (fileVersion >= 4) {
        record.kind = archive.Read<std::uint8_t>();
        record.flag1 = ReadFlag(archive);
        record.flag2 = ReadFlag(archive);
    }
    if (fileVersion >= 5) {
        record.statMode = archive.Read<std::uint8_t>() == 1 ? 1 : 0;
    }
    return AddSeries(archive, fileVersion, record, false);
}

bool CDeviceData::WriteSeries(CZVArchive &archive, std::uint16_t fileVersion, TMeasSeries &series)
{
    // A series without a store would write no block, and its record could
    // never be read back.
    if (!HasStore(series)) {
        return false;
    }
    archive.WriteString(series.name);
    archive.WriteString(series.sourceText);
    WriteFlag(archive, series.expanded);
    if (fileVersion >= 3) {
        archive.Write(series.currentView);
        WriteFlag(archive, series.viewFlag);
        archive.Write(series.zoomX);
        archive.Write(series.zoomY);
    }
    if (fileVersion >= 4) {
        archive.Write(series.kind);
        WriteFlag(archive, series.flag1);
        WriteFlag(archive, series.flag2);
    }
    if (fileVersion >= 5) {
        archive.Write<std::uint8_t>(series.statMode == 1 ? 1 : 0);
    }
    std::int32_t mode = series.GetBlockMode();
    series.Recalculate(false);
    return series.Serialize(archive, mode);
}

bool CDeviceData::AddSeries(CZVArchive &archive, std::uint16_t /*fileVersion*/, const TMeasSeries &record,
                            bool evaluate)
{
    // Only the two kinds carry a block; with any other the stream could not
    // be followed past this record.
    if (record.kind != TMeasSeries::KindCover && record.kind != TMeasSeries::KindCorrosion) {
        return false;
    }
    auto series = std::make_unique<TMeasSeries>(record.kind);
    std::int32_t mode = 0;
    if (!series->Serialize(archive, mode, false)) {
        return false;
    }
    series->SetSerialNumber(m_nextSerial++);
    if (evaluate) {
        EvaluateAdded(*series);
    }
    series->AdoptInstrumentInfo();
    series->added = true;
    series->addedValue = 0;
    series->timeStamp = series->GetTime();

    series->name = record.name;
    series->sourceText = record.sourceText;
    series->expanded = record.expanded;
    series->currentView = record.currentView;
    series->viewFlag = record.viewFlag;
    series->zoomX = record.zoomX;
    series->zoomY = record.zoomY;
    series->kind = record.kind;
    series->flag1 = record.flag1;
    series->flag2 = record.flag2;
    series->statMode = record.statMode;
    m_series.push_back(std::move(series));
    return true;
}

void CDeviceData::CopyFrom(const CDeviceData &source)
{
    if (&source == this) {
        return;
    }
    Clear();
    m_owner = source.m_owner;
    m_sortMode = source.m_sortMode;
    m_path = source.m_path;

    // Through the folder block, so that a copy is exactly what a save and a
    // reopen would give. Writing only recalculates the source's stores and
    // stamps a series that never had a time; its data stay as they were.
    auto &from = const_cast<CDeviceData &>(source);
    try {
        QByteArray bytes;
        {
            auto stream = std::make_unique<CByteArrayStream>();
            CByteArrayStream *raw = stream.get();
            CZVArchive store(std::move(stream), CZVArchive::Store);
            if (!from.Serialize(store, 5)) {
                store.Abort();
                return;
            }
            store.Flush();
            bytes = raw->TakeBytes();
            store.Close();
        }
        CZVArchive load(std::make_unique<CByteArrayStream>(std::move(bytes)), CZVArchive::Load);
        Serialize(load, 5);
    } catch (...) {
        // Out of memory: the copy stays empty rather than half made.
        Clear();
    }
}
