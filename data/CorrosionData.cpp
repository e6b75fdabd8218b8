/*
 * Keeps corrosion readings per line in position-ordered tables, together with per-channel state,
 * per-line potential extremes and a cursor for listing one line. Two locks work together: m_lock
 * is held shared by readers and by AddReading, or exclusively by Clear, DeleteReading and
 * ClearLine, while the mutex m_mapLock guards changes to the tables and some walks of them.
 * Callers that already hold the locks pass takeLock false or use the Unlocked variants. A listing
 * runs BeginListedReadings, then GetNextListedReading until it returns null, then
 * EndListedReadings.
 */
#include "data/CorrosionData.h"

#include <QScopeGuard>

#include "platform/OutParam.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>

Q_LOGGING_CATEGORY(lcCorrosion, "kv.data.corrosion")

namespace {

// Milliseconds of the steady clock cut to 32 bits, so the stamp wraps after about 49.7 days; its
// epoch is unspecified, so only differences between stamps carry meaning.
uint32_t SystemTick()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Exclusive hold of the store's lock for the writers that must not hang
// behind a view: each unit is waited for at most 250 ms.
class CExclusiveHold
{
public:
    // The result of LockExclusive decides whether the destructor releases, so a hold that was not
    // granted never unlocks; the writers check Held and give up when it is false.
    CExclusiveHold(CSemaphoreLock &lock, bool waitForever) : m_lock(lock), m_held(lock.LockExclusive(waitForever)) {}
    ~CExclusiveHold()
    {
        if (m_held) {
            m_lock.UnlockExclusive();
        }
    }
    CExclusiveHold(const CExclusiveHold &) = delete;
    CExclusiveHold &operator=(const CExclusiveHold &) = delete;
    bool Held() const { return m_held; }

private:
    CSemaphoreLock &m_lock;
    bool m_held;
};

// A shared hold that is taken only when asked for.
class COptionalSharedHold
{
public:
    // With take false the hold does nothing, for callers that already hold the lock.
    COptionalSharedHold(CSemaphoreLock &lock, bool take) : m_lock(take ? &lock : nullptr)
    {
        if (m_lock != nullptr) {
            m_lock->LockShared();
        }
    }
    ~COptionalSharedHold()
    {
        if (m_lock != nullptr) {
            m_lock->UnlockShared();
        }
    }
    COptionalSharedHold(const COptionalSharedHold &) = delete;
    COptionalSharedHold &operator=(const COptionalSharedHold &) = delete;

private:
    CSemaphoreLock *m_lock;
};

} // namespace

CCorrosionData::CCorrosionData(const QString &text1, const QString &text2, const QString &text3, const QString &text4,
                               const QString &text5, const QString &text6)
    : m_sixthText(text6)
{
    // Only the first five texts go into the writer table; its last two slots stay empty and the
    // sixth text is kept apart.
    m_writerTexts.texts = {text1, text2, text3, text4, text5, QString(), QString()};
}

CCorrosionData::~CCorrosionData()
{
    Clear();
}

void CCorrosionData::Clear()
{
    // Waits without limit, unlike DeleteReading and ClearLine, so clearing is never skipped.
    CExclusiveHold hold(m_lock, true);
    ClearHoldingLock();
}

// Expects the caller to hold m_lock exclusively.
void CCorrosionData::ClearHoldingLock()
{
    Touch();
    m_listActive = false;
    m_listStarted = false;
    m_flags = 0;
    m_redraw = 0;
    {
        std::lock_guard guard(m_mapLock);
        // Swapping with empty vectors frees their storage, not just their contents.
        std::vector<std::unique_ptr<TLine>>().swap(m_lines);
        std::vector<TCorrosionLineValues>().swap(m_lineValues);
    }
    for (int channel = 0; channel < ChannelCount; ++channel) {
        m_channels[static_cast<std::size_t>(channel)].Reset();
        m_previousChannels[static_cast<std::size_t>(channel)].Reset();
        m_channelLines[static_cast<std::size_t>(channel)] = static_cast<uint16_t>(channel);
    }
    m_instrumentInfo.Reset();
    // An empty comment does not overwrite the saved previous one.
    if (!m_comment.isEmpty()) {
        m_previousComment = m_comment;
        m_comment.clear();
    }
    m_timeStamp = 0;
    m_comments.clear();
}

// Shared semaphore first, then the mutex; Unlock releases them in reverse order.
void CCorrosionData::Lock() const
{
    m_lock.LockShared();
    m_mapLock.lock();
}

