// The comment table of a corrosion store and the readings' references to it.
#include "data/CorrosionData.h"

#include <algorithm>

// Adds an empty comment under the key and id m_nextCommentId; emplace leaves an existing comment
// with that key untouched, and the counter is not advanced here.
void CCorrosionData::AddComment()
{
    Touch();
    TCorrosionComment comment;
    comment.id = m_nextCommentId;
    m_comments.emplace(m_nextCommentId, comment);
}

QString CCorrosionData::GetCommentText(uint16_t id) const
{
    auto it = m_comments.find(id);
    return it == m_comments.end() ? QString() : it->second.text;
}

// Sets the text of the comment keyed m_nextCommentId, so it follows AddComment; with no such
// comment only Touch takes effect.
void CCorrosionData::SetCommentText(const QString &text)
{
    Touch();
    auto it = m_comments.find(m_nextCommentId);
    if (it != m_comments.end()) {
        it->second.text = text;
    }
}

// Scans the stored ids, not the keys, and returns one above the largest: 1 for an empty table, and
// 0 when the largest is 65535, as the result wraps in uint16_t.
uint16_t CCorrosionData::GetNextCommentId() const
{
    uint16_t largest = 0;
    for (const auto &[key, comment] : m_comments) {
        largest = std::max(largest, comment.id);
    }
    return static_cast<uint16_t>(largest + 1);
}

// With oncePerLine the scan leaves a line at its first match, so the result counts lines holding
// the id rather than readings.
int CCorrosionData::CountCommentRefsUnlocked(uint16_t id, bool oncePerLine) const
{
    int count = 0;
    for (const auto &readings : m_lines) {
        if (!readings) {
            continue;
        }
        for (const auto &[position, reading] : *readings) {
            if (reading.commentId == id) {
                ++count;
                if (oncePerLine) {
                    break;
                }
            }
        }
    }
    return count;
}

int CCorrosionData::CountCommentRefs(uint16_t id, bool oncePerLine, bool takeLock) const
{
    if (!takeLock) {
        return CountCommentRefsUnlocked(id, oncePerLine);
    }
    CSharedLockGuard hold(m_lock);
    return CountCommentRefsUnlocked(id, oncePerLine);
}

// Adds offset to every comment id and every nonzero reading reference, so both stay matched; zero
// marks a reading without a comment and is left alone. Map keys are not changed, and with no
// comments the readings are not touched either.
void CCorrosionData::OffsetCommentIds(int offset)
{
    Touch();
    if (m_comments.empty()) {
        return;
    }
    CSharedLockGuard hold(m_lock);
    std::lock_guard guard(m_mapLock);
    for (auto &[key, comment] : m_comments) {
        comment.id = static_cast<uint16_t>(comment.id + offset);
    }
    for (auto &readings : m_lines) {
        if (!readings) {
            continue;
        }
        for (auto &[position, reading] : *readings) {
            if (reading.commentId != 0) {
                reading.commentId = static_cast<uint16_t>(reading.commentId + offset);
            }
        }
    }
}
