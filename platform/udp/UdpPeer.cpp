/*
 * Runs a small connection protocol over one non-blocking UDP socket, with a password handshake,
 * reliable and sequenced messages, keep-alives and pings. There is no background thread: Receive
 * calls Pump when its queue is empty, which drains the socket through HandleDatagram and then runs
 * Timers for retries, resends and time-outs, so the owner has to keep calling Receive. Outgoing
 * frames pass through SendRaw, where simulated faults apply. Messages and connection events both
 * end up as packets in m_Incoming. Connections are keyed by remote address, and no lock protects
 * any of this state.
 */
#include "platform/udp/UdpPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace
{
const uint8_t kFrameMark = 0xA7;
// One mark byte, one kind byte and the sender's 8-byte guid; the body starts right after.
const size_t kHeader = 10;
enum FrameKind : uint8_t
{
    kFrameConnect = 1,
    kFrameAccept = 2,
    kFrameRefuse = 3,
    kFrameData = 4,
    kFrameAck = 5,
    kFrameDisconnect = 6,
    kFramePing = 7,
    kFramePong = 8,
    kFrameKeepAlive = 9,
};
// Counted from a datagram's last transmission. The real gap also depends on how often Timers runs.
const uint64_t kResendMs = 200;
// Has to stay below kUdpTimeoutMs, or an idle but healthy connection would time out at the other
// end.
const uint64_t kKeepAliveMs = 1000;

uint64_t NowMs()
{
    timespec ts;
    // The monotonic clock does not jump when the wall clock is set, so intervals hold. Its values
    // cannot be compared between machines.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// The Put helpers write the most significant byte first, and the Get helpers rely on that order.
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

void Put64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int s = 56; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

uint32_t Get32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint64_t Get64(const uint8_t* p)
{
    return (uint64_t(Get32(p)) << 32) | Get32(p + 4);
}

sockaddr_in ToSockaddr(const UdpAddress& a)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // binaryAddress is already in network byte order, while port is kept in host order and needs
    // converting.
    sa.sin_addr.s_addr = a.binaryAddress;
    sa.sin_port = htons(a.port);
    return sa;
}
} // namespace

std::string UdpAddress::ToString(bool withPort) const
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&binaryAddress);
    char text[32];
    if (withPort)
        snprintf(text, sizeof text, "%u.%u.%u.%u:%u", b[0], b[1], b[2], b[3], unsigned(port));
    else
        snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

bool UdpAddress::FromString(const std::string& host, uint16_t port, UdpAddress& out)
{
    in_addr a{};
    // Accepts numeric IPv4 text only and looks up no host names. On failure the output is left
    // unchanged.
    if (inet_pton(AF_INET, host.c_str(), &a) != 1)
        return false;
    out.binaryAddress = a.s_addr;
    out.port = port;
    return true;
}

std::string UdpGuid::ToString() const
{
    return std::to_string(value);
}

// State for one remote address. An outgoing entry starts unconnected and waits for an accept; an
// incoming one is created already connected.
struct UdpPeer::Connection
{
    UdpAddress address;
    UdpGuid guid;
    bool connected = false;
    bool outgoing = false;
    std::string password;
    int attemptsLeft = 0;
    uint64_t intervalMs = 500;
    uint64_t nextAttempt = 0;
    uint64_t lastReceive = 0;
    uint64_t lastSend = 0;
    // Both reliable kinds share this counter. On the receiving side, expectedReliable is the next
    // number to deliver.
    uint32_t nextReliable = 0;
    uint32_t expectedReliable = 0;
    uint32_t nextSequenced = 0;
    // -1 means no sequenced message has arrived yet; the wider type leaves room for it beside
    // every 32-bit sequence number.
    int64_t lastSequencedIn = -1;
    struct Unacked
    {
        // The complete frame including its header, so a resend needs no rebuilding.
        std::vector<uint8_t> datagram;
        uint64_t sentAt;
    };
    std::map<uint32_t, Unacked> unacked;
    // Reliable messages that arrived ahead of expectedReliable, kept until the gap before them
    // closes.
    std::map<uint32_t, std::vector<uint8_t>> early;
};

UdpPeer::UdpPeer() : m_Random(std::random_device{}())
{
    std::random_device rd;
    m_Guid.value = (uint64_t(rd()) << 32) | rd();
    if (m_Guid.IsUnassigned())
        m_Guid.value = 1;
}

