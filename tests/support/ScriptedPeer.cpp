/*
 * Runs the instrument side of a link on its own thread. Run polls the descriptor and appends what
 * arrives to m_buffer. Split cuts the buffer into messages, and Handle logs each one and answers
 * it from the script. m_buffer and m_afterWake are touched only by the loop thread. The script,
 * the log and the ping-pong state are shared with the test thread under m_mutex, and m_logged
 * wakes WaitForMessages.
 */
#include "tests/support/ScriptedPeer.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace KvTest {

ScriptedPeer::~ScriptedPeer()
{
    Stop();
}

void ScriptedPeer::Queue(const QByteArray &key, const QByteArray &answer)
{
    std::lock_guard lock(m_mutex);
    m_queued[key].push_back(answer);
}

void ScriptedPeer::Always(const QByteArray &key, const QByteArray &answer)
{
    std::lock_guard lock(m_mutex);
    m_always[key] = answer;
}

void ScriptedPeer::SetFallback(Fallback fallback)
{
    std::lock_guard lock(m_mutex);
    m_fallback = std::move(fallback);
}

void ScriptedPeer::SetPingPong(std::vector<int> sizes, const QByteArray &answer)
{
    std::lock_guard lock(m_mutex);
    m_pingSizes = std::move(sizes);
    // Restarts the size cycle at the first entry; an empty list turns ping-pong off.
    m_pingNext = 0;
    m_pingAnswer = answer;
}

QByteArray ScriptedPeer::Reply(const QByteArray &text)
{
    return text + '\r';
}

std::vector<PeerMessage> ScriptedPeer::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

QList<QByteArray> ScriptedPeer::Log() const
{
    std::lock_guard lock(m_mutex);
    QList<QByteArray> out;
    for (const PeerMessage &m : m_messages)
        out.append(m.bytes);
    return out;
}

void ScriptedPeer::ClearLog()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
}

bool ScriptedPeer::WaitForMessages(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // Counts every message logged since the last ClearLog; returns false when the count is not
    // reached in time.
    return m_logged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_messages.size() >= count; });
}

void ScriptedPeer::Start(int fd)
{
    m_fd = fd;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
}

void ScriptedPeer::Stop()
{
    m_stop = true;
    // The loop sees the flag within one 5 ms poll. Calling Stop again, as the base destructor does
    // after a subclass's, finds the thread already joined.
    if (m_thread.joinable())
        m_thread.join();
}

void ScriptedPeer::WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        // Partial writes continue from where they stopped. Any error other than an interrupt, or a
        // zero write, gives up silently.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

void ScriptedPeer::Run()
{
    char chunk[65536];
    while (!m_stop) {
        const int fd = m_fd;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 5);
        // A quiet poll lets Split flush what only counts as complete once no more bytes follow,
        // such as a lone wake byte.
        if (ready <= 0) {
            Split(fd, true);
            continue;
        }
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // After a hangup or error, data that is still readable is read first, so the last
            // bytes are not lost.
            if (!(p.revents & POLLIN)) {
                Recover(fd);
                continue;
            }
        }
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            Recover(fd);
            continue;
        }
        m_buffer.append(chunk, n);
        Split(fd, false);
    }
}

void ScriptedPeer::Recover(int fd)
{
    const int next = OnReadFailure(fd);
    if (next >= 0) {
        m_fd = next;
        // Buffered bytes and wake state of the old descriptor do not carry over to the new one.
        m_buffer.clear();
        m_afterWake = false;
    } else {
        // Keeps a descriptor that goes on failing from spinning the loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ScriptedPeer::Split(int fd, bool idle)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_pingSizes.empty()) {
            qsizetype used = 0;
            for (;;) {
                // Example: sizes {3, 5} with 9 bytes buffered answer twice, use 8 bytes and keep
                // 1. The next call first wants 3 bytes, since m_pingNext persists.
                const int size = m_pingSizes[m_pingNext];
                if (m_buffer.size() - used < size)
                    break;
                used += size;
                m_pingNext = (m_pingNext + 1) % m_pingSizes.size();
                WriteAll(fd, m_pingAnswer);
            }
            m_buffer.remove(0, used);
            return;
        }
    }
    while (!m_buffer.isEmpty()) {
        const auto first = std::uint8_t(m_buffer[0]);
        PeerMessage message;
        qsizetype used = 0;
        // A lone 0x10 counts as a wake byte only once the poll stays quiet. 0x10 followed by text
        // in the same burst is a Raw message instead.
        if (first == 0x10 && m_buffer.size() == 1) {
            if (!idle)
                return;
            m_buffer.clear();
            m_afterWake = true;
            WriteAll(fd, QByteArray(1, char(0x06)));
            continue;
        }
        if (first == 0x10) {
            const qsizetype cr = m_buffer.indexOf('\r', 1);
            if (cr < 0)
                return;
            message = {PeerMessage::Raw, m_buffer.mid(1, cr - 1)};
            used = cr + 1;
        } else if (m_afterWake) {
            const qsizetype cr = m_buffer.indexOf('\r');
            if (cr < 0)
                return;
            message = {PeerMessage::Line, m_buffer.left(cr)};
            used = cr + 1;
            m_afterWake = false;
        } else if (first == 'S') {
            const qsizetype lf = m_buffer.indexOf('\n');
            if (lf < 0)
                return;
            message = {PeerMessage::Record, m_buffer.left(lf + 1)};
            used = lf + 1;
        } else if (first == 0x01) {
            if (m_buffer.size() < 4)
                return;
            // The little-endian length in bytes 2 and 3 plus seven framing bytes: a length of 5
            // makes a 12-byte frame.
            const int n = std::uint8_t(m_buffer[2]) | std::uint8_t(m_buffer[3]) << 8;
            if (m_buffer.size() < 7 + n)
                return;
            message = {PeerMessage::ModuleFrame, m_buffer.left(7 + n)};
            used = 7 + n;
        } else if ((first & 0xF0) == 0xC0) {
            // The low nibble is the data count: 0xC3 makes 5 bytes, namely the marker, the code
            // and three data bytes.
            const int n = first - 0xC0;
            if (m_buffer.size() < 2 + n)
                return;
            message = {PeerMessage::Binary, m_buffer.left(2 + n)};
            used = 2 + n;
        } else {
            // Unrecognised bytes wait for a quiet poll, then go out together as one message.
            if (!idle)
                return;
            message = {PeerMessage::Bytes, m_buffer};
            used = m_buffer.size();
        }
        m_buffer.remove(0, used);
        Handle(fd, message);
    }
}

void ScriptedPeer::Handle(int fd, const PeerMessage &message)
{
    OnMessage(fd);
    std::optional<QByteArray> answer;
    Fallback fallback;
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
        auto queued = m_queued.find(message.bytes);
        if (queued != m_queued.end() && !queued->second.empty()) {
            answer = queued->second.front();
            queued->second.pop_front();
        } else if (auto always = m_always.find(message.bytes); always != m_always.end()) {
            answer = always->second;
        } else {
            // The fallback is copied and called after the lock is released, so it may itself call
            // Queue or Always.
            fallback = m_fallback;
        }
    }
    if (!answer && fallback)
        answer = fallback(message);
    // An answer that is found but empty stays silent, like no answer.
    if (answer && !answer->isEmpty())
        WriteAll(fd, *answer);
    m_logged.notify_all();
}

} // namespace KvTest
