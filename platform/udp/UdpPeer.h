#pragma once

// The kit's peer on one plain UDP socket (IPv4). Single-threaded: every
// call, including Receive (which also pumps the socket, resends and times
// out), comes from one thread.
//
// Framing of every datagram (multi-byte fields big-endian):
//   byte 0      0xA7, the frame mark
//   byte 1      frame kind
//   bytes 2-9   the sender's 64-bit GUID
//   then by kind:
//   1 connect     [u16 password length][password bytes]
//   2 accept      [u32 the requester's IPv4 as stored][u16 its port]
//   3 refuse      [u8 the message id the requester gets: 16, 18 or 23]
//   4 data        [u8 reliability][u32 sequence][message bytes]
//   5 ack         [u32 sequence]
//   6 disconnect
//   7 ping        [u64 sender's time, ms]  (no connection needed)
//   8 pong        [u64 the ping's time]
//   9 keep-alive
// Reliabilities 2 (reliable) and 3 (reliable ordered) share one ordered
// sequence per connection: resent every 200 ms until acknowledged, handed
// over in order, duplicates dropped. 1 (unreliable sequenced) has its own
// sequence: anything older than the newest seen is dropped. 0 is sent once.
// A message must fit one datagram (kUdpMaxMessage bytes).
//
// Messages handed to Receive start with their message id (the table
// below); a message sent with a timestamp starts with 27 and a big-endian
// u64 time before its id. A remote call is message 11:
//   [11][u8 name length][name][u8 has time][u64 time][u32 bits][data]
// and reaches the handler registered under its name through HandleRpcPacket.
//
// A connection without any datagram for kUdpTimeoutMs is lost (20); an idle
// one sends a keep-alive each second. Frames that are short, forged (wrong
// mark or kind) or from an unknown address where a connection is needed are
// counted in MalformedFrames and dropped.
//
// Tests: SetFaults drops, holds back (reorders) or truncates outgoing
// datagrams; with recording on a peer keeps every message it is asked to
// send (GetSent; an inactive one then answers success) and InjectPacket
// queues a message for Receive.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/udp/UdpBitStream.h"

enum UdpMessageId : uint8_t
{
    kUdpIdInternal = 1,
    kUdpIdRpc = 11,
    kUdpIdConnectionAccepted = 14,
    kUdpIdConnectionAttemptFailed = 15,
    kUdpIdAlreadyConnected = 16,
    kUdpIdNewIncomingConnection = 17,
    kUdpIdNoFreeIncomingConnections = 18,
    kUdpIdDisconnectionNotification = 19,
    kUdpIdConnectionLost = 20,
    kUdpIdInvalidPassword = 23,
    kUdpIdTimestamp = 27,
    kUdpIdPong = 28,
};

enum UdpPriority
{
    kUdpImmediate = 0,
    kUdpHigh = 1,
    kUdpMedium = 2,
    kUdpLow = 3,
};

enum UdpReliability
{
    kUdpUnreliable = 0,
    kUdpUnreliableSequenced = 1,
    kUdpReliable = 2,
    kUdpReliableOrdered = 3,
};

enum
{
    kUdpMaxMessage = 1400,
    kUdpTimeoutMs = 10000,
};

// IPv4 address as the socket layer stores it (network byte order) and a
// port; all bits set is the unassigned address.
struct UdpAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFFu;

    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFFu; }
    // "a.b.c.d:port", or just "a.b.c.d".
    std::string ToString(bool withPort = true) const;
    // False for anything but dotted IPv4 text.
    static bool FromString(const std::string& host, uint16_t port, UdpAddress& out);
    bool operator==(const UdpAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const UdpAddress& o) const { return !(*this == o); }
    bool operator<(const UdpAddress& o) const
    {
        return binaryAddress != o.binaryAddress ? binaryAddress < o.binaryAddress : port < o.port;
    }
};

struct UdpGuid
{
    uint64_t value = ~0ull;
    bool IsUnassigned() const { return value == ~0ull; }
    std::string ToString() const;
    bool operator==(const UdpGuid& o) const { return value == o.value; }
};

struct UdpPacket
{
    UdpAddress sender;
    UdpGuid guid;
    std::vector<uint8_t> data;
    size_t Length() const { return data.size(); }
};

struct UdpSentMessage
{
    std::vector<uint8_t> data;
    int priority;
    int reliability;
    int channel;
    UdpAddress target;
    bool broadcast;
};

struct UdpRpcCall
{
    const char* name;
    const uint8_t* data;
    size_t bits;
    UdpAddress sender;
    uint64_t timestamp;
};
typedef void (*UdpRpcHandler)(const UdpRpcCall& call, void* user);

struct UdpFaults
{
    double loss = 0.0;      // chance a datagram is dropped
    double reorder = 0.0;   // chance a datagram is held back behind the next
    size_t truncateTo = 0;  // datagrams cut to this many bytes (0: not cut)
    uint32_t seed = 1;
};