void CCorrosionData::Unlock() const
{
    m_mapLock.unlock();
    m_lock.UnlockShared();
}

// CurrentLine maps to m_currentLine as it stands; any other selector must lie in 0..LineCount-1,
// else the result is -1, so LineCount itself gives -1.
int CCorrosionData::ResolveLine(int selector) const
{
    if (selector == CurrentLine) {
        return m_currentLine;
    }
    return selector >= 0 && selector < LineCount ? selector : -1;
}

// Readings -----------------------------------------------------------------

void CCorrosionData::UpdateChannelState(const TCorrosionReading &reading, int position, int line, int channel)
{
    // Readings with KeepChannelState change only the line of the last reading. Otherwise direction
    // is judged against the previous position, an equal position counting as forward, and
    // readingType is -1 whenever probeType is 0.
    TCorrosionChannelState &state = m_channels[static_cast<std::size_t>(channel)];
    if ((reading.status & TCorrosionReading::KeepChannelState) == 0) {
        state.movingForward = position >= state.lastPosition;
        state.lastPosition = position;
        state.potential = reading.potential;
        state.secondValue = reading.secondValue;
        state.probeFlag = (reading.flags & TCorrosionReading::ProbeFlag) != 0;
        state.wheelFlag = m_params.probeType != 0;
        state.readingType = m_params.probeType != 0 ? reading.Type() : -1;
        state.byteBeforeWheel = 0;
        state.byteAfterProbe = 0;
        state.pairBytes[0] = 0;
    }
    state.lineOfLastReading = static_cast<uint16_t>(line);
}

bool CCorrosionData::GapTooWide(const TLine &line, int position) const
{
    // Counts the empty positions between the reading and each neighbour, in 64 bits so extreme
    // positions cannot overflow. Example: a neighbour at 10 and a reading at 3 leave 6 empty
    // positions. A reading already at the position itself is passed over by both searches.
    auto above = line.upper_bound(position);
    if (above != line.end() && int64_t{above->first} - position - 1 > MaxFillGap) {
        return true;
    }
    auto below = line.lower_bound(position);
    if (below != line.begin()) {
        --below;
        if (int64_t{position} - below->first - 1 > MaxFillGap) {
            return true;
        }
    }
    return false;
}

void CCorrosionData::FillGaps(TLine &line, int32_t position)
{
    // Fillers carry FillerFlag and NoValue; they are not counted in the line's values.
    auto filler = [](int32_t p) {
        TCorrosionReading reading;
        reading.flags = TCorrosionReading::FillerFlag;
        reading.potential = TCorrosionReading::NoValue;
        reading.position = p;
        return reading;
    };
    // Between the reading and each of its neighbours, each run in one move;
    // the run above first, as the one below shifts the reading itself.
    auto at = line.find(position);
    if (at == line.end()) {
        return;
    }
    // Without a neighbour the bound equals the position, so the distance is 0 and no run is made.
    // Example: neighbours 4 and 9 around 7 give the run 8..8 above and 5..6 below.
    const int32_t above = std::next(at) != line.end() ? std::next(at)->first : position;
    const int32_t below = at != line.begin() ? std::prev(at)->first : position;
    if (int64_t{above} - position > 1) {
        line.InsertRun(position + 1, above - 1, filler);
    }
    if (int64_t{position} - below > 1) {
        line.InsertRun(below + 1, position - 1, filler);
    }
}

