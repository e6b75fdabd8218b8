#include "streams/IpStream.h"
#include "streams/StreamFactory.h"
#include "streams/TransportSettings.h"

#include "platform/FileException.h"
#include "tests/streams/StreamFixture.h"
#include "tests/streams/TransportTestUtil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace StreamIO;
using namespace TransportTest;

namespace {

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port and address are in network byte order.
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Reads back the port that the kernel gave a socket bound to port 0.
std::uint16_t PortOf(int fd)
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    return ntohs(a.sin_port);
}

// A socket of the test on 127.0.0.1, closed with it.
struct Socket
{
    explicit Socket(int type = SOCK_STREAM) : fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {}
    // Takes over a descriptor that is already open; the bool only tells this constructor apart
    // from the one that takes a socket type.
    explicit Socket(int adopted, bool) : fd(adopted) {}
    ~Socket()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // The moved-from socket gets -1, so only one destructor closes the descriptor.
    Socket(Socket &&other) noexcept : fd(other.fd) { other.fd = -1; }
    Socket &operator=(Socket &&) = delete;

    std::uint16_t Listen(int backlog = 4) { return ListenOn(0, backlog); }
    std::uint16_t ListenOn(std::uint16_t port, int backlog = 4)
    {
        // SO_REUSEADDR lets a test bind a port again right after releasing it, as the reconnect
        // test does.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in a = Loopback(port);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a), 0);
        // A negative backlog only binds, which suits UDP sockets and FreePort.
        if (backlog >= 0) {
            EXPECT_EQ(::listen(fd, backlog), 0);
        }
        return PortOf(fd);
    }
    int Connect(std::uint16_t port)
    {
        const sockaddr_in a = Loopback(port);
        // Returns 0 on success, or the errno of the failed connect, such as ECONNREFUSED.
        return ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0 ? 0 : errno;
    }
    // A failed accept gives a Socket holding -1, which NumberingPeer uses as its signal to stop.
    Socket Accept() { return Socket(::accept(fd, nullptr, nullptr), true); }
    void SendAll(const QByteArray &bytes)
    {
        // MSG_NOSIGNAL turns a write to a reset peer into an error instead of a SIGPIPE.
        ASSERT_EQ(::send(fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL), bytes.size());
    }
    QByteArray Receive(int n)
    {
        QByteArray got(n, '\0');
        // MSG_WAITALL waits for all n bytes unless the peer closes or fails. The buffer is cut to
        // what came and is empty on error, so an empty result shows an orderly close.
        const ssize_t r = ::recv(fd, got.data(), n, MSG_WAITALL);
        got.resize(r < 0 ? 0 : r);
        return got;
    }
    // Ends the connection with a reset instead of an orderly close.
    void Reset()
    {
        // Linger on with a zero time makes close send a reset.
        const linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(fd);
        fd = -1;
    }

    int fd;
};

// A port free a moment ago, for the stream's own servers.
std::uint16_t FreePort(int type)
{
    // Binds to port 0 without listening and closes on return, which leaves the port free for the
    // stream to bind.
    Socket probe(type);
    return probe.Listen(-1);
}

QString ClientName(std::uint16_t port)
{
    return QStringLiteral("IP:127.0.0.1:%1").arg(port);
}

class IpStreamTest : public StreamLayerTest
{
protected:
    void SetUp() override
    {
        StreamLayerTest::SetUp();
        // The stream's servers listen on loopback only while testing.
        SetServerBindAddress(QStringLiteral("127.0.0.1"));
    }
    void TearDown() override
    {
        SetConnectTimeoutMs(5000);
        StreamLayerTest::TearDown();
    }

    // A handle on the connect-abort slot, kept for each test around the hook that ConnectGivesUp
    // sets.
    const HookSlot<std::function<bool()>>::Scoped m_keptAbort = ConnectAbortSlot().Keep();
};

} // namespace

TEST_F(IpStreamTest, SilentPeerTimesOutAfterTheReadTimeout)
{
    Socket listener;
    const std::uint16_t port = listener.Listen();
    CIpStream stream(ClientName(port), OpenRead | OpenWrite);
    EXPECT_TRUE(stream.IsConnected());
    Socket peer = listener.Accept();

    char buffer[64];
    const auto start = Clock::now();
    // Nothing arrives, so the read ends on its time-out with 0 bytes and code 1460; the bounds
    // assume a default read time-out near half a second.
    EXPECT_EQ(stream.Read(buffer, 64), 0u);
    EXPECT_EQ(stream.GetLastError(), 1460u);
    EXPECT_GE(MsSince(start), 450);
    EXPECT_LT(MsSince(start), 1500);

    // What the peer sends arrives; a short reply ends with what came.
    peer.SendAll("abc");
    // Three bytes are waiting, so the read of 64 waits out the rest of its time-out and returns
    // them with 1460 again.
    EXPECT_EQ(stream.Read(buffer, 64), 3u);
    EXPECT_EQ(stream.GetLastError(), 1460u);
    EXPECT_EQ(stream.Write("ping", 4), 4u);
    EXPECT_EQ(peer.Receive(4), QByteArray("ping"));
}

