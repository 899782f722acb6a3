#pragma once

// TCP stream sockets over POSIX. Name resolution gives every address of a
// host (a literal resolves to itself). A socket has Nagle's algorithm off
// and a 32,768-byte receive buffer. Send and receive never block once the
// socket is non-blocking and answer an error code of their own: 0, 10035
// (would block), or the system's error number. An asynchronous connect
// completes on a thread of its own; the socket may be closed meanwhile.

#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum
{
    kNetWouldBlock = 10035,
    kNetReceiveBuffer = 32768,
};

struct NetAddress
{
    int family = 0;
    sockaddr_storage storage{};
    socklen_t length = 0;
    std::string text; // numeric form
};

// False with the resolver's message; true with at least one address.
bool NetResolve(const std::string& host, std::vector<NetAddress>& addresses, std::string& error);

class TcpSocket
{
public:
    using ConnectCompletion = std::function<void(bool connected, const std::string& error)>;

    // Null with the system's message when the socket cannot be made.
    static std::unique_ptr<TcpSocket> Create(int family, std::string& error);
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    int Family() const { return m_Family; }
    // Blocking; false with the system's message (a refused connection).
    bool Connect(const NetAddress& address, int port, std::string& error);
    // Starts a connect and returns at once: `done` runs once on another
    // thread, unless the socket is closed first.
    bool ConnectAsync(const NetAddress& address, int port, ConnectCompletion done, std::string& error);
    bool IsConnected() const;
    bool SetBlocking(bool blocking);
    // Bytes moved (0 or more); `code` 0, kNetWouldBlock or errno.
    size_t Send(const uint8_t* data, size_t length, int& code);
    size_t Receive(uint8_t* data, size_t length, int& code);
    // Bytes waiting to be read; -1 on error.
    int Available() const;
    // Readable within the wait; `failed` on a socket error.
    bool PollReadable(int microseconds, bool& failed) const;
    void Close();
    bool IsOpen() const { return m_Fd >= 0; }

private:
    TcpSocket(int fd, int family) : m_Fd(fd), m_Family(family) {}

    struct Pending;
    int m_Fd = -1;
    int m_Family = 0;
    std::shared_ptr<Pending> m_Pending;
};
