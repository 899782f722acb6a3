// TCP sockets on loopback: resolution, blocking and asynchronous connects,
// refused ports, non-blocking send and receive codes, available bytes and a
// closed peer seen by the readability poll.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/net/TcpSocket.h"

namespace
{
// A listening socket on 127.0.0.1 with an ephemeral port.
struct Listener
{
    // Owned by this struct and closed in its destructor, so a Listener must not be copied.
    int fd = -1;
    int port = 0;
    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zero initialisation leaves the port at 0, which asks the system to choose a free one.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 4);
        // The chosen port is known only after bind, so it is read back from the socket. It arrives
        // in network byte order and is converted below.
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    // Blocks until a connection is waiting. The caller owns the returned descriptor and has to
    // close it.
    int Accept() { return ::accept(fd, nullptr, nullptr); }
};

// A port nothing listens on.
int ClosedPort()
{
    // The port is copied into the return value before the destructor closes the socket, so the
    // caller gets a number whose listener has just gone.
    Listener l;
    return l.port;
}

// EXPECT does not stop the helper when resolution fails; at() then throws on the empty list
// instead of reading past it.
NetAddress Loopback()
{
    std::vector<NetAddress> list;
    std::string error;
    EXPECT_TRUE(NetResolve("127.0.0.1", list, error));
    return list.at(0);
}