TEST_F(IpStreamTest, ResetDuringAReadReconnectsAndTheReadGoesOn)
{
    Socket listener;
    const std::uint16_t port = listener.Listen();
    std::thread instrument([&listener] {
        Socket first = listener.Accept();
        // The first connection sends bytes 0 to 19 and is reset, and the second sends the 44 bytes
        // from 20 on. Only a read that reconnects and keeps going fills 64 bytes equal to
        // Counting(64).
        first.SendAll(Counting(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(150)); // the 20 are read by then
        first.Reset();
        Socket second = listener.Accept();
        second.SendAll(Counting(44, 20));
        // Waits for the stream's later write of x, which holds this connection open through the
        // read and lets the join finish once the write is sent.
        second.Receive(1); // hold the connection until the stream is done
    });
    CIpStream stream(ClientName(port), OpenRead | OpenWrite);
    // A read time-out of 3000 ms covers the pause and the reconnect.
    ASSERT_TRUE(stream.SetTimeouts(3000, 100));
    QByteArray buffer(64, '\0');
    EXPECT_EQ(stream.Read(buffer.data(), 64), 64u);
    EXPECT_EQ(stream.GetLastError(), 0u);
    EXPECT_EQ(buffer, Counting(64));
    stream.Write("x", 1);
    instrument.join();
}

TEST_F(IpStreamTest, ServerTakesExactlyOneClient)
{
    const std::uint16_t port = FreePort(SOCK_STREAM);
    CIpStream server(QStringLiteral("IP::%1").arg(port), OpenRead | OpenWrite);
    // A server name has no host. Nothing is connected until a client arrives, and the read accepts
    // it.
    EXPECT_FALSE(server.IsConnected());

    Socket client;
    ASSERT_EQ(client.Connect(port), 0);
    client.SendAll("hello");
    char buffer[5];
    ASSERT_EQ(server.Read(buffer, 5), 5u);
    EXPECT_EQ(QByteArray(buffer, 5), QByteArray("hello"));
    EXPECT_TRUE(server.IsConnected());
    EXPECT_EQ(server.Write("hi", 2), 2u);
    EXPECT_EQ(client.Receive(2), QByteArray("hi"));

    Socket second;
    // The connect is refused because the stream stops listening after taking its one client.
    EXPECT_EQ(second.Connect(port), ECONNREFUSED);
}

TEST_F(IpStreamTest, NamesWithoutPrefixAndTheFactoryOpenSockets)
{
    Socket listener;
    const std::uint16_t port = listener.Listen();
    CIpStream bare(QStringLiteral("127.0.0.1:%1").arg(port), OpenRead | OpenWrite);
    // A name without a prefix is stored with the IP: prefix.
    EXPECT_EQ(bare.GetName(), ClientName(port));

    // The factory accepts the prefix in lower case and returns a CIpStream.
    std::unique_ptr<CIoStream> made = OpenStream(QStringLiteral("ip:127.0.0.1:%1").arg(port), OpenRead | OpenWrite);
    auto *ip = dynamic_cast<CIpStream *>(made.get());
    ASSERT_NE(ip, nullptr);
    EXPECT_TRUE(ip->IsConnected());

    // Nobody listening: the open throws the refusal with the name.
    const std::uint16_t closed = FreePort(SOCK_STREAM);
    try {
        CIpStream refused(ClientName(closed), OpenRead | OpenWrite);
        ADD_FAILURE() << "connected to a closed port";
    } catch (const FileException &e) {
        EXPECT_EQ(e.code(), 10061u);
        EXPECT_EQ(e.name(), ClientName(closed));
    }
}

TEST_F(IpStreamTest, UdpDatagramIsServedAcrossReads)
{
    Socket peer(SOCK_DGRAM);
    const std::uint16_t port = peer.Listen(-1);
    CIpStream stream(ClientName(port), OpenRead | OpenWrite | Udp);
    // The stream sends first, so the peer learns its address from recvfrom and can answer it.
    ASSERT_EQ(stream.Write("ping", 4), 4u);

    char hello[4];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ASSERT_EQ(::recvfrom(peer.fd, hello, 4, 0, reinterpret_cast<sockaddr *>(&from), &fromLength), 4);
    const QByteArray datagram = Counting(100);
    ASSERT_EQ(::sendto(peer.fd, datagram.constData(), 100, 0, reinterpret_cast<sockaddr *>(&from), fromLength), 100);

    QByteArray buffer(60, '\0');
    ASSERT_EQ(stream.Read(buffer.data(), 60), 60u);
    EXPECT_EQ(buffer, datagram.left(60));
    // The 40 bytes that the 60-byte read left stay queued for the next read instead of being
    // dropped with the datagram.
    EXPECT_EQ(stream.GetInputCount(), 40u);
    ASSERT_EQ(stream.Read(buffer.data(), 60), 40u);
    EXPECT_EQ(buffer.left(40), datagram.mid(60));
}

TEST_F(IpStreamTest, UdpServerCannotAnswerBeforeItHeardFromSomeone)
{
    const std::uint16_t port = FreePort(SOCK_DGRAM);
    CIpStream server(QStringLiteral("IP::%1").arg(port), OpenRead | OpenWrite | Udp);
    // A UDP server has no peer before a datagram arrives, so its write moves nothing and records
    // 38.
    EXPECT_EQ(server.Write("early", 5), 0u);
    EXPECT_EQ(server.GetLastError(), 38u);

    Socket client(SOCK_DGRAM);
    ASSERT_EQ(client.Connect(port), 0);
    ASSERT_EQ(::send(client.fd, "hey", 3, 0), 3);
    char buffer[3];
    ASSERT_EQ(server.Read(buffer, 3), 3u);
    // The reply goes to the sender of the datagram the server received.
    EXPECT_EQ(server.Write("yes", 3), 3u);
    EXPECT_EQ(client.Receive(3), QByteArray("yes"));
}

// A peer that resets the connection between two exchanges: whichever comes
// next, a read or a write, connects anew and succeeds (no SIGPIPE, nothing
// lost), within the read's time-out.
TEST_F(IpStreamTest, ResetBetweenExchangesIsRepairedByTheNextReadOrWrite)
{
    for (const bool readFirst : {true, false}) {
        SCOPED_TRACE(readFirst ? "read first" : "write first");
        Socket listener;
        const std::uint16_t port = listener.Listen();
        CIpStream stream(ClientName(port), OpenRead | OpenWrite);
        ASSERT_TRUE(stream.SetTimeouts(2000, 500));
        Socket first = listener.Accept();
        ASSERT_EQ(stream.Write("ping", 4), 4u);
        EXPECT_EQ(first.Receive(4), QByteArray("ping"));
        first.Reset();
        // The pause gives the reset time to arrive, so the next call meets a dead connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the reset has arrived

        const auto start = Clock::now();
        char buffer[5] = {};
        if (readFirst) {
            // The accept runs in a thread because the read waits for data that only the new
            // connection sends.
            std::thread peer([&listener] { listener.Accept().SendAll("hello"); });
            EXPECT_EQ(stream.Read(buffer, 5), 5u);
            peer.join();
            EXPECT_EQ(QByteArray(buffer, 5), QByteArray("hello"));
        } else {
            EXPECT_EQ(stream.Write("more", 4), 4u);
            // The write reconnects and sends at once; the new connection waits in the backlog
            // until it is accepted here.
            EXPECT_EQ(listener.Accept().Receive(4), QByteArray("more"));
        }
        EXPECT_EQ(stream.GetLastError(), 0u);
        // The repair fits inside the 2000 ms read time-out.
        EXPECT_LT(MsSince(start), 2000);
    }
}

// When the peer is gone for good the read throws the connect's error; the
// stream stays open and connects again once the peer is back.
TEST_F(IpStreamTest, PeerThatStaysAwayGivesTheErrorAndALaterTransferReconnects)
{
    auto listener = std::make_unique<Socket>();
    const std::uint16_t port = listener->Listen();
    CIpStream stream(ClientName(port), OpenRead | OpenWrite);
    ASSERT_TRUE(stream.SetTimeouts(1000, 500));
    listener->Accept().Reset();
    // Destroying the listener closes the port, so reconnects are refused with 10061.
    listener.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    char buffer[4];
    EXPECT_EQ(CodeOf([&] { stream.Read(buffer, 4); }), 10061u);
    // The refusal throws but leaves the stream open and only disconnected.
    EXPECT_TRUE(stream.IsOpen());
    EXPECT_FALSE(stream.IsConnected());
    EXPECT_EQ(CodeOf([&] { stream.Write("lost", 4); }), 10061u);

    Socket back;
    // Listens on the same port again, which SO_REUSEADDR allows.
    back.ListenOn(port);
    EXPECT_EQ(stream.Write("back", 4), 4u);
    Socket peer = back.Accept();
    EXPECT_EQ(peer.Receive(4), QByteArray("back"));
    peer.SendAll("fine");
    EXPECT_EQ(stream.Read(buffer, 4), 4u);
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("fine"));
    std::int32_t readMs = 0;
    std::int32_t writeMs = 0;
    ASSERT_TRUE(stream.GetTimeouts(readMs, writeMs));
    EXPECT_EQ(readMs, 1000) << "the time-outs survive the reconnects";
    EXPECT_EQ(writeMs, 500);
}

