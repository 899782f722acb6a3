#pragma once
// Two lockstep peers in one process over UDP on 127.0.0.1: each end has its
// own socket, connected to the other's; a message is one datagram of
// little-endian int32 values (slot, first tick, count, words). Receiving
// never blocks. The link side reports every received message as a sign of
// life through its callback slot.
#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "game/flow/match/Lockstep.h"

namespace game_test
{
class LoopbackPeerTransport : public zz::game::IPeerTransport, public zz::game::IPeerLink
{
public:
    LoopbackPeerTransport()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~LoopbackPeerTransport() override { Close(); }

    static void Pair(LoopbackPeerTransport& a, LoopbackPeerTransport& b)
    {
        a.ConnectTo(b.Port());
        b.ConnectTo(a.Port());
    }
    uint16_t Port() const
    {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }

    void Send(const zz::game::InputMessage& m) override
    {
        ++sent;
        if (fd < 0 || muted)
            return;
        std::vector<int32_t> v = {m.playerIndex, m.firstTick, static_cast<int32_t>(m.inputWords.size())};
        v.insert(v.end(), m.inputWords.begin(), m.inputWords.end());
        ::send(fd, v.data(), v.size() * 4, 0);
    }
    bool TryReceive(zz::game::InputMessage& out) override
    {
        if (fd < 0)
            return false;
        std::vector<int32_t> v(4096);
        ssize_t n = ::recv(fd, v.data(), v.size() * 4, 0);
        if (n < 12)
            return false;
        out.playerIndex = v[0];
        out.firstTick = v[1];
        size_t count = std::min<size_t>(static_cast<size_t>(v[2]), static_cast<size_t>(n / 4 - 3));
        out.inputWords.assign(v.begin() + 3, v.begin() + 3 + static_cast<ptrdiff_t>(count));
        ++received;
        Notify(kHeard, -1);
        return true;
    }
    void Close() override
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        ++closed;
    }
    zz::game::IPeerTransport* GetTransport() override { return this; }

    // Sends raw values as one datagram (a peer of another mind).
    void SendRaw(const std::vector<int32_t>& v) { ::send(fd, v.data(), v.size() * 4, 0); }

    bool muted = false;
    int sent = 0;
    int received = 0;
    int closed = 0;

private:
    void ConnectTo(uint16_t port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    int fd = -1;
};
} // namespace game_test