UdpPeer::~UdpPeer()
{
    // Shutdown leaves the queue alone, so packets nobody received are freed here. Those already
    // handed out by Receive are the caller's to pass to DeallocatePacket.
    Shutdown(0);
    for (UdpPacket* p : m_Incoming)
        delete p;
}

bool UdpPeer::Startup(int maxConnections, const std::string& bindHost, uint16_t port, std::string& error)
{
    if (IsActive())
    {
        error = "already started";
        return false;
    }
    UdpAddress bind;
    if (!UdpAddress::FromString(bindHost.empty() ? "0.0.0.0" : bindHost, port, bind))
    {
        error = "not an IPv4 address: " + bindHost;
        return false;
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        error = strerror(errno);
        return false;
    }
    sockaddr_in sa = ToSockaddr(bind);
    if (bind.binaryAddress == 0xFFFFFFFFu)
        sa.sin_addr.s_addr = INADDR_ANY;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
    {
        error = strerror(errno);
        close(fd);
        return false;
    }
    socklen_t len = sizeof sa;
    // With port 0 the system picks the port, so the real address is read back. For a socket bound
    // to all interfaces, loopback is recorded as the address.
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    m_Fd = fd;
    m_MaxConnections = maxConnections;
    m_Bound.binaryAddress = sa.sin_addr.s_addr == INADDR_ANY ? htonl(INADDR_LOOPBACK) : sa.sin_addr.s_addr;
    m_Bound.port = ntohs(sa.sin_port);
    return true;
}

void UdpPeer::Shutdown(int)
{
    if (!IsActive())
    {
        m_Connections.clear();
        return;
    }
    // The notices have to go out before the socket closes. They are sent once without
    // acknowledgement; a peer that misses one notices through its own time-out.
    for (auto& [address, c] : m_Connections)
        if (c->connected)
            SendFrame(address, kFrameDisconnect, nullptr, 0);
    m_Connections.clear();
    m_HeldBack.clear();
    close(m_Fd);
    m_Fd = -1;
    m_Bound = UdpAddress();
}

UdpPeer::Connection* UdpPeer::Find(const UdpAddress& address)
{
    auto it = m_Connections.find(address);
    return it == m_Connections.end() ? nullptr : it->second.get();
}

const UdpPeer::Connection* UdpPeer::Find(const UdpAddress& address) const
{
    auto it = m_Connections.find(address);
    return it == m_Connections.end() ? nullptr : it->second.get();
}

bool UdpPeer::Connect(const std::string& host, uint16_t port, const std::string& password, int attempts,
                      int intervalMs)
{
    UdpAddress to;
    // True means only that an attempt has begun; the outcome arrives later as a packet from
    // Receive. A second attempt to an address already in the map is refused.
    if (!IsActive() || !UdpAddress::FromString(host, port, to) || Find(to) != nullptr || attempts <= 0)
        return false;
    auto c = std::make_unique<Connection>();
    c->address = to;
    c->outgoing = true;
    c->password = password;
    c->attemptsLeft = attempts;
    c->intervalMs = uint64_t(intervalMs > 0 ? intervalMs : 1);
    // Zero makes the first attempt due at once, so the Timers call below sends it.
    c->nextAttempt = 0;
    c->lastReceive = NowMs();
    m_Connections[to] = std::move(c);
    Timers();
    return true;
}

// Closing locally queues no packet, unlike Drop, which reports the loss to the receiver of
// packets.
void UdpPeer::CloseConnection(const UdpAddress& address, bool notify)
{
    Connection* c = Find(address);
    if (c == nullptr)
        return;
    if (notify && c->connected)
        SendFrame(address, kFrameDisconnect, nullptr, 0);
    m_Connections.erase(address);
}

int UdpPeer::NumberOfConnections() const
{
    int n = 0;
    for (auto& entry : m_Connections)
        n += entry.second->connected ? 1 : 0;
    return n;
}

bool UdpPeer::IsConnected(const UdpAddress& address) const
{
    const Connection* c = Find(address);
    return c != nullptr && c->connected;
}

UdpGuid UdpPeer::GetGuidFromAddress(const UdpAddress& address) const
{
    // An unassigned address stands for this peer itself.
    if (address.IsUnassigned())
        return m_Guid;
    const Connection* c = Find(address);
    return c != nullptr ? c->guid : UdpGuid();
}

uint64_t UdpPeer::GetTime() const
{
    return NowMs();
}

void UdpPeer::SetFaults(const UdpFaults& faults)
{
    m_Faults = faults;
    // Reseeding makes the same series of sends meet the same faults again.
    m_Random.seed(faults.seed);
}