TEST_F(IpStreamTest, CancelFromAnotherThreadEndsAReadAndTheConnectionIsReplaced)
{
    Socket listener;
    const std::uint16_t port = listener.Listen();
    CIpStream stream(ClientName(port), OpenRead | OpenWrite);
    Socket first = listener.Accept();
    // A read time-out of -1 means the read would wait without limit, so only CancelIo ends it.
    ASSERT_TRUE(stream.SetTimeouts(-1, 100));

    std::thread canceller([&stream] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stream.CancelIo();
    });
    char buffer[8];
    const auto start = Clock::now();
    EXPECT_EQ(stream.Read(buffer, 8), 0u);
    canceller.join();
    // A cancelled read reports the same 1460 as a time-out.
    EXPECT_EQ(stream.GetLastError(), 1460u);
    EXPECT_LT(MsSince(start), 2000);

    // The cancelled connection is dropped, so this write arrives on a second accepted connection.
    EXPECT_EQ(stream.Write("next", 4), 4u);
    Socket second = listener.Accept();
    EXPECT_EQ(second.Receive(4), QByteArray("next"));
}

namespace {

// Answers every 4-byte request with the number of the connection it came on
// and the request itself, in two parts a moment apart, one connection after
// the other.
class NumberingPeer
{
public:
    // Members are built in declaration order, so the listener exists before Listen runs and the
    // thread starts last, after every member it reads.
    NumberingPeer() : m_port(m_listener.Listen()), m_thread([this] { Serve(); }) {}
    ~NumberingPeer()
    {
        // Setting the flag alone does not wake the thread. Shutting down the listening socket
        // makes the blocked accept fail, which ends Serve.
        m_stop = true;
        ::shutdown(m_listener.fd, SHUT_RDWR);
        m_thread.join();
    }
    std::uint16_t Port() const { return m_port; }

private:
    void Serve()
    {
        std::mt19937 random(7);
        // Connections are numbered from 1, so the test's initial 0 never matches an answer.
        for (std::uint32_t number = 1; !m_stop; ++number) {
            Socket connection = m_listener.Accept();
            if (connection.fd < 0) {
                return;
            }
            const int on = 1;
            ::setsockopt(connection.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            for (;;) {
                char answer[8];
                // Each answer is the four-byte connection number in host order followed by the
                // four request bytes. It is sent as 3 and 5 bytes with random pauses, so a cancel
                // can fall inside an answer.
                if (::recv(connection.fd, answer + 4, 4, MSG_WAITALL) != 4) {
                    break;
                }
                std::memcpy(answer, &number, 4);
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 150));
                ::send(connection.fd, answer, 3, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 100));
                ::send(connection.fd, answer + 3, 5, MSG_NOSIGNAL);
            }
        }
    }

    Socket m_listener;
    std::uint16_t m_port;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Cancels the stream once per Arm(), after the given delay, from its own