bool CCorrosionData::AddReading(std::unique_ptr<TCorrosionReading> reading, int position, bool checkInside, int line,
                                int channel, bool takeLock, bool noFill)
{
    // Counted after the insertion, so that a reader who saw the new count
    // also sees the reading.
    const auto touchLast = qScopeGuard([this] { Touch(); });
    // The scope guard fires on every exit, including these early returns and the refusals below.
    if (!reading || line < 0 || line >= LineCount || !ValidChannel(channel)) {
        return false;
    }
    // With takeLock false the caller must already hold m_lock.
    COptionalSharedHold hold(m_lock, takeLock);

    reading->tickCount = SystemTick();
    ReserveLine(line);
    auto &slot = m_lines[static_cast<std::size_t>(line)];
    // The line's table is made on first use, under the mutex like the other changes to the tables.
    if (!slot) {
        std::lock_guard guard(m_mapLock);
        slot = std::make_unique<TLine>();
    }

    bool refused = false;
    {
        std::lock_guard guard(m_mapLock);
        // Refuses a position more than 5 inside both ends of a line with over two readings.
        // Example: with first 0 and last 100, 50 is refused, 97 is kept as it is within 5 of the
        // end, and 150 is kept as it lies outside.
        if (checkInside && slot->size() > 2) {
            const int64_t first = slot->begin()->first;
            const int64_t last = slot->rbegin()->first;
            refused = last - position > 5 && position - first > 5;
        }
        // noFill skips both the gap check and the filling.
        if (!refused && !noFill && GapTooWide(*slot, position)) {
            qCWarning(lcCorrosion,
                      "Reading at position %d of line %d refused: more than %d "
                      "positions from its neighbour",
                      position, line, MaxFillGap);
            refused = true;
        }
    }

    // Runs even for a refused reading and before clamping, so the channel keeps the potential as
    // given.
    UpdateChannelState(*reading, position, line, channel);

    if (reading->potential != TCorrosionReading::NoValue) {
        // NoValue passes through; other potentials are held in -1000..1000, so 1500 becomes 1000.
        reading->potential = std::clamp(reading->potential, -1000, 1000);
    }
    if (refused) {
        return false;
    }

    // Copied out before the reading is moved into the table.
    const int32_t potential = reading->potential;
    const int32_t secondValue = reading->secondValue;
    {
        std::lock_guard guard(m_mapLock);
        // A reading already at this position is replaced.
        slot->insert_or_assign(position, std::move(*reading));
        if (!noFill) {
            FillGaps(*slot, position);
        }
    }
    reading.reset();

    // The extremes skip NoValue, but the second-value sum and count take every accepted reading.
    TCorrosionLineValues &values = m_lineValues[static_cast<std::size_t>(line)];
    if (potential != TCorrosionReading::NoValue) {
        values.smallestPotential = std::min(values.smallestPotential, potential);
        values.largestPotential = std::max(values.largestPotential, potential);
    }
    if (static_cast<float>(secondValue) < values.smallestSecondValue) {
        values.smallestSecondValue = static_cast<float>(secondValue);
    }
    values.secondValueSum += secondValue;
    ++values.secondValueCount;
    return true;
}

// Tries the exclusive hold with a bounded wait and silently does nothing if it is not granted;
// Touch has run by then. The count is taken before the erase, so 1 means this reading is the
// comment's last reference.
void CCorrosionData::DeleteReading(int position, int line)
{
    Touch();
    CExclusiveHold hold(m_lock, false);
    if (!hold.Held()) {
        return;
    }
    const int index = ResolveLine(line);
    if (index < 0) {
        return;
    }
    TLine *readings = LineAt(index);
    if (readings == nullptr) {
        return;
    }
    auto it = readings->find(position);
    if (it == readings->end()) {
        return;
    }
    const uint16_t commentId = it->second.commentId;
    if (commentId != 0 && CountCommentRefsUnlocked(commentId, false) == 1) {
        m_comments.erase(commentId);
    }
    readings->erase(it);
}

// Returns false when the hold is not granted or the selector is invalid, and true for a line never
// allocated. Any listing is ended, whichever line it walked.
bool CCorrosionData::ClearLine(int line)
{
    Touch();
    CExclusiveHold hold(m_lock, false);
    if (!hold.Held()) {
        return false;
    }
    const int index = ResolveLine(line);
    if (index < 0) {
        return false;
    }
    m_listActive = false;
    m_listStarted = false;
    if (static_cast<std::size_t>(index) >= m_lines.size()) {
        return true; // never measured: its tables hold the defaults
    }
    m_lines[static_cast<std::size_t>(index)].reset();
    // A line that is gone has no range; keeping the old extremes would
    // widen the range of whatever is measured on it next.
    TCorrosionLineValues &values = m_lineValues[static_cast<std::size_t>(index)];
    // The extremes start inverted, as in GetLineRange's defaults, so the next potential becomes
    // both the smallest and the largest.
    values.largestPotential = -1000;
    values.smallestPotential = 1000;
    values.smallestSecondValue = 0.0F;
    values.secondValueSum = 0.0;
    values.secondValueCount = 0;
    return true;
}

// Null for an invalid selector, an unallocated line or an empty position.
TCorrosionReading *CCorrosionData::GetReading(int position, int line) const
{
    CSharedLockGuard hold(m_lock);
    const int index = ResolveLine(line);
    if (index < 0) {
        return nullptr;
    }
    TLine *readings = LineAt(index);
    if (readings == nullptr) {
        return nullptr;
    }
    auto it = readings->find(position);
    return it == readings->end() ? nullptr : &it->second;
}