class UdpPeer
{
public:
    UdpPeer();
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    // Binds (bindHost, port); port 0 takes a free one. False with the
    // system's message.
    bool Startup(int maxConnections, const std::string& bindHost, uint16_t port, std::string& error);
    // Notifies every connection, then closes the socket (blockMs unused:
    // the notice is sent at once).
    void Shutdown(int blockMs);
    bool IsActive() const { return m_Fd >= 0; }

    // Starts a connection: `attempts` requests `intervalMs` apart, then 15.
    // False when inactive, the host is not IPv4 text, or already connecting.
    bool Connect(const std::string& host, uint16_t port, const std::string& password, int attempts = 12,
                 int intervalMs = 500);
    void CloseConnection(const UdpAddress& address, bool notify);
    int NumberOfConnections() const;
    // The connection limit Startup was given (0 while inactive).
    int MaximumConnections() const { return m_MaxConnections; }
    bool IsConnected(const UdpAddress& address) const;

    // Sends to `target`, or with broadcast to every connection but it.
    bool Send(const uint8_t* data, size_t bytes, int priority, int reliability, int channel, const UdpAddress& target,
              bool broadcast);
    bool Send(const UdpBitStream& stream, int priority, int reliability, int channel, const UdpAddress& target,
              bool broadcast)
    {
        return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, target, broadcast);
    }

    // Next message or null; return it with DeallocatePacket.
    UdpPacket* Receive();
    void DeallocatePacket(UdpPacket* packet);

    void RegisterRpc(const std::string& name, UdpRpcHandler handler, void* user);
    bool IsRpcRegistered(const std::string& name) const { return m_Rpcs.count(name) != 0; }
    // Takes the calls of names no handler is registered for (null: they are
    // refused with an error).
    void SetDefaultRpcHandler(UdpRpcHandler handler, void* user)
    {
        m_DefaultRpc = RpcEntry{handler, user};
    }
    // A remote call; null timestamp means the current time.
    bool Rpc(const std::string& name, const UdpBitStream* data, int priority, int reliability, int channel,
             const UdpAddress& target, bool broadcast, const uint64_t* timestamp);
    // Runs the handler a message 11 names; "" or the error text.
    std::string HandleRpcPacket(const uint8_t* data, size_t length, const UdpAddress& sender);

    // An unconnected ping; the answer arrives as message 28.
    bool Ping(const std::string& host, uint16_t port);
    void SetOccasionalPing(bool on) { m_OccasionalPing = on; }
    void SetIncomingPassword(const std::string& password) { m_Password = password; }

    // Milliseconds of the monotonic clock.
    uint64_t GetTime() const;
    UdpGuid GetGuid() const { return m_Guid; }
    UdpGuid GetGuidFromAddress(const UdpAddress& address) const;
    // The bound address (unassigned when inactive; 0.0.0.0 binds report
    // 127.0.0.1).
    UdpAddress GetInternalAddress() const { return m_Bound; }
    // This peer as the last accepting remote saw it; unassigned before.
    UdpAddress GetExternalAddress() const { return m_External; }

    void SetFaults(const UdpFaults& faults);
    void SetRecording(bool on) { m_Recording = on; }
    const std::vector<UdpSentMessage>& GetSent() const { return m_Sent; }
    void ClearSent() { m_Sent.clear(); }
    void InjectPacket(const UdpAddress& sender, const uint8_t* data, size_t length, UdpGuid guid = UdpGuid());
    size_t MalformedFrames() const { return m_Malformed; }

private:
    struct Connection;
    struct Outgoing;
    void Pump();
    void HandleDatagram(const uint8_t* data, size_t length, const UdpAddress& from);
    void Deliver(const UdpAddress& from, UdpGuid guid, const uint8_t* data, size_t length);
    void SendFrame(const UdpAddress& to, uint8_t kind, const uint8_t* body, size_t bodyLength);
    void SendRaw(const UdpAddress& to, const std::vector<uint8_t>& datagram);
    void Timers();
    Connection* Find(const UdpAddress& address);
    const Connection* Find(const UdpAddress& address) const;
    void Drop(const UdpAddress& address, uint8_t messageId);

    int m_Fd = -1;
    int m_MaxConnections = 0;
    UdpGuid m_Guid;
    UdpAddress m_Bound;
    UdpAddress m_External;
    std::string m_Password;
    bool m_OccasionalPing = false;
    bool m_Recording = false;
    std::map<UdpAddress, std::unique_ptr<Connection>> m_Connections;
    std::deque<UdpPacket*> m_Incoming;
    struct RpcEntry
    {
        UdpRpcHandler handler;
        void* user;
    };
    std::map<std::string, RpcEntry> m_Rpcs;
    RpcEntry m_DefaultRpc{nullptr, nullptr};
    std::vector<UdpSentMessage> m_Sent;
    UdpFaults m_Faults;
    std::mt19937 m_Random;
    std::vector<std::pair<UdpAddress, std::vector<uint8_t>>> m_HeldBack;
    size_t m_Malformed = 0;
};