// thread.
class Canceller
{
public:
    // The thread is declared last, so it starts only after the mutex and the counters exist.
    explicit Canceller(CIpStream &stream) : m_stream(stream), m_thread([this] { Run(); }) {}
    ~Canceller()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void Arm(std::chrono::microseconds delay)
    {
        std::lock_guard lock(m_mutex);
        m_delay = delay;
        // Arms and fires are counted, and the thread has work while the two counts differ.
        ++m_armed;
        m_wake.notify_all();
    }
    void WaitFired()
    {
        std::unique_lock lock(m_mutex);
        // Returns once every armed cancel has fired.
        m_wake.wait(lock, [this] { return m_fired == m_armed; });
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_fired != m_armed; });
            if (m_stop) {
                return;
            }
            const auto delay = m_delay;
            // The lock is released during the delay, so Arm and WaitFired do not block on it.
            lock.unlock();
            std::this_thread::sleep_for(delay);
            m_stream.CancelIo();
            lock.lock();
            ++m_fired;
            m_wake.notify_all();
        }
    }

    CIpStream &m_stream;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::chrono::microseconds m_delay{0};
    unsigned m_armed = 0;
    unsigned m_fired = 0;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

// Reads cancelled at random moments, from before the read begins to after it
// ended: an answer is never one to an earlier request, and after a cut-off
// read the next answer comes on a new connection.
TEST_F(IpStreamTest, CancelledReadsNeverContinueOnTheOldConnection)
{
    NumberingPeer peer;
    CIpStream stream(ClientName(peer.Port()), OpenRead | OpenWrite);
    ASSERT_TRUE(stream.SetTimeouts(5000, 1000));
    Canceller canceller(stream);
    std::mt19937 random(11);
    std::uint32_t connection = 0;
    bool cut = false;
    int cuts = 0;
    for (std::uint32_t request = 0; request < 2000; ++request) {
        // The request number itself is sent as the four-byte request.
        ASSERT_EQ(stream.Write(&request, 4), 4u) << request;
        // Delays of 0 to 399 µs land before the read, inside it, or after it has ended.
        canceller.Arm(std::chrono::microseconds(random() % 400));
        char answer[8] = {};
        const std::uint32_t got = stream.Read(answer, 8);
        const bool whole = got == 8 && stream.GetLastError() == 0;
        // Waiting here keeps a late cancel from hitting the next request.
        canceller.WaitFired();
        if (!whole) {
            cut = true;
            ++cuts;
            continue;
        }
        std::uint32_t number = 0;
        std::uint32_t echoed = 0;
        std::memcpy(&number, answer, 4);
        std::memcpy(&echoed, answer + 4, 4);
        // A stale answer left on the connection would carry an earlier request number.
        ASSERT_EQ(echoed, request) << "the answer to an earlier request";
        if (cut) {
            // After a cut read, the old connection may still hold the rest of an answer, so the
            // next whole answer must come from another connection.
            ASSERT_NE(number, connection) << "request " << request << " went on over the old connection";
        }
        connection = number;
        cut = false;
    }
    EXPECT_GT(cuts, 0) << "no read was cut off: the test shows nothing";
}