void UdpPeer::SendRaw(const UdpAddress& to, const std::vector<uint8_t>& datagram)
{
    if (!IsActive())
        return;
    // Works on a copy, so truncation spoils this transmission only and the original kept for
    // resending stays whole.
    std::vector<uint8_t> bytes = datagram;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    if (m_Faults.loss > 0.0 && chance(m_Random) < m_Faults.loss)
        return;
    if (m_Faults.truncateTo != 0 && bytes.size() > m_Faults.truncateTo)
        bytes.resize(m_Faults.truncateTo);
    if (m_Faults.reorder > 0.0 && chance(m_Random) < m_Faults.reorder)
    {
        // A held datagram leaves after the next one that is really sent; one that is lost or held
        // itself does not release it.
        m_HeldBack.emplace_back(to, std::move(bytes));
        return;
    }
    sockaddr_in sa = ToSockaddr(to);
    sendto(m_Fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // What was held back goes after this one.
    std::vector<std::pair<UdpAddress, std::vector<uint8_t>>> held;
    held.swap(m_HeldBack);
    for (auto& [address, d] : held)
    {
        sockaddr_in hs = ToSockaddr(address);
        sendto(m_Fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&hs), sizeof hs);
    }
}

void UdpPeer::SendFrame(const UdpAddress& to, uint8_t kind, const uint8_t* body, size_t bodyLength)
{
    std::vector<uint8_t> d;
    d.reserve(kHeader + bodyLength);
    d.push_back(kFrameMark);
    d.push_back(kind);
    Put64(d, m_Guid.value);
    if (bodyLength != 0)
        d.insert(d.end(), body, body + bodyLength);
    if (Connection* c = Find(to))
        c->lastSend = NowMs();
    SendRaw(to, d);
}

bool UdpPeer::Send(const uint8_t* data, size_t bytes, int priority, int reliability, int channel,
                   const UdpAddress& target, bool broadcast)
{
    // Recording comes before the checks, so messages refused below are recorded too. While
    // recording, an inactive peer answers true.
    if (m_Recording)
        m_Sent.push_back(UdpSentMessage{std::vector<uint8_t>(data, data + bytes), priority, reliability, channel,
                                        target, broadcast});
    if (!IsActive())
        return m_Recording;
    if (bytes == 0 || bytes > kUdpMaxMessage)
        return false;
    bool sent = false;
    for (auto& [address, c] : m_Connections)
    {
        // Broadcast turns the target into the one to leave out: with A, B and C connected and
        // target B, it reaches A and C; otherwise only B.
        if (!c->connected || (broadcast ? address == target : address != target))
            continue;
        std::vector<uint8_t> body;
        body.push_back(uint8_t(reliability));
        // Numbers are drawn separately for each connection, since every receiver tracks its own
        // run. Plain unreliable messages carry 0.
        uint32_t sequence = 0;
        if (reliability == kUdpReliable || reliability == kUdpReliableOrdered)
            sequence = c->nextReliable++;
        else if (reliability == kUdpUnreliableSequenced)
            sequence = c->nextSequenced++;
        Put32(body, sequence);
        body.insert(body.end(), data, data + bytes);
        if (reliability == kUdpReliable || reliability == kUdpReliableOrdered)
        {
            // Builds the same frame that SendFrame produces, so a resend carries the same sequence
            // number and the receiver can recognise it as a duplicate.
            std::vector<uint8_t> d{kFrameMark, kFrameData};
            Put64(d, m_Guid.value);
            d.insert(d.end(), body.begin(), body.end());
            c->unacked[sequence] = Connection::Unacked{d, NowMs()};
        }
        SendFrame(address, kFrameData, body.data(), body.size());
        sent = true;
    }
    return sent;
}

bool UdpPeer::Rpc(const std::string& name, const UdpBitStream* data, int priority, int reliability, int channel,
                  const UdpAddress& target, bool broadcast, const uint64_t* timestamp)
{
    if (name.empty() || name.size() > 255)
        return false;
    // Layout: id, name length, name, a byte of 1, 8-byte time, 4-byte bit count, data. A 3-letter
    // name with 12 bits of data takes 1 + 1 + 3 + 1 + 8 + 4 + 2 = 20 bytes. The name length has a
    // single byte, hence the limit of 255.
    std::vector<uint8_t> m;
    m.push_back(kUdpIdRpc);
    m.push_back(uint8_t(name.size()));
    m.insert(m.end(), name.begin(), name.end());
    m.push_back(1);
    Put64(m, timestamp != nullptr ? *timestamp : GetTime());
    uint32_t bits = data != nullptr ? uint32_t(data->GetNumberOfBitsUsed()) : 0u;
    Put32(m, bits);
    if (data != nullptr)
        m.insert(m.end(), data->GetData(), data->GetData() + data->GetNumberOfBytesUsed());
    return Send(m.data(), m.size(), priority, reliability, channel, target, broadcast);
}

