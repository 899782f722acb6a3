/*
 * Gives the link suites what they need to talk to a scripted peer over real loopback sockets.
 * Messages are encoded into frames that the peer sends or that received payloads are compared
 * with, and PollUntil keeps driving the code under test until a condition holds. Two helpers
 * supply ports for the bad cases, one that refuses a connect and one that leaves it hanging.
 */
#pragma once
// Shared pieces of the link suites: message encodings, polling with a
// deadline, and a listener whose full backlog never completes a connect.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "game/network/messages/NetMessages.h"
#include "platform/net/TcpSocket.h"
#include "tests/support/game/RecordingLinkServices.h"
#include "tests/support/net/LinkPeer.h"

namespace zz::game::linktest {

using test::Bytes;
using test::PeerFrame;

inline Bytes Encode(const NetMessage& m) {
    // The buffer is sized by GetSize, so the encoding depends on that being right. The inner scope
    // ends the writer's life before the bytes are taken.
    MemoryStream s(static_cast<size_t>(m.GetSize()));
    {
        GameBinaryWriter w(s);
        m.Write(w);
    }
    return s.Bytes();
}

inline PeerFrame Frame(const NetMessage& m, bool encrypt = false) {
    PeerFrame f;
    f.type = m.GetTypeId();
    f.payload = Encode(m);
    f.encrypt = encrypt;
    return f;
}

inline PeerFrame Numbered(int32_t n) {
    Message5F81B0CE m;
    // The number goes into int1 and the other field keeps its default, so a test can tell such
    // frames apart and check their order.
    m.int1 = n;
    return Frame(m);
}

// Runs `step` until `done` or the deadline (real time).
template <class Step, class Done> bool PollUntil(Step step, Done done, int ms = 5000) {
    // A steady clock, untouched by the fake clocks that tests move by hand. The condition is
    // tested before the deadline, so at least one step runs even with a limit of 0 and a success
    // in the last round still counts.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        step();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// A port nothing listens on.
inline int ClosedPort() {
    // Binding to port 0 lets the system choose a free port, and getsockname tells which. Closing
    // the socket then leaves a port that refuses connects, as long as no other program takes it in
    // the meantime.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A listener that never accepts, its backlog filled: a new connect hangs.
struct StalledListener {
    int fd = -1;
    int port = 0;
    // The sockets must stay open: closing them could free places in the queue and let a new
    // connect through.
    std::vector<std::unique_ptr<TcpSocket>> fillers;
    StalledListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 0);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        std::vector<NetAddress> list;
        std::string error;
        NetResolve("127.0.0.1", list, error);
        // Sixteen connects that do not block, against a backlog of 0, are more than the queue
        // takes, and nobody accepts them.
        for (int i = 0; i < 16; ++i) {
            auto s = TcpSocket::Create(AF_INET, error);
            s->ConnectAsync(list.at(0), port, nullptr, error);
            fillers.push_back(std::move(s));
        }
        // Gives the system time to work through these connects, so that the queue is full before a
        // test begins its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~StalledListener() {
        fillers.clear();
        ::close(fd);
    }
};

} // namespace zz::game::linktest
