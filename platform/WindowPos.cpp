/*
 * Keeps a window's rectangle as four DWORD values under a HKEY_CURRENT_USER settings key, named by
 * the window's name plus Left, Top, Right or Bottom. Load seeds a default from the primary screen
 * size and then overwrites each side that is stored. Save takes the frame through the hooks, pulls
 * the left and top edges onto the screen while keeping the size, and writes all four sides.
 */
#include "platform/WindowPos.h"

#include "platform/Registry.h"

#include <algorithm>

namespace {

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kRight = QStringLiteral("Right");
const QString kBottom = QStringLiteral("Bottom");

bool ReadSide(const CRegistry &registry, const QString &name, int &side)
{
    // Sides are signed, stored in DWORDs; a missing value keeps the default.
    auto stored = static_cast<std::uint32_t>(side);
    if (!registry.ReadDword(name, stored)) {
        return false;
    }
    // The cast back lets negative sides round-trip: a left of -8 is stored as 0xFFFFFFF8 and read
    // back as -8.
    side = static_cast<int>(stored);
    return true;
}

// One edge clamped to [1, limit]; `far` (the opposite edge) moves with it so
// the extent stays. Widened so a far-off window cannot overflow.
void Clamp(int &nearEdge, int &farEdge, int limit)
{
    // Example: with a limit of 1920, a near edge of -100 and a far edge of 500, moved is 1 and
    // shifted is 601, so the width of 600 is kept.
    const std::int64_t moved = std::min<std::int64_t>(limit, std::max(nearEdge, 1));
    const std::int64_t shifted = std::int64_t(farEdge) + (moved - nearEdge);
    nearEdge = static_cast<int>(moved);
    farEdge = static_cast<int>(static_cast<std::uint32_t>(shifted));
}

} // namespace

CWindowPos::CWindowPos(QString name, WindowPlacementHooks window) : m_name(std::move(name)), m_window(std::move(window))
{
}

CWindowPos::~CWindowPos() = default;

QSize CWindowPos::ScreenSize() const
{
    return m_window.primaryScreenSize ? m_window.primaryScreenSize() : QSize();
}

bool CWindowPos::Load(const QString &settingsSubkey)
{
    const QSize screen = ScreenSize();
    // Integer forms of width x 0.5 and height x 0.9, truncated.
    m_rect = {2, 2, screen.width() / 2, static_cast<int>(std::int64_t(screen.height()) * 9 / 10)};
    const CRegistry registry(settingsSubkey, HKEY_CURRENT_USER);
    bool all = ReadSide(registry, m_name + kLeft, m_rect.left);
    // Each read comes before the &&, so a missing side does not stop the later ones from being
    // read.
    all = ReadSide(registry, m_name + kTop, m_rect.top) && all;
    all = ReadSide(registry, m_name + kRight, m_rect.right) && all;
    return ReadSide(registry, m_name + kBottom, m_rect.bottom) && all;
}

void CWindowPos::Save(const QString &settingsSubkey)
{
    // Without a screenRect hook there is nothing to store, and m_rect keeps what Load left.
    if ((m_window.isMinimised && m_window.isMinimised()) || !m_window.screenRect) {
        return;
    }
    m_rect = m_window.screenRect();
    const QSize screen = ScreenSize();
    Clamp(m_rect.left, m_rect.right, screen.width());
    Clamp(m_rect.top, m_rect.bottom, screen.height());
    const CRegistry registry(settingsSubkey, HKEY_CURRENT_USER);
    registry.WriteDword(m_name + kLeft, static_cast<std::uint32_t>(m_rect.left));
    registry.WriteDword(m_name + kRight, static_cast<std::uint32_t>(m_rect.right));
    registry.WriteDword(m_name + kTop, static_cast<std::uint32_t>(m_rect.top));
    registry.WriteDword(m_name + kBottom, static_cast<std::uint32_t>(m_rect.bottom));
}