void UdpPeer::RegisterRpc(const std::string& name, UdpRpcHandler handler, void* user)
{
    // Registering a name again replaces its earlier handler.
    m_Rpcs[name] = RpcEntry{handler, user};
}

// Parses what Rpc builds and runs the matching handler, or the default one when the name is
// unknown. An empty string means the handler ran; anything else describes the failure.
std::string UdpPeer::HandleRpcPacket(const uint8_t* data, size_t length, const UdpAddress& sender)
{
    if (length < 2 || data[0] != kUdpIdRpc)
        return "Malformed remote call: too short";
    size_t nameLength = data[1];
    size_t at = 2 + nameLength;
    if (nameLength == 0 || length < at + 1 + 8 + 4)
        return "Malformed remote call: too short";
    std::string name(reinterpret_cast<const char*>(data + 2), nameLength);
    uint64_t time = Get64(data + at + 1);
    uint32_t bits = Get32(data + at + 9);
    at += 13;
    // Widened to 64 bits so that adding 7 cannot wrap. Bytes beyond the declared bit count are
    // tolerated.
    if ((uint64_t(bits) + 7) / 8 > length - at)
        return "Malformed remote call: data shorter than its length";
    auto it = m_Rpcs.find(name);
    const RpcEntry* entry = it != m_Rpcs.end() ? &it->second : (m_DefaultRpc.handler != nullptr ? &m_DefaultRpc : nullptr);
    if (entry == nullptr)
        return "Remote call to unregistered function " + name;
    UdpRpcCall call{name.c_str(), data + at, bits, sender, time};
    entry->handler(call, entry->user);
    return "";
}

bool UdpPeer::Ping(const std::string& host, uint16_t port)
{
    UdpAddress to;
    if (!IsActive() || !UdpAddress::FromString(host, port, to))
        return false;
    std::vector<uint8_t> body;
    // Our own clock value travels out and comes back unchanged in the pong, so the round trip can
    // be measured without the two clocks agreeing. No connection is needed.
    Put64(body, GetTime());
    SendFrame(to, kFramePing, body.data(), body.size());
    return true;
}

// Queues a packet as if it had arrived. This works on an inactive peer too, because Receive looks
// at the queue before the socket.
void UdpPeer::InjectPacket(const UdpAddress& sender, const uint8_t* data, size_t length, UdpGuid guid)
{
    UdpPacket* p = new UdpPacket;
    p->sender = sender;
    p->guid = guid;
    p->data.assign(data, data + length);
    m_Incoming.push_back(p);
}

void UdpPeer::Deliver(const UdpAddress& from, UdpGuid guid, const uint8_t* data, size_t length)
{
    UdpPacket* p = new UdpPacket;
    p->sender = from;
    p->guid = guid;
    p->data.assign(data, data + length);
    m_Incoming.push_back(p);
}

void UdpPeer::Drop(const UdpAddress& address, uint8_t messageId)
{
    Connection* c = Find(address);
    // The guid is copied first, as erasing the entry destroys the connection it is read from.
    UdpGuid guid = c != nullptr ? c->guid : UdpGuid();
    m_Connections.erase(address);
    Deliver(address, guid, &messageId, 1);
}

UdpPacket* UdpPeer::Receive()
{
    // Queued packets are returned without touching the socket or the timers. Callers should
    // therefore drain the queue until null, or resends and keep-alives stall.
    if (m_Incoming.empty())
        Pump();
    if (m_Incoming.empty())
        return nullptr;
    UdpPacket* p = m_Incoming.front();
    m_Incoming.pop_front();
    return p;
}

void UdpPeer::DeallocatePacket(UdpPacket* packet)
{
    delete packet;
}

void UdpPeer::Pump()
{
    if (!IsActive())
        return;
    // recvfrom cuts a longer datagram, so kUdpMaxMessage plus 15 bytes of frame and data headers
    // has to fit in here.
    uint8_t buffer[2048];
    for (;;)
    {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        ssize_t n = recvfrom(m_Fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sa), &len);
        if (n < 0)
            break;
        UdpAddress from;
        from.binaryAddress = sa.sin_addr.s_addr;
        from.port = ntohs(sa.sin_port);
        HandleDatagram(buffer, size_t(n), from);
    }
    // Runs after the socket is drained, so frames that were waiting refresh lastReceive before the
    // time-out test.
    Timers();
}

