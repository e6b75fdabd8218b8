// Parameter accessors of a corrosion store and the raw access that block
// loading and storing need.
#include "data/CorrosionData.h"

#include "platform/OutParam.h"

#include <algorithm>
#include <utility>

// SetOut receives the whole record, including the two texts that never reach a file.
void CCorrosionData::GetSettings(TCorrosionParams *params) const
{
    SetOut(params, m_params);
}

void CCorrosionData::SetSettings(const TCorrosionParams &params)
{
    // The revision advances even when the record equals the current one. The resolution is
    // sanitized on the way in, so a record holding 0, a fraction below 1 or NaN stores 10.
    Touch();
    m_params = params;
    m_params.distributionResolution = TCorrosionParams::SanitizeResolution(m_params.distributionResolution);
}

void CCorrosionData::GetGridSpacing(double *x, double *y) const
{
    SetOut(x, m_params.gridSpacingX);
    SetOut(y, m_params.gridSpacingY);
}

void CCorrosionData::GetCumulativeViewParams(double *maxActive, double *minPassive, double *resolution) const
{
    SetOut(maxActive, m_params.maxActiveLimit);
    SetOut(minPassive, m_params.minPassiveLimit);
    // This hands out the stored resolution untruncated, for example 12.5, where
    // GetDistributionResolution would give 12.
    SetOut(resolution, m_params.distributionResolution);
}

void CCorrosionData::SetCumulativeViewParams(double maxActive, double minPassive, double resolution)
{
    // The check compares against the sanitized value, so a view that passes 0 while 10 is stored
    // counts as no change.
    const double sanitized = TCorrosionParams::SanitizeResolution(resolution);
    if (m_params.maxActiveLimit == maxActive && m_params.minPassiveLimit == minPassive &&
        m_params.distributionResolution == sanitized) {
        return; // views write their ranges back as they draw: no change, no revision
    }
    Touch();
    m_params.maxActiveLimit = maxActive;
    m_params.minPassiveLimit = minPassive;
    m_params.distributionResolution = sanitized;
}

void CCorrosionData::GetDistributionViewParams(int *low, int *high) const
{
    SetOut(low, m_params.rangeLow);
    SetOut(high, m_params.rangeHigh);
}

void CCorrosionData::SetDistributionViewParams(int low, int high)
{
    if (m_params.rangeLow == low && m_params.rangeHigh == high) {
        return;
    }
    Touch();
    m_params.rangeLow = low;
    m_params.rangeHigh = high;
}

int CCorrosionData::GetDistributionResolution() const
{
    // The value is sanitized again on the way out, so a caller always gets a width of at least 1.
    // The cast truncates, so 12.7 becomes 12.
    return static_cast<int>(TCorrosionParams::SanitizeResolution(m_params.distributionResolution));
}

void CCorrosionData::SetDistributionResolution(int resolution)
{
    Touch();
    // Zero or a negative width is stored as 10, so SetDistributionResolution(0) followed by
    // GetDistributionResolution() gives 10.
    m_params.distributionResolution = TCorrosionParams::SanitizeResolution(static_cast<double>(resolution));
}

bool CCorrosionData::IsKR3500() const
{
    const QString model = QStringLiteral("KR3500");
    // Only the texts loaded from a block count. Both the fourth and the fifth text must name the
    // model; the writer texts play no part.
    return m_instrumentInfo.Text(4) == model && m_instrumentInfo.Text(5) == model;
}

// Block loading and storing -----------------------------------------------

bool CCorrosionData::IsEmpty() const
{
    // GetLineValues can grow the tables without creating a line, so the size of m_lines says
    // nothing here. A store is empty while every slot is null.
    return std::none_of(m_lines.begin(), m_lines.end(), [](const auto &line) { return !!line; });
}

const CCorrosionData::TLine *CCorrosionData::GetLine(int line) const
{
    // A negative line gives null here. LineAt would also reject it, because the unsigned cast
    // makes it larger than any table.
    return line >= 0 && line < LineCount ? LineAt(line) : nullptr;
}