// Both bounds are inclusive. Example: positions 8, 12, 20 and 25 with first 10 and last 20 give 12
// and 20; first above last gives an empty list.
std::vector<int> CCorrosionData::GetPositionsInRange(int line, int first, int last) const
{
    std::vector<int> positions;
    CSharedLockGuard hold(m_lock);
    const int index = ResolveLine(line);
    const TLine *readings = index >= 0 ? LineAt(index) : nullptr;
    if (readings == nullptr || first > last) {
        return positions;
    }
    for (auto it = readings->lower_bound(first); it != readings->end() && it->first <= last; ++it) {
        positions.push_back(it->first);
    }
    return positions;
}

// AllLines sums every allocated line; other selectors go through ResolveLine, and invalid ones
// count 0.
int CCorrosionData::GetReadingCount(int line) const
{
    CSharedLockGuard hold(m_lock);
    if (line == AllLines) {
        std::size_t count = 0;
        for (const auto &readings : m_lines) {
            count += readings ? readings->size() : 0;
        }
        return static_cast<int>(count);
    }
    const int index = ResolveLine(line);
    if (index < 0 || LineAt(index) == nullptr) {
        return 0;
    }
    return static_cast<int>(LineAt(index)->size());
}

// Scans from the top line down; line receives -1 and the result is false when no line holds
// readings.
bool CCorrosionData::GetLastLine(int *line) const
{
    CSharedLockGuard hold(m_lock);
    int last = -1;
    for (int index = LineCount - 1; index >= 0; --index) {
        const TLine *readings = LineAt(index);
        if (readings != nullptr && !readings->empty()) {
            last = index;
            break;
        }
    }
    SetOut(line, last);
    return last >= 0;
}

// Outputs are preset to 0, 0, 1000 and -1000, so a false result leaves known values. The extremes
// come from the line values and are written even when the line then proves empty; only the
// position bounds read the table, under the mutex.
bool CCorrosionData::GetLineRange(int *first, int *last, int *smallest, int *largest, int line) const
{
    CSharedLockGuard hold(m_lock);
    SetOut(first, 0);
    SetOut(last, 0);
    SetOut(smallest, 1000);
    SetOut(largest, -1000);
    const int index = ResolveLine(line);
    if (index < 0) {
        return false;
    }
    const TLine *readings = LineAt(index);
    if (readings == nullptr) {
        return false;
    }
    const TCorrosionLineValues &values = m_lineValues[static_cast<std::size_t>(index)];
    SetOut(smallest, values.smallestPotential);
    SetOut(largest, values.largestPotential);
    std::lock_guard guard(m_mapLock);
    if (readings->empty()) {
        return false;
    }
    if (first != nullptr) {
        *first = readings->begin()->first;
    }
    if (last != nullptr) {
        *last = readings->rbegin()->first;
    }
    return true;
}

bool CCorrosionData::GetExtents(int *first, int *last, int *smallest, int *largest) const
{
    int lastLine = -1;
    if (!GetLastLine(&lastLine)) {
        return false;
    }
    int f = 0;
    int l = 0;
    int lo = 1000;
    int hi = -1000;
    GetLineRange(&f, &l, &lo, &hi, 0);
    // Lines above the last non-empty one are not visited, and lines failing GetLineRange add
    // nothing.
    for (int index = 0; index <= lastLine; ++index) {
        int lineFirst = 0;
        int lineLast = 0;
        int lineLo = 0;
        int lineHi = 0;
        if (GetLineRange(&lineFirst, &lineLast, &lineLo, &lineHi, index)) {
            f = std::min(f, lineFirst);
            l = std::max(l, lineLast);
            lo = std::min(lo, lineLo);
            hi = std::max(hi, lineHi);
        }
    }
    SetOut(first, f);
    SetOut(last, l);
    SetOut(smallest, lo);
    SetOut(largest, hi);
    return true;
}

void CCorrosionData::GetCurrentPosition(int16_t *lastPotential, int *count, int *position, bool *movingForward,
                                        int *line) const
{
    const TCorrosionChannelState &state = m_channels[0];
    if (lastPotential != nullptr) {
        *lastPotential = static_cast<int16_t>(state.potential);
    }
    // Integer division truncates toward zero, so 1234 gives 12 and -150 gives -1.
    SetOut(position, state.position / 100);
    // The lock is taken only when the count or the direction is asked for; count is the size of
    // the line channel 0 is set to, not of the line of its last reading.
    if (count != nullptr || movingForward != nullptr) {
        CSharedLockGuard hold(m_lock);
        if (count != nullptr) {
            const TLine *readings = LineAt(m_channelLines[0]);
            *count = readings != nullptr ? static_cast<int>(readings->size()) : 0;
        }
        SetOut(movingForward, state.movingForward);
    }
    SetOut(line, state.lineOfLastReading);
}