void UdpPeer::Timers()
{
    uint64_t now = NowMs();
    // Drop erases from m_Connections, which would break the loop over it, so the addresses are
    // collected and handled afterwards.
    std::vector<std::pair<UdpAddress, uint8_t>> drops;
    for (auto& [address, c] : m_Connections)
    {
        if (!c->connected)
        {
            if (!c->outgoing || now < c->nextAttempt)
                continue;
            // The last attempt still gets a full interval for its answer: 3 attempts at 500 ms go
            // out at about 0, 500 and 1000 ms, and failure is reported at about 1500.
            if (c->attemptsLeft == 0)
            {
                drops.emplace_back(address, kUdpIdConnectionAttemptFailed);
                continue;
            }
            --c->attemptsLeft;
            c->nextAttempt = now + c->intervalMs;
            std::vector<uint8_t> body;
            Put16(body, uint16_t(c->password.size()));
            body.insert(body.end(), c->password.begin(), c->password.end());
            SendFrame(address, kFrameConnect, body.data(), body.size());
            continue;
        }
        if (now - c->lastReceive > kUdpTimeoutMs)
        {
            drops.emplace_back(address, kUdpIdConnectionLost);
            continue;
        }
        for (auto& [sequence, u] : c->unacked)
            if (now - u.sentAt >= kResendMs)
            {
                u.sentAt = now;
                c->lastSend = now;
                SendRaw(address, u.datagram);
            }
        if (now - c->lastSend >= kKeepAliveMs)
            SendFrame(address, kFrameKeepAlive, nullptr, 0);
    }
    for (auto& [address, id] : drops)
        Drop(address, id);
}

