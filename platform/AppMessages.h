#pragma once

#include <QEvent>
#include <QString>

#include <cstdint>
#include <functional>

class QObject;

// The application's private window messages. The numbers are kept as they
// always were; each handler's meaning lives with its window.
//
// wParam is unsigned and lParam signed, both 64 bits wide (as on 64-bit
// Windows): handlers read a hint of -1 from wParam and negative thresholds
// from lParam by casting back. Word packing (LoWord/HiWord/MakeLong) uses the
// low 32 bits only.
using WParam = std::uint64_t;
using LParam = std::int64_t;

constexpr unsigned WM_USER = 0x400;

constexpr unsigned UM_PRINT = WM_USER + 100;
constexpr unsigned UM_EXPORT_GRAPHIC = WM_USER + 101;
constexpr unsigned UM_EXPORT_CSV = WM_USER + 102;
constexpr unsigned UM_EXPORT_DXF = WM_USER + 103;
constexpr unsigned UM_DOC_CHANGED = WM_USER + 104; // wParam: series index, or -1 for everything
constexpr unsigned UM_SELECT_ALL = WM_USER + 105;
constexpr unsigned UM_DELETE = WM_USER + 106;
constexpr unsigned UM_COPY = WM_USER + 109;
constexpr unsigned UM_PASTE = WM_USER + 110;
constexpr unsigned UM_CUT = WM_USER + 111;
constexpr unsigned UM_RENAME = WM_USER + 112;
constexpr unsigned UM_NEW_FOLDER = WM_USER + 113;
constexpr unsigned UM_DELETE_SERIES = WM_USER + 115; // wParam: 0 ask first, 1 without asking
constexpr unsigned UM_REFRESH_GRID = WM_USER + 116;  // wParam: 0 or the grid's scroll position
constexpr unsigned UM_APP_VERSION = WM_USER + 117;   // version: PackVersionMessage
constexpr unsigned UM_DEVICE_APP_VERSION = WM_USER + 118;
constexpr unsigned UM_DEVICE_OS_VERSION = WM_USER + 119;
constexpr unsigned UM_DIST_RESOLUTION = WM_USER + 120; // wParam: series index; lParam: new value
constexpr unsigned UM_POTENTIAL_MIN = WM_USER + 121;
constexpr unsigned UM_POTENTIAL_MAX = WM_USER + 122;
constexpr unsigned UM_MAX_ACTIVE_LIMIT = WM_USER + 123;
constexpr unsigned UM_MIN_PASSIVE_LIMIT = WM_USER + 125;
constexpr unsigned UM_COARSE_GRID = WM_USER + 126;
constexpr unsigned UM_MERGE_CLOSED = WM_USER + 127; // wParam: 1 merged series saved, 2 cancelled

constexpr std::uint16_t LoWord(std::uint64_t value)
{
    return static_cast<std::uint16_t>(value & 0xFFFF);
}
constexpr std::uint16_t HiWord(std::uint64_t value)
{
    return static_cast<std::uint16_t>((value >> 16) & 0xFFFF);
}
constexpr std::uint32_t MakeLong(std::uint16_t low, std::uint16_t high)
{
    return static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16);
}

// A version a.b.c.d (a in bits 48-63) travels as wParam = (a low, b high) and
// lParam = (c low, d high); both zero means no version.
struct TVersionMessage
{
    WParam wParam = 0;
    LParam lParam = 0;
};
TVersionMessage PackVersionMessage(std::uint64_t version);
std::uint64_t UnpackVersionMessage(WParam wParam, LParam lParam);

// The id of a registered message: the same for a name (in any letter case)
// wherever it is asked in the process, from 0xC000 on; 0 for an empty name or
// when the range is used up.
unsigned RegisterWindowMessage(const QString &name);

// The registered "OnLogoClick" message the logo button sends to the main window.
inline const unsigned LogoClickMessage = RegisterWindowMessage(QStringLiteral("OnLogoClick"));

// One application message as a Qt event. Receivers handle it in event() and
// may leave a result for a sent message.
class AppMessageEvent : public QEvent
{
public:
    AppMessageEvent(unsigned id, WParam wParam, LParam lParam);

    static QEvent::Type EventType();

    unsigned id() const { return m_id; }
    WParam wParam() const { return m_wParam; }
    LParam lParam() const { return m_lParam; }

    std::int64_t result() const { return m_result; }
    void setResult(std::int64_t result) { m_result = result; }

private:
    unsigned m_id;
    WParam m_wParam;
    LParam m_lParam;
    std::int64_t m_result = 0;
};

// Queued to the receiver's thread (safe from any thread); false without a receiver.
bool PostAppMessage(QObject *receiver, unsigned id, WParam wParam = 0, LParam lParam = 0);

// Runs `call` on the thread of `context` from its event loop (safe from any
// thread); nothing when the context is gone first. For a worker that hands a
// result to a window: what it wrote before the post, the call reads.
void PostCall(QObject *context, std::function<void()> call);

// Qt is not built with ThreadSanitizer, so the locks and waits inside Qt that
// order a post before its delivery (or a blocking call before its answer)
// are invisible to it, and the hand-over reads as a race. In a
// ThreadSanitizer build these say it themselves: Release where one thread
// hands over what it wrote, Acquire with the same token where the other
// takes it. PostAppMessage and PostCall do so already; elsewhere they are
// nothing.
void HandOverRelease(const void *token);
void HandOverAcquire(const void *token);

// Delivered at once on the calling thread, which must be the receiver's;
// returns the result the handler left (0 without a receiver or a handler).
std::int64_t SendAppMessage(QObject *receiver, unsigned id, WParam wParam = 0, LParam lParam = 0);
