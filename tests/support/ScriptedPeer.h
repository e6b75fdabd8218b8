#pragma once

#include <QByteArray>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace KvTest {

// One thing the host sent, as the instrument side of a link splits it.
struct PeerMessage
{
    enum Kind {
        Line,        // a text command after the wake byte, without its CR
        Raw,         // 0x10, text and CR in one write, without them
        Record,      // a line beginning with 'S' up to LF (mode frames, S-records)
        ModuleFrame, // 0x01 ... 0x17 with its length
        Binary,      // a binary command frame C0+n, code, n bytes
        Bytes,       // anything else, as it came
    };
    Kind kind = Bytes;
    QByteArray bytes; // Line and Raw: the text; otherwise everything
};

// The instrument's side of a link, on a thread of its own: splits what the
// host sends into messages, answers each from a script and logs it. The
// wake byte 0x10 alone is answered by 0x06 and not logged.
//
// Answers are looked up by the message's bytes: queued ones first, once
// each, then a standing answer, then the fallback; none means silence.
class ScriptedPeer
{
public:
    using Fallback = std::function<std::optional<QByteArray>(const PeerMessage &)>;

    virtual ~ScriptedPeer();

    void Queue(const QByteArray &key, const QByteArray &answer);
    void Always(const QByteArray &key, const QByteArray &answer);
    void SetFallback(Fallback fallback);
    // Every message answered by the same bytes without splitting: a peer for
    // plain ping-pong of messages of the given sizes, taken in turn.
    void SetPingPong(std::vector<int> sizes, const QByteArray &answer);

    // Sends bytes to the host unasked.
    void Inject(const QByteArray &bytes) { WriteAll(m_fd, bytes); }

    // An answer line as the instrument writes it on a serial link: the text
    // and CR.
    static QByteArray Reply(const QByteArray &text);

    std::vector<PeerMessage> Messages() const;
    // The messages' bytes, in order.
    QList<QByteArray> Log() const;
    void ClearLog();
    // Waits (real time) until `count` messages were logged.
    bool WaitForMessages(std::size_t count, int timeoutMs = 5000) const;

protected:
    ScriptedPeer() = default;
    // Runs the loop on fd until Stop; the subclass owns the descriptor.
    void Start(int fd);
    void Stop();
    // The descriptor the loop reads now.
    int CurrentFd() const { return m_fd; }
    // Called when reading fails (the other side went away); returns the
    // descriptor to go on with, or -1 to wait and try the same one again.
    virtual int OnReadFailure(int fd)
    {
        (void)fd;
        return -1;
    }
    // Called before each message is answered.
    virtual void OnMessage(int) {}

private:
    void Run();
    // After a failed read: the subclass's next descriptor, or a short pause.
    void Recover(int fd);
    // Splits what is buffered; `idle` when nothing more came in the last poll.
    void Split(int fd, bool idle);
    void Handle(int fd, const PeerMessage &message);
    static void WriteAll(int fd, const QByteArray &bytes);

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_fd{-1};
    std::thread m_thread;
    QByteArray m_buffer;
    bool m_afterWake = false;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_logged;
    std::map<QByteArray, std::deque<QByteArray>> m_queued;
    std::map<QByteArray, QByteArray> m_always;
    Fallback m_fallback;
    std::vector<int> m_pingSizes;
    std::size_t m_pingNext = 0;
    QByteArray m_pingAnswer;
    std::vector<PeerMessage> m_messages;
};

} // namespace KvTest