bool CCorrosionData::CreateLine(int line)
{
    // The revision advances before the checks, so a refused call advances it too.
    Touch();
    if (line < 0 || line >= LineCount || LineAt(line) != nullptr) {
        return false;
    }
    // The tables are grown first, so that the slot index is valid for the assignment.
    ReserveLine(line);
    m_lines[static_cast<std::size_t>(line)] = std::make_unique<TLine>();
    return true;
}

bool CCorrosionData::InsertLoadedReading(int line, int position, TCorrosionReading reading)
{
    Touch();
    // The line must have been created with CreateLine first. try_emplace leaves a reading already
    // at that position in place and returns false.
    TLine *readings = GetLine(line) != nullptr ? LineAt(line) : nullptr;
    return readings != nullptr && readings->try_emplace(position, reading).second;
}

bool CCorrosionData::InsertLoadedReadings(int line, TLine::TEntries &&readings)
{
    Touch();
    TLine *slot = GetLine(line) != nullptr ? LineAt(line) : nullptr;
    // A second batch for the same line is refused rather than replacing the first one.
    if (slot == nullptr || !slot->empty()) {
        return false;
    }
    *slot = TLine(std::move(readings));
    return true;
}

void CCorrosionData::ReserveLine(int line)
{
    const auto needed = static_cast<std::size_t>(line) + 1;
    if (m_lines.size() < needed) {
        // Resizing may move the entries of both tables, which ends pointers handed out by
        // GetLineValues. The map lock is held only for the resize, shutting out callers that walk
        // under Lock().
        std::lock_guard guard(m_mapLock);
        m_lines.resize(needed);
        m_lineValues.resize(needed);
    }
}

TCorrosionLineValues *CCorrosionData::GetLineValues(int line)
{
    if (line < 0 || line >= LineCount) {
        return nullptr;
    }
    // Unlike the const overload, this grows the tables, so any line from 0 to 9999 gets a writable
    // entry, even one without readings.
    ReserveLine(line);
    return &m_lineValues[static_cast<std::size_t>(line)];
}

const TCorrosionLineValues *CCorrosionData::GetLineValues(int line) const
{
    // The const overload cannot grow the tables. A valid line beyond them shares this default
    // entry, whose potential range is empty (largest -1000, smallest 1000).
    static const TCorrosionLineValues unused;
    if (line < 0 || line >= LineCount) {
        return nullptr;
    }
    return static_cast<std::size_t>(line) < m_lineValues.size() ? &m_lineValues[static_cast<std::size_t>(line)]
                                                                : &unused;
}

TCorrosionChannelState *CCorrosionData::GetChannelState(int channel)
{
    return ValidChannel(channel) ? &m_channels[static_cast<std::size_t>(channel)] : nullptr;
}

const TCorrosionChannelState *CCorrosionData::GetChannelState(int channel) const
{
    return ValidChannel(channel) ? &m_channels[static_cast<std::size_t>(channel)] : nullptr;
}

const TCorrosionChannelState *CCorrosionData::GetPreviousChannelState(int channel) const
{
    return ValidChannel(channel) ? &m_previousChannels[static_cast<std::size_t>(channel)] : nullptr;
}

int CCorrosionData::GetChannelLine(int channel) const
{
    // This holds 0..3 for channels 0..3 until the channel lines are changed.
    return ValidChannel(channel) ? m_channelLines[static_cast<std::size_t>(channel)] : -1;
}

bool CCorrosionData::SetStoreCurrentLine(int line)
{
    // The revision advances even for an out-of-range line.
    Touch();
    if (line < 0 || line >= LineCount) {
        return false;
    }
    // The cast loses nothing, because LineCount (10000) fits in 16 bits.
    m_currentLine = static_cast<uint16_t>(line);
    return true;
}

bool CCorrosionData::InsertComment(const TCorrosionComment &comment)
{
    Touch();
    // The revision advances even when a duplicate id leaves the table unchanged.
    return m_comments.emplace(comment.id, comment).second;
}