// Polls about once a millisecond until the condition holds or the time is up. The condition is
// tested before the clock, so one that already holds succeeds whatever the limit. The steady clock
// keeps the limit unaffected by changes to the system time.
template <class F> bool WaitFor(F done, int ms = 5000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(TcpSocket, ResolvesLiteralsAndNamesAndReportsUnknownHosts)
{
    std::vector<NetAddress> list;
    std::string error;
    ASSERT_TRUE(NetResolve("127.0.0.1", list, error));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].family, AF_INET);
    EXPECT_EQ(list[0].text, "127.0.0.1");
    // The count is left open, since localhost may resolve to an IPv4 address, an IPv6 address or
    // both.
    ASSERT_TRUE(NetResolve("localhost", list, error));
    EXPECT_FALSE(list.empty());
    // The .invalid ending is reserved and does not resolve. The list still holds the localhost
    // entries at this point, so the check below shows that a failed lookup empties it.
    EXPECT_FALSE(NetResolve("no-such-host.invalid", list, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(list.empty());
}

TEST(TcpSocket, BlockingConnectSendReceiveAndCodes)
{
    Listener server;
    std::string error;
    auto socket = TcpSocket::Create(AF_INET, error);
    ASSERT_TRUE(socket);
    EXPECT_FALSE(socket->IsConnected());
    // A blocking connect can finish before Accept is called, because the system completes the
    // handshake for a listening socket. That lets one thread play both sides.
    ASSERT_TRUE(socket->Connect(Loopback(), server.port, error)) << error;
    EXPECT_TRUE(socket->IsConnected());
    int peer = server.Accept();
    ASSERT_GE(peer, 0);
    // Switched after connecting, so that Connect waits for its result while the calls below return
    // at once.
    ASSERT_TRUE(socket->SetBlocking(false));

    // Nothing waiting: would block, no bytes.
    uint8_t buffer[64];
    // Starts at a value that none of the checks expects, so a call that leaves it unset is
    // noticed.
    int code = -1;
    EXPECT_EQ(socket->Receive(buffer, sizeof buffer, code), 0u);
    EXPECT_EQ(code, kNetWouldBlock);
    EXPECT_EQ(socket->Available(), 0);

    const uint8_t hello[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(socket->Send(hello, sizeof hello, code), sizeof hello);
    EXPECT_EQ(code, 0);
    uint8_t got[5] = {};
    // MSG_WAITALL holds the call until all five bytes are in, so a split delivery cannot fail the
    // test.
    ASSERT_EQ(::recv(peer, got, sizeof got, MSG_WAITALL), 5);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 5), std::vector<uint8_t>(hello, hello + 5));

    ASSERT_EQ(::send(peer, "abcdef", 6, 0), 6);
    ASSERT_TRUE(WaitFor([&] { return socket->Available() == 6; }));
    // Starts as true, so the poll has to clear it for the check to pass.
    bool failed = true;
    EXPECT_TRUE(socket->PollReadable(1, failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(socket->Receive(buffer, 6, code), 6u);
    EXPECT_EQ(code, 0);

    // A closed peer: readable with nothing available.
    ::close(peer);
    // All six bytes were read above, so readability can now come only from the peer closing.
    // Together with zero available bytes, this tells a closed connection from an idle one.
    ASSERT_TRUE(WaitFor([&] {
        bool f = false;
        return socket->PollReadable(1, f);
    }));
    EXPECT_EQ(socket->Available(), 0);
    socket->Close();
    EXPECT_FALSE(socket->IsOpen());
    EXPECT_EQ(socket->Send(hello, 1, code), 0u);
    EXPECT_NE(code, 0);
}

TEST(TcpSocket, RefusedBlockingConnectGivesTheSystemsMessage)
{
    std::string error;
    auto socket = TcpSocket::Create(AF_INET, error);
    ASSERT_TRUE(socket);
    EXPECT_FALSE(socket->Connect(Loopback(), ClosedPort(), error));
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
}

TEST(TcpSocket, AsynchronousConnectCompletesOnAnotherThread)
{
    Listener server;
    std::string error;
    auto socket = TcpSocket::Create(AF_INET, error);
    std::atomic<int> calls{0};
    std::atomic<bool> ok{false};
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> otherThread{false};
    ASSERT_TRUE(socket->ConnectAsync(Loopback(), server.port, [&](bool connected, const std::string&) {
        ok = connected;
        otherThread = std::this_thread::get_id() != caller;
        // Counted last: once the waiting thread sees 1, the two results stored before it are
        // visible too.
        ++calls;
    }, error));
    ASSERT_TRUE(WaitFor([&] { return calls.load() == 1; }));
    EXPECT_TRUE(ok.load());
    EXPECT_TRUE(otherThread.load());
    EXPECT_TRUE(socket->IsConnected());

    // A refused asynchronous connect completes with the error.
    auto refused = TcpSocket::Create(AF_INET, error);
    std::atomic<int> refusedCalls{0};
    // A plain string shared between threads. It is read after refusedCalls has been seen to
    // change, which orders the write before the read.
    std::string message;
    std::atomic<bool> refusedOk{true};
    bool started = refused->ConnectAsync(Loopback(), ClosedPort(), [&](bool connected, const std::string& e) {
        refusedOk = connected;
        message = e;
        ++refusedCalls;
    }, error);
    if (started)
    {
        ASSERT_TRUE(WaitFor([&] { return refusedCalls.load() == 1; }));
        EXPECT_FALSE(refusedOk.load());
        EXPECT_FALSE(message.empty());
    }
    else
    {
        EXPECT_FALSE(error.empty()); // refused at once on some systems
    }
}

TEST(TcpSocket, ClosingBeforeAnAsynchronousConnectEndsSilencesIt)
{
    // A listener whose backlog is full never completes a new handshake.
    Listener server;
    std::string error;
    // Holding the sockets here keeps their connection attempts alive for the whole test. Sixteen
    // attempts against a backlog of 4 are meant to fill it, and none of them needs a callback.
    std::vector<std::unique_ptr<TcpSocket>> fillers;
    for (int i = 0; i < 16; ++i)
    {
        auto s = TcpSocket::Create(AF_INET, error);
        s->ConnectAsync(Loopback(), server.port, nullptr, error);
        fillers.push_back(std::move(s));
    }
    auto socket = TcpSocket::Create(AF_INET, error);
    std::atomic<int> calls{0};
    socket->ConnectAsync(Loopback(), server.port, [&](bool, const std::string&) { ++calls; }, error);
    socket->Close();
    // Gives a late callback time to arrive, since calling back after Close is what must not
    // happen.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(calls.load(), 0);
}
} // namespace
