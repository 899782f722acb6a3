// The socket client on loopback against baselines in the same binary:
// 10,000 KeepAlive frames received and dispatched (plain and encrypted)
// against a memcpy of the same bytes, and SendFrame of 10,000 frames
// against bare sends of the same bytes.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "game/network/encoding/GameBinary.h"
#include "game/network/messages/NetMessages.h"
#include "game/network/socket/SocketClient.h"
#include "game/network/socket/SocketEnvironment.h"

using namespace zz::game;

namespace {

// Runs both ends of a loopback TCP connection in one process, with a helper thread on the far end
// so that the measured side does not stall on full socket buffers. For receiving, the frames are
// built in advance as one block, and the client polls until its handler has counted them all. For
// sending, Drain discards what arrives while the client polls until nothing is unsent. The
// connection is made before accept is called, which works because the listening socket queues it.
constexpr int kFrames = 10000;

struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // sin_port stays 0 here, so bind lets the kernel choose a free port, and getsockname reads
        // the choice back into the same struct.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
};

// send may take only part of the buffer: if 600 of 1,000 bytes go out, the next call offers the
// other 400. An error ends the loop with the rest unsent.
void SendAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

// Sixteen bytes select AES-128. SetKeys gets the same value for both arguments and ServerFrames
// encrypts with it, so the two sides agree.
const std::string kKey = "0123456789abcdef";

// 10,000 server-form KeepAlive frames.
std::vector<uint8_t> ServerFrames(bool encrypt) {
    KeepAlive k;
    k.clientTime = 123456789;
    MemoryStream enc(static_cast<size_t>(k.GetSize()));
    {
        GameBinaryWriter w(enc);
        k.Write(w);
    }
    std::vector<uint8_t> payload = enc.Bytes();
    std::vector<uint8_t> all;
    for (int i = 0; i < kFrames; ++i) {
        std::vector<uint8_t> p = payload;
        if (encrypt) {
            // A new IV per frame, sent in clear ahead of its cipher text because CBC decryption
            // needs it.
            uint8_t iv[kAesBlockSize];
            AesGenerateIv(iv);
            std::vector<uint8_t> cipher;
            AesCbcEncrypt(reinterpret_cast<const uint8_t*>(kKey.data()), kKey.size(), iv, payload.data(),
                          payload.size(), cipher);
            p.assign(iv, iv + kAesBlockSize);
            p.insert(p.end(), cipher.begin(), cipher.end());
        }
        // The length includes the 8 header bytes, so a payload of 292 bytes gives 300, stored low
        // byte first as 44, 1, 0, 0.
        uint32_t length = static_cast<uint32_t>(p.size() + 8);
        uint32_t type = KeepAlive::TypeId;
        for (int b = 0; b < 4; ++b) all.push_back(static_cast<uint8_t>(length >> (8 * b)));
        for (int b = 0; b < 4; ++b) all.push_back(static_cast<uint8_t>(type >> (8 * b)));
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

void ReceiveFrames(benchmark::State& state, bool encrypt) {
    SocketClient::SetKeys(kKey, kKey);
    Listener listener;
    MessageDispatcher dispatcher;
    int received = 0;
    // The count is a plain int, which is enough only while the handler runs inside Poll, on the
    // thread that reads it.
    dispatcher.Register(KeepAlive::TypeId, &KeepAlive::Create, [&](NetMessage&) {
        ++received;
        return true;
    });
    SocketClient client;
    client.Init(&dispatcher, encrypt);
    if (!client.Connect("127.0.0.1", listener.port, false)) {
        state.SkipWithError("connect failed");
        return;
    }
    int server = ::accept(listener.fd, nullptr, nullptr);
    std::vector<uint8_t> bytes = ServerFrames(encrypt);
    for (auto _ : state) {
        received = 0;
        // A second thread sends, because the whole block may exceed what the socket buffers hold,
        // and a blocking send from this thread would then never get to Poll.
        std::thread writer([&] { SendAll(server, bytes); });
        while (received < kFrames) client.Poll();
        writer.join();
    }
    ::close(server);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_PollKeepAlivePlain(benchmark::State& state) { ReceiveFrames(state, false); }
void BM_PollKeepAliveEncrypted(benchmark::State& state) { ReceiveFrames(state, true); }

void BM_MemcpyKeepAliveBytes(benchmark::State& state) {
    std::vector<uint8_t> bytes = ServerFrames(state.range(0) != 0);
    std::vector<uint8_t> target(bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// The thread member is declared last, so fd and stop are initialised before its loop starts
// reading them.
struct Drain {
    int fd;
    std::atomic<bool> stop{false};
    std::thread thread;
    explicit Drain(int f) : fd(f), thread([this] {
        std::vector<uint8_t> sink(1 << 16);
        while (!stop.load()) {
            ssize_t n = ::recv(fd, sink.data(), sink.size(), 0);
            if (n <= 0) break;
        }
    }) {}
    ~Drain() {
        // Order matters: shutdown wakes a recv that is blocked and would not look at stop, and
        // close waits for the join so that the descriptor number cannot be reused under the
        // running thread.
        stop = true;
        ::shutdown(fd, SHUT_RDWR);
        thread.join();
        ::close(fd);
    }
};

void BM_SendFrameKeepAlive(benchmark::State& state) {
    Listener listener;
    MessageDispatcher dispatcher;
    SocketClient client;
    client.Init(&dispatcher, false);
    if (!client.Connect("127.0.0.1", listener.port, false)) {
        state.SkipWithError("connect failed");
        return;
    }
    Drain drain(::accept(listener.fd, nullptr, nullptr));
    KeepAlive k;
    k.clientTime = 42;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) client.SendFrame(k, 0, 0);
        while (client.UnsentCount() > 0) client.Poll();
    }
}

void BM_BareSendKeepAlive(benchmark::State& state) {
    Listener listener;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(listener.port));
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    Drain drain(::accept(listener.fd, nullptr, nullptr));
    MessageDispatcher dispatcher;
    SocketClient builder;
    builder.Init(&dispatcher, false);
    KeepAlive k;
    k.clientTime = 42;
    std::vector<uint8_t> frame;
    std::string error;
    builder.BuildFrame(k, 0, 0, frame, error);
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) SendAll(fd, frame);
    }
    ::close(fd);
}

} // namespace

// Each memcpy run follows the receive case whose bytes it copies: Arg(0) plain, Arg(1) encrypted.
BENCHMARK(BM_PollKeepAlivePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyKeepAliveBytes)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PollKeepAliveEncrypted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyKeepAliveBytes)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendFrameKeepAlive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSendKeepAlive)->Unit(benchmark::kMicrosecond);
