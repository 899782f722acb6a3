#include "platform/net/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace
{
int CodeOf(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS ? kNetWouldBlock : error;
}

void SetPort(NetAddress& address, int port)
{
    if (address.family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = htons(static_cast<uint16_t>(port));
    else if (address.family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = htons(static_cast<uint16_t>(port));
}
} // namespace

bool NetResolve(const std::string& host, std::vector<NetAddress>& addresses, std::string& error)
{
    addresses.clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0)
    {
        error = gai_strerror(rc);
        return false;
    }
    for (addrinfo* a = list; a != nullptr; a = a->ai_next)
    {
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6)
            continue;
        NetAddress address;
        address.family = a->ai_family;
        address.length = static_cast<socklen_t>(a->ai_addrlen);
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = a->ai_family == AF_INET
                              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
                              : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
        inet_ntop(a->ai_family, raw, text, sizeof text);
        address.text = text;
        addresses.push_back(address);
    }
    freeaddrinfo(list);
    if (addresses.empty())
        error = "no address";
    return !addresses.empty();
}

// An asynchronous connect's shared state: the waiting thread keeps its own
// copy of the descriptor, so closing the socket cannot pull it away.
struct TcpSocket::Pending
{
    std::atomic<bool> cancelled{false};
};

std::unique_ptr<TcpSocket> TcpSocket::Create(int family, std::string& error)
{
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
    {
        error = std::strerror(errno);
        return nullptr;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int size = kNetReceiveBuffer;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
#ifdef SO_NOSIGPIPE
    setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
    return std::unique_ptr<TcpSocket>(new TcpSocket(fd, family));
}

TcpSocket::~TcpSocket()
{
    Close();
}

bool TcpSocket::Connect(const NetAddress& address, int port, std::string& error)
{
    if (m_Fd < 0)
    {
        error = "socket closed";
        return false;
    }
    NetAddress target = address;
    SetPort(target, port);
    int rc;
    do
        rc = ::connect(m_Fd, reinterpret_cast<const sockaddr*>(&target.storage), target.length);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
    {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool TcpSocket::ConnectAsync(const NetAddress& address, int port, ConnectCompletion done, std::string& error)
{
    if (m_Fd < 0)
    {
        error = "socket closed";
        return false;
    }
    NetAddress target = address;
    SetPort(target, port);
    int flags = fcntl(m_Fd, F_GETFL, 0);
    fcntl(m_Fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(m_Fd, reinterpret_cast<const sockaddr*>(&target.storage), target.length);
    int connectError = rc == 0 ? 0 : errno;
    fcntl(m_Fd, F_SETFL, flags);
    if (rc != 0 && connectError != EINPROGRESS)
    {
        error = std::strerror(connectError);
        return false;
    }
    int watch = fcntl(m_Fd, F_DUPFD_CLOEXEC, 0);
    if (watch < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    m_Pending = std::make_shared<Pending>();
    std::shared_ptr<Pending> pending = m_Pending;
    std::thread([pending, watch, done = std::move(done)] {
        // Wait in short slices so a close is noticed soon.
        int result = -1;
        while (!pending->cancelled.load())
        {
            pollfd p{watch, POLLOUT, 0};
            int n = ::poll(&p, 1, 50);
            if (n < 0 && errno == EINTR)
                continue;
            if (n != 0)
            {
                int soError = 0;
                socklen_t len = sizeof soError;
                getsockopt(watch, SOL_SOCKET, SO_ERROR, &soError, &len);
                result = n < 0 ? errno : soError;
                break;
            }
        }
        ::close(watch);
        if (!pending->cancelled.load() && done)
            done(result == 0, result == 0 ? std::string() : std::string(std::strerror(result)));
    }).detach();
    return true;
}

bool TcpSocket::IsConnected() const
{
    if (m_Fd < 0)
        return false;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    return ::getpeername(m_Fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

bool TcpSocket::SetBlocking(bool blocking)
{
    if (m_Fd < 0)
        return false;
    int flags = fcntl(m_Fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(m_Fd, F_SETFL, flags) == 0;
}

size_t TcpSocket::Send(const uint8_t* data, size_t length, int& code)
{
    code = 0;
    if (m_Fd < 0)
    {
        code = EBADF;
        return 0;
    }
    if (length == 0)
        return 0;
    ssize_t n;
    do
        n = ::send(m_Fd, data, length, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n < 0)
    {
        code = CodeOf(errno);
        return 0;
    }
    return static_cast<size_t>(n);
}

size_t TcpSocket::Receive(uint8_t* data, size_t length, int& code)
{
    code = 0;
    if (m_Fd < 0)
    {
        code = EBADF;
        return 0;
    }
    if (length == 0)
        return 0;
    ssize_t n;
    do
        n = ::recv(m_Fd, data, length, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0)
    {
        code = CodeOf(errno);
        return 0;
    }
    return static_cast<size_t>(n);
}

int TcpSocket::Available() const
{
    int n = 0;
    if (m_Fd < 0 || ioctl(m_Fd, FIONREAD, &n) != 0)
        return -1;
    return n;
}

bool TcpSocket::PollReadable(int microseconds, bool& failed) const
{
    failed = false;
    if (m_Fd < 0)
    {
        failed = true;
        return false;
    }
    pollfd p{m_Fd, POLLIN, 0};
    int timeout = microseconds <= 0 ? 0 : (microseconds + 999) / 1000;
    int n = ::poll(&p, 1, timeout);
    if (n < 0)
    {
        failed = errno != EINTR;
        return false;
    }
    if (n > 0 && (p.revents & (POLLERR | POLLNVAL)))
        failed = true;
    return n > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

void TcpSocket::Close()
{
    if (m_Pending)
    {
        m_Pending->cancelled.store(true);
        m_Pending.reset();
    }
    if (m_Fd >= 0)
    {
        ::close(m_Fd);
        m_Fd = -1;
    }
}