TEST_F(IpStreamTest, ConnectGivesUpAfterItsTimeOutOrWhenAborted)
{
    // A full accept queue leaves further connects hanging.
    Socket listener;
    // Backlog 0, filled by one connection below.
    const std::uint16_t port = listener.Listen(0);
    Socket filler;
    ASSERT_EQ(filler.Connect(port), 0);

    SetConnectTimeoutMs(300);
    auto start = Clock::now();
    // With a 300 ms time-out the open gives 10060 after at least about 290 ms.
    EXPECT_EQ(CodeOf([port] { CIpStream stream(ClientName(port), OpenRead | OpenWrite); }), 10060u);
    EXPECT_GE(MsSince(start), 290);
    EXPECT_LT(MsSince(start), 1500);

    SetConnectTimeoutMs(5000);
    start = Clock::now();
    // The hook asks for an abort after 100 ms, long before the 5000 ms time-out, which gives
    // 10004.
    SetConnectAbortHook([start] { return MsSince(start) > 100; });
    EXPECT_EQ(CodeOf([port] { CIpStream stream(ClientName(port), OpenRead | OpenWrite); }), 10004u);
    EXPECT_LT(MsSince(start), 1000);
}

TEST_F(IpStreamTest, AbortReconnectsAClient)
{
    Socket listener;
    const std::uint16_t port = listener.Listen();
    CIpStream stream(ClientName(port), OpenRead | OpenWrite);
    Socket first = listener.Accept();
    const auto start = Clock::now();
    // Abort closes the client connection and connects again, taking at least 50 ms.
    EXPECT_TRUE(stream.Abort());
    EXPECT_GE(MsSince(start), 50);
    Socket second = listener.Accept();
    EXPECT_EQ(stream.Write("new", 3), 3u);
    EXPECT_EQ(second.Receive(3), QByteArray("new"));
    // An empty receive is the orderly close of the first connection.
    EXPECT_EQ(first.Receive(1), QByteArray()); // the old one was closed
}