int CCorrosionData::GetMinCurrentLine() const
{
    CSharedLockGuard hold(m_lock);
    // With probeType 2 every channel's line is compared; otherwise only channel 0 counts.
    if (m_params.probeType == 2) {
        return *std::min_element(m_channelLines.begin(), m_channelLines.end());
    }
    return m_channelLines[0];
}

int CCorrosionData::GetMaxCurrentLine() const
{
    CSharedLockGuard hold(m_lock);
    if (m_params.probeType == 2) {
        return *std::max_element(m_channelLines.begin(), m_channelLines.end());
    }
    return m_channelLines[0];
}

// LineClampedFlag is set on any clamp, even if the move is then refused; true is returned only
// after an upper clamp, so a negative line gives false. Without force, moving up is refused while
// the current line has no readings.
bool CCorrosionData::SetCurrentLine(int channel, int line, bool force, bool takeLock)
{
    Touch();
    if (!ValidChannel(channel)) {
        return false;
    }
    bool clamped = false;
    // Every channel's line indexes the line slots, so every channel is held
    // inside them.
    if (line < 0) {
        line = 0;
        m_flags |= LineClampedFlag;
    } else if (line >= LineCount) {
        line = LineCount - 1;
        m_flags |= LineClampedFlag;
        clamped = true;
    }
    COptionalSharedHold hold(m_lock, takeLock);
    const auto slot = static_cast<std::size_t>(channel);
    const int current = m_channelLines[slot];
    if (!force && line > current) {
        const TLine *readings = LineAt(current);
        if (readings == nullptr || readings->empty()) {
            return false;
        }
    }
    // Moving up saves the channel's state as the previous one; staying or moving down resets it,
    // keeping its last position.
    if (line > current) {
        m_previousChannels[slot] = m_channels[slot];
    } else {
        m_previousChannels[slot].Reset();
    }
    m_channelLines[slot] = static_cast<uint16_t>(line);
    return clamped;
}

// Listing ------------------------------------------------------------------

bool CCorrosionData::BeginListedReadings(int *position, int line)
{
    if (m_listStarted || position == nullptr) {
        return false;
    }
    CSharedLockGuard hold(m_lock);
    const int index = ResolveLine(line);
    if (index < 0) {
        return false;
    }
    const TLine *readings = LineAt(index);
    if (readings == nullptr || readings->empty()) {
        return false;
    }
    std::lock_guard guard(m_mapLock);
    auto it = readings->lower_bound(*position);
    if (it == readings->end()) {
        return false;
    }
    *position = it->first;
    m_listLine = index;
    m_listNext = it->first;
    m_listActive = true;
    m_listStarted = true;
    return true;
}

TCorrosionReading *CCorrosionData::GetNextListedReading(int *position)
{
    CSharedLockGuard hold(m_lock);
    std::lock_guard guard(m_mapLock);
    // Takes both locks; callers already holding them through Lock use the Unlocked variant.
    return GetNextListedReadingUnlocked(position);
}

TCorrosionReading *CCorrosionData::GetNextListedReadingUnlocked(int *position)
{
    // Each call searches for the first position at or above m_listNext, so readings added or
    // removed between calls are taken into account; the 64-bit cursor can step past EndOfListing
    // without overflow. Example: readings at 7 and 9 give 7, then 9, then null with position set
    // to EndOfListing.
    TLine *readings = m_listActive ? LineAt(m_listLine) : nullptr;
    if (readings != nullptr && m_listNext <= EndOfListing) {
        auto it = readings->lower_bound(static_cast<int32_t>(m_listNext));
        if (it != readings->end()) {
            m_listNext = int64_t{it->first} + 1;
            SetOut(position, it->first);
            return &it->second;
        }
        // Past the end the cursor sits beyond EndOfListing, so later calls return null without
        // searching.
        m_listNext = int64_t{EndOfListing} + 1;
    }
    SetOut(position, EndOfListing);
    return nullptr;
}

void CCorrosionData::EndListedReadings()
{
    // Clearing both flags lets a new BeginListedReadings be accepted.
    m_listActive = false;
    m_listStarted = false;
}