void UdpPeer::HandleDatagram(const uint8_t* data, size_t length, const UdpAddress& from)
{
    if (length < kHeader || data[0] != kFrameMark)
    {
        ++m_Malformed;
        return;
    }
    uint8_t kind = data[1];
    UdpGuid guid;
    guid.value = Get64(data + 2);
    const uint8_t* body = data + kHeader;
    size_t bodyLength = length - kHeader;
    Connection* c = Find(from);
    // Any frame with a valid header counts as a sign of life, whatever its kind.
    if (c != nullptr)
        c->lastReceive = NowMs();
    switch (kind)
    {
    case kFrameConnect:
    {
        // The body is a 2-byte length and then the password, so a 3-byte password needs at least 5
        // bytes.
        if (bodyLength < 2 || bodyLength < 2u + ((size_t(body[0]) << 8) | body[1]))
        {
            ++m_Malformed;
            return;
        }
        std::string password(reinterpret_cast<const char*>(body + 2), (size_t(body[0]) << 8) | body[1]);
        if (c != nullptr && c->connected)
        {
            // Our accept may have been lost: say it again.
            if (!c->outgoing)
            {
                std::vector<uint8_t> again;
                Put32(again, ntohl(from.binaryAddress));
                Put16(again, from.port);
                SendFrame(from, kFrameAccept, again.data(), again.size());
            }
            return;
        }
        uint8_t refuse = 0;
        // The password is tested before capacity, so a wrong one is reported as such even when the
        // peer is full.
        if (password != m_Password)
            refuse = kUdpIdInvalidPassword;
        else if (NumberOfConnections() >= m_MaxConnections)
            refuse = kUdpIdNoFreeIncomingConnections;
        if (refuse != 0)
        {
            SendFrame(from, kFrameRefuse, &refuse, 1);
            return;
        }
        auto conn = std::make_unique<Connection>();
        conn->address = from;
        conn->guid = guid;
        conn->connected = true;
        conn->lastReceive = NowMs();
        // An entry already here can only be our own unfinished attempt to the same address. The
        // assignment destroys it, so c must not be used from here on.
        m_Connections[from] = std::move(conn);
        std::vector<uint8_t> accept;
        // Tells the other side the address and port its datagrams appear to come from; it stores
        // them in m_External.
        Put32(accept, ntohl(from.binaryAddress));
        Put16(accept, from.port);
        SendFrame(from, kFrameAccept, accept.data(), accept.size());
        uint8_t id = kUdpIdNewIncomingConnection;
        Deliver(from, guid, &id, 1);
        return;
    }
    case kFrameAccept:
    {
        if (c == nullptr || !c->outgoing || bodyLength < 6)
        {
            ++m_Malformed;
            return;
        }
        // A repeated accept is ignored, so the connection is announced only once.
        if (c->connected)
            return;
        c->connected = true;
        c->guid = guid;
        m_External.binaryAddress = htonl(Get32(body));
        m_External.port = uint16_t((body[4] << 8) | body[5]);
        uint8_t id = kUdpIdConnectionAccepted;
        Deliver(from, guid, &id, 1);
        return;
    }
    case kFrameRefuse:
    {
        if (c == nullptr || c->connected || bodyLength < 1)
        {
            ++m_Malformed;
            return;
        }
        uint8_t id = body[0];
        // Only known refusal reasons pass through; otherwise a remote byte could surface as an
        // unrelated message id.
        if (id != kUdpIdAlreadyConnected && id != kUdpIdNoFreeIncomingConnections && id != kUdpIdInvalidPassword)
            id = kUdpIdConnectionAttemptFailed;
        Drop(from, id);
        return;
    }
    case kFrameData:
    {
        // Six bytes are one for reliability, four for the sequence and at least one of message.
        if (c == nullptr || !c->connected || bodyLength < 6)
        {
            ++m_Malformed;
            return;
        }
        uint8_t reliability = body[0];
        uint32_t sequence = Get32(body + 1);
        const uint8_t* message = body + 5;
        size_t messageLength = bodyLength - 5;
        if (reliability == kUdpReliable || reliability == kUdpReliableOrdered)
        {
            // Acknowledged before the duplicate test, because a repeat suggests that the earlier
            // acknowledgement was lost and the sender would go on resending.
            std::vector<uint8_t> ack;
            Put32(ack, sequence);
            SendFrame(from, kFrameAck, ack.data(), ack.size());
            // Sequence numbers compare by their distance, so they may wrap.
            int32_t ahead = int32_t(sequence - c->expectedReliable);
            // With 5 expected, sequence 3 gives -2 and was already delivered, while 7 gives 2 and
            // has to wait. After 0xFFFFFFFF, sequence 0 counts as 1 ahead.
            if (ahead < 0)
                return;
            if (ahead > 0)
            {
                c->early.emplace(sequence, std::vector<uint8_t>(message, message + messageLength));
                return;
            }
            Deliver(from, c->guid, message, messageLength);
            ++c->expectedReliable;
            // Filling a gap can release several messages: when 5 arrives with 6, 7 and 9 held, 6
            // and 7 follow it and 9 stays.
            for (auto it = c->early.find(c->expectedReliable); it != c->early.end();
                 it = c->early.find(c->expectedReliable))
            {
                Deliver(from, c->guid, it->second.data(), it->second.size());
                c->early.erase(it);
                ++c->expectedReliable;
            }
            return;
        }
        if (reliability == kUdpUnreliableSequenced)
        {
            // Only newer messages pass. After 7, a 9 is delivered and a late 8 is then discarded.
            if (c->lastSequencedIn >= 0 && int32_t(sequence - uint32_t(c->lastSequencedIn)) <= 0)
                return;
            c->lastSequencedIn = int64_t(sequence);
        }
        else if (reliability != kUdpUnreliable)
        {
            ++m_Malformed;
            return;
        }
        Deliver(from, c->guid, message, messageLength);
        return;
    }
    case kFrameAck:
        if (c == nullptr || bodyLength < 4)
        {
            ++m_Malformed;
            return;
        }
        // Erasing a number that is no longer there does nothing, so repeated acknowledgements have
        // no effect.
        c->unacked.erase(Get32(body));
        return;
    case kFrameDisconnect:
        if (c == nullptr || !c->connected)
            return;
        Drop(from, kUdpIdDisconnectionNotification);
        return;
    case kFramePing:
    {
        if (bodyLength < 8)
        {
            ++m_Malformed;
            return;
        }
        // Echoes the sender's 8 bytes untouched, even to an address without a connection.
        SendFrame(from, kFramePong, body, 8);
        return;
    }
    case kFramePong:
    {
        if (bodyLength < 8)
        {
            ++m_Malformed;
            return;
        }
        uint8_t message[9] = {kUdpIdPong};
        std::memcpy(message + 1, body, 8);
        Deliver(from, guid, message, sizeof message);
        return;
    }
    case kFrameKeepAlive:
        // Refreshing lastReceive above is all this frame is for.
        return;
    default:
        ++m_Malformed;
        return;
    }
}
