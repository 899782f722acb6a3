/*
 * Keeps one game host listed at a master server and fetches the list of hosts for a game type. A
 * request works in two passes: without a connection it asks for one and sets a pending flag, and
 * the acceptance packet clears that flag and repeats the request. Replies arrive in
 * HandleMasterServerPacket from two sides, FrameHook for the peer owned here and the network
 * manager's frame update for the other. FrameHook also resends a changed row at intervals and
 * shuts the query peer down when it is idle. A redirection swaps the address and starts again from
 * the first pass.
 */
#include "Runtime/Networking/MasterServerInterface.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// Whole seconds, as time() gives them, so the intervals compared in this class are no finer than
// one second.
double WallNow()
{
    return double(time(nullptr));
}

NetworkManager* Network()
{
    return GetNetworkManagerPtr();
}

// Scripts tell the outcomes of one message apart by this value, so the numbers passed by the
// callers below are part of the script interface.
void Message(const MessageRecord& record, int value)
{
    if (NetworkManager* m = Network())
        m->SendScriptMessage(record, true, value);
}

// Text and binary cells share one layout, a 16-bit byte count and then the bytes, so the kind byte
// alone tells the reader which of the two it has.
void WriteCellValue(UdpBitStream& s, int kind, double number, const std::string& bytes)
{
    s.Write(uint8_t(kind));
    if (kind == 1)
        s.Write(number);
    else
    {
        s.Write(uint16_t(bytes.size()));
        s.WriteBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}
} // namespace

MasterServerInterface::MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Peer(new UdpPeer)
{
    m_MasterServerAddress.binaryAddress = 0;
    m_MasterServerAddress.port = kDefaultMasterServerPort;
    // The idle time that FrameHook measures starts at construction, though the peer itself is not
    // started until the first query needs it.
    m_LastActivity = WallNow();
}

MasterServerInterface::~MasterServerInterface() = default;

void MasterServerInterface::RegisterClass()
{
    RegisterObjectClass<MasterServerInterface, GlobalGameManager>("MasterServerInterface", "", 155, false);
}

IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)

double MasterServerInterface::Now() const
{
    return m_Now != nullptr ? m_Now() : WallNow();
}

void MasterServerInterface::CleanupOnDestroy()
{
    m_Peer->Shutdown(0);
    GlobalGameManager::CleanupOnDestroy();
}

// Address 0 means that none is set, and it must match no sender: the network manager uses this
// test to decide which packets to divert here instead of handling them itself.
bool MasterServerInterface::IsMasterServerAddress(const UdpAddress& address) const
{
    return m_MasterServerAddress.binaryAddress != 0 && address == m_MasterServerAddress;
}

// An empty result means that the interface list could not be read or that no suitable interface is
// up. The list belongs to this function once getifaddrs succeeds, so the loop must not return
// before freeifaddrs.
std::vector<std::string> MasterServerInterface::LocalIPv4Addresses()
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        fprintf(stderr, "Error getting interface addresses\n");
        return out;
    }
    for (ifaddrs* i = list; i != nullptr && out.size() < 10; i = i->ifa_next)
    {
        // getifaddrs can list an interface without an address, so the null test has to come before
        // the family is read.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_UP) == 0 ||
            (i->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        char text[16] = {};
        if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text) == nullptr)
        {
            PrintConsole("%s: inet_ntop failed!\n", i->ifa_name);
            continue;
        }
        out.push_back(text);
    }
    freeifaddrs(list);
    return out;
}

// Returns true only if a row can be sent right now. False means either a failure or a connection
// still under way; in the second case m_RegistrationPending is set, and the acceptance packet
// calls RegisterHost again with the stored names. Callers therefore just return on false.
bool MasterServerInterface::EnsureRegistrationConnection()
{
    NetworkManager* m = Network();
    if (m == nullptr || m_MasterServerAddress.binaryAddress == 0)
    {
        LogErrorF("Cannot resolve master server address, you must be connected to the internet before using it or set the address to something accessible to you.");
        return false;
    }
    if (m->GetPeer().IsActive() && m->GetPeer().IsConnected(m_MasterServerAddress))
        return true;
    if (!m->GetPeer().Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, ""))
    {
        m->LogError("Internal error while attempting to connect to master server\n");
        Message(kOnFailedToConnectToMasterServer, -5);
        return false;
    }
    m->LogInfo("Attempting to connect to master server at %s:%d", m_MasterServerAddress.ToString(false).c_str(),
               int(m_MasterServerAddress.port));
    m_RegistrationPending = true;
    return false;
}

// Rebuilds the row from the network manager's present state and returns whether it differs from
// the last one kept in m_Row. Callers must have checked that the network manager exists, since it
// is used here without a test.
bool MasterServerInterface::FillRow()
{
    NetworkManager* m = Network();
    std::vector<std::string> addresses = LocalIPv4Addresses();
    std::string ipCell;
    if (addresses.empty())
        LogErrorF("Could not retrieve internal IP address. Host registration failed.");
    for (const std::string& a : addresses)
    {
        std::string slot = a;
        // Each address is padded with zero bytes to a fixed 16, so two addresses make a 32-byte
        // cell that ReadHostList can cut apart without separators.
        slot.resize(16, '\0');
        ipCell += slot;
    }
    // The player list of a server does not contain the server itself, so a server that also plays
    // adds one to both figures: 3 connected clients are shown as 4 players, and a limit of 8
    // connections as 9.
    const int extra = m_Dedicated ? 0 : 1;
    std::vector<Cell> row = {
        {"NAT", 1, 0.0, ""},
        {"Game name", 2, 0.0, m_GameName},
        {"Connected players", 1, double(int(m->GetPlayers().size()) + extra), ""},
        {"Player limit", 1, double(m->GetMaxConnections() + extra), ""},
        {"Password protected", 1, m->HasIncomingPassword() ? 1.0 : 0.0, ""},
        {"IP address", 3, 0.0, ipCell},
        {"Port", 1, double(m->GetLocalPort()), ""},
        {"Comment", 2, 0.0, m_Comment},
    };
    row[0].number = m->IsNatClientAttached() ? 1.0 : 0.0;
    // Cells are compared by kind, number and bytes, not by column name, which is enough because
    // the columns stand in a fixed order.
    if (row == m_Row)
        return false;
    m_Row = row;
    return true;
}

// Sends the whole of m_Row, not just the changed cells. Without a row id the id field is still
// written, as 0, so the layout stays the same in both cases.
void MasterServerInterface::SendRowUpdate(bool withRowID)
{
    NetworkManager* m = Network();
    UdpBitStream s;
    s.Write(uint8_t(kRowUpdate));
    s.WriteBytes(m_Header, 3);
    s.Write(uint8_t(withRowID ? 1 : 0));
    s.Write(uint32_t(withRowID ? uint32_t(m_HostIdentifier) : 0u));
    s.WriteCompressedString(m_GameType);
    s.Write(uint8_t(m_Row.size()));
    for (size_t i = 0; i < m_Row.size(); ++i)
    {
        s.Write(uint8_t(i));
        WriteCellValue(s, m_Row[i].kind, m_Row[i].number, m_Row[i].bytes);
        s.WriteCompressedString(m_Row[i].column);
    }
    m->GetPeer().Send(s, kUdpHigh, kUdpReliableOrdered, 0, m_MasterServerAddress, false);
}

// May run twice for one registration: first from the caller, and again from the acceptance packet
// if a connection had to be opened. The names are stored before the connection is tried because
// the second run takes them from the members.
void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    NetworkManager* m = Network();
    // Calls less than two seconds after the last sent row are dropped without a message. With a
    // row sent at 100, a call at 101 is dropped (99 < 100) and one at 102 goes through (100 < 100
    // is false).
    if (m == nullptr || m_RegistrationPending || Now() - 2.0 < m_LastHostUpdate)
        return;
    if (gameType.empty())
    {
        m->LogError("Empty game type given during host registration, aborting");
        Message(kOnMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        m->LogError("Empty game name given during host registration, aborting");
        Message(kOnMasterServerEvent, 1);
        return;
    }
    if (m->GetLocalPort() == 0)
    {
        m->LogError("It's not possible to register a host until it is running.");
        Message(kOnMasterServerEvent, 2);
        return;
    }
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    if (!EnsureRegistrationConnection())
        return;
    // Emptying the old row makes FillRow store the new one whatever it holds. Its result is not
    // needed, because a registration is sent even if nothing has changed.
    m_Row.clear();
    FillRow();
    m_LastHostUpdate = Now();
    SendRowUpdate(false);
    m->LogFull("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
               m->IsNatClientAttached() ? "" : "non-", m_GameName.c_str(), int(m_Row[2].number),
               int(m_Row[3].number), m_Row[4].number != 0 ? "password protected" : "not password protected",
               m_Comment.c_str());
    m_Registered = true;
}

// Sends the row only if it has changed. m_LastHostUpdate moves only when something is sent, so
// once the interval has passed, FrameHook comes back here each frame until a change turns up.
void MasterServerInterface::SendHostUpdate()
{
    NetworkManager* m = Network();
    if (m == nullptr)
        return;
    if (m_UpdatePending)
    {
        m->LogInfo("Still waiting for a master server reponse to another host update, ignoring this update.");
        return;
    }
    if (!EnsureRegistrationConnection() || !FillRow())
        return;
    m_LastHostUpdate = Now();
    // An identifier of -1 means that the master server has not named this host's row yet, so the
    // row goes out without an id, as in a first registration.
    SendRowUpdate(m_HostIdentifier != -1);
    if (m_HostIdentifier != -1)
        m->LogInfo("Sent host update to master server with identifier %d", m_HostIdentifier);
    else
        m->LogInfo("Sent new host update to master server");
    m_Registered = true;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Set before the early returns, so even a query that is dropped because another is pending
    // keeps the peer from being closed as idle.
    m_LastActivity = Now();
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        LogErrorF("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    if (m_MasterServerAddress.binaryAddress == 0)
    {
        LogErrorF("Cannot resolve master server address, you must be connected to the internet before using it or set the address to something accessible to you.");
        return;
    }
    // With a connection open the query leaves at once and no flag is set. Otherwise the code below
    // opens one, and the acceptance packet calls this method again to get here.
    if (m_Peer->IsActive() && m_Peer->IsConnected(m_MasterServerAddress))
    {
        UdpBitStream s;
        s.Write(uint8_t(kTableQuery));
        s.WriteBytes(m_Header, 3);
        s.WriteCompressedString(m_GameType);
        m_Peer->Send(s, kUdpHigh, kUdpReliableOrdered, 0, m_MasterServerAddress, false);
        return;
    }
    std::string error;
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, "0.0.0.0", 0, error))
        Message(kOnFailedToConnectToMasterServer, -2);
    if (!m_Peer->Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, ""))
    {
        if (m_Peer->IsActive() && m_Peer->NumberOfConnections() >= m_Peer->MaximumConnections())
            LogErrorF("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            LogErrorF("Internal error while attempting to connect to master server.");
            Message(kOnFailedToConnectToMasterServer, -3);
        }
    }
    m_QueryPending = true;
}

// The removal can be sent only while the row id is known and the connection is up, but the local
// registration is forgotten in either case. It has to run before the network manager's peer is
// shut down, as NetworkManager::Disconnect does.
void MasterServerInterface::UnregisterHost()
{
    NetworkManager* m = Network();
    if (m != nullptr && m_HostIdentifier != -1 && m->GetPeer().IsConnected(m_MasterServerAddress))
    {
        UdpBitStream s;
        s.Write(uint8_t(kRowRemoval));
        s.WriteCompressedString(m_GameType);
        s.Write(uint32_t(m_HostIdentifier));
        m->GetPeer().Send(s, kUdpHigh, kUdpReliableOrdered, 0, m_MasterServerAddress, false);
    }
    m_HostIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::QuitHook()
{
    m_Peer->Shutdown(100);
    m_HostList.clear();
    // The address goes back to unset as well, so after this hook no request is sent until an
    // address is set again.
    m_MasterServerAddress.binaryAddress = 0;
    m_MasterServerAddress.port = kDefaultMasterServerPort;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RegistrationPending = m_UpdatePending = m_QueryPending = m_Registered = false;
    m_HostIdentifier = -1;
    m_UpdateRate = 10;
    m_Dedicated = false;
}

void MasterServerInterface::FrameHook()
{
    // With the default rate of 10 a new row is considered once more than ten seconds have passed
    // since the last one sent. While a registration is pending this is skipped, because the
    // acceptance packet will send the row.
    if (m_UpdateRate >= 1 && m_Registered && Now() - m_LastHostUpdate > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_RegistrationPending)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    // The query peer is closed after more than 20 seconds without a query, unless a host is
    // registered or registering. The next QueryHostList starts it again.
    if (!m_Registered && !m_RegistrationPending && Now() > m_LastActivity + 20)
    {
        m_Peer->Shutdown(50);
        return;
    }
    while (UdpPacket* packet = m_Peer->Receive())
    {
        HandleMasterServerPacket(*packet);
        m_Peer->DeallocatePacket(packet);
    }
}

// Replaces the host list with the rows of a reply. A row that lacks a required cell is skipped,
// but a read that fails ends the parse, since the start of the next cell is then unknown; hosts
// read before that point are kept.
void MasterServerInterface::ReadHostList(const uint8_t* data, size_t length)
{
    m_HostList.clear();
    UdpBitStream s(data, length);
    uint16_t rows = 0;
    if (!s.Read(rows))
        return;
    for (uint16_t r = 0; r < rows; ++r)
    {
        uint8_t cells = 0;
        if (!s.Read(cells))
            return;
        struct Value
        {
            bool present = false;
            double number = 0;
            std::string bytes;
        } values[16];
        for (uint8_t c = 0; c < cells; ++c)
        {
            uint8_t index = 0, kind = 0;
            if (!s.Read(index) || !s.Read(kind))
                return;
            Value v;
            if (kind == 1)
            {
                if (!s.Read(v.number))
                    return;
                v.present = true;
            }
            else if (kind == 2 || kind == 3)
            {
                uint16_t size = 0;
                // The length is checked against what is left before the buffer grows: a cell that
                // claims 300 bytes needs 2400 unread bits.
                if (!s.Read(size) || s.GetNumberOfUnreadBits() < size_t(size) * 8)
                    return;
                v.bytes.resize(size);
                s.ReadBytes(reinterpret_cast<uint8_t*>(v.bytes.data()), size);
                v.present = true;
            }
            else if (kind != 0)
                return;
            // A cell with a higher index is still read to its end and then dropped, which keeps
            // the stream in step for the cells after it.
            if (index < 16)
                values[index] = v;
        }
        // The columns sent as 0 to 7 in a row update come back as 4 to 11, with the GUID at 12.
        // Name, address, port and GUID are required; the others fall back to 0 or empty text.
        if (!values[5].present || !values[9].present || values[9].bytes.empty() || !values[10].present ||
            !values[12].present || values[12].bytes.empty())
        {
            if (NetworkManager* m = Network())
                m->LogError("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData h;
        h.nat = int32_t(values[4].number);
        // The reply rows are not read for a game type, so the one currently stored is filled in.
        h.gameType = m_GameType;
        h.gameName = values[5].bytes;
        h.connectedPlayers = int32_t(values[6].number);
        h.playerLimit = int32_t(values[7].number);
        h.passwordProtected = values[8].number != 0;
        const std::string& ip = values[9].bytes;
        if (ip.size() % 16 != 0)
        {
            if (NetworkManager* m = Network())
                m->LogError("Malformed data inside IP information packet. Size was %f", double(ip.size()));
        }
        else
            for (size_t at = 0; at < ip.size(); at += 16)
            {
                // A full slot has no terminator, hence the bounded length. A 32-byte cell gives at
                // most two addresses, and the first empty slot ends the list.
                std::string slot(ip.c_str() + at, strnlen(ip.c_str() + at, 16));
                if (slot.empty())
                    break;
                h.ip.push_back(slot);
            }
        h.port = int32_t(values[10].number);
        h.comment = values[11].bytes;
        h.guid = values[12].bytes;
        m_HostList.push_back(h);
    }
}

void MasterServerInterface::HandleMasterServerPacket(const UdpPacket& packet)
{
    NetworkManager* m = Network();
    if (m == nullptr || packet.data.empty())
        return;
    const std::string from = packet.sender.ToString();
    const uint8_t* d = packet.data.data();
    const size_t n = packet.data.size();
    switch (d[0])
    {
    case kUdpIdConnectionAccepted:
        m->LogInfo("Connected to master server at %s", from.c_str());
        if (m_RegistrationPending)
        {
            // The flag must be cleared first, because RegisterHost returns at once while it is
            // set. The far-past time below gets the repeated call through the two-second limit.
            m_RegistrationPending = false;
            std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            m_LastHostUpdate = -1e9;
            RegisterHost(type, name, comment);
        }
        if (m_QueryPending)
        {
            // Cleared before the call for the same reason: QueryHostList does nothing while a
            // query is pending.
            m_QueryPending = false;
            QueryHostList(m_GameType);
        }
        if (m_UpdatePending)
        {
            m_UpdatePending = false;
            SendHostUpdate();
        }
        return;
    case kUdpIdConnectionAttemptFailed:
        m->LogError("Failed to connect to master server at %s", from.c_str());
        Message(kOnFailedToConnectToMasterServer, 15);
        m_RegistrationPending = m_UpdatePending = m_Registered = m_QueryPending = false;
        return;
    case kUdpIdAlreadyConnected:
        m->LogError("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection.");
        Message(kOnFailedToConnectToMasterServer, 16);
        m_QueryPending = false;
        return;
    case kUdpIdDisconnectionNotification:
        m->LogInfo("Disconnected from master server");
        Message(kOnDisconnectedFromMasterServer, 19);
        m_QueryPending = false;
        return;
    case kUdpIdConnectionLost:
        if (m->GetPeerType() == kNetworkServer)
        {
            m->LogInfo("Lost connection to master server, reconnecting and resending host info");
            // With the flags cleared, SendHostUpdate finds no connection and opens a new one; its
            // acceptance then registers the stored host afresh, without the old row id.
            m_RegistrationPending = m_UpdatePending = m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            m->LogError("Connection with master server lost");
            Message(kOnDisconnectedFromMasterServer, 20);
            m_QueryPending = false;
        }
        return;
    case 22:
        m->LogError("Temporarily banned from the master server");
        Message(kOnFailedToConnectToMasterServer, 22);
        m_QueryPending = false;
        return;
    case kQueryReply:
        m->LogInfo("Incoming host list query response from master server.");
        // The list is replaced before the message goes out, so a script that reads it in its
        // handler sees the new hosts. The leading id byte is not passed on.
        ReadHostList(d + 1, n - 1);
        Message(kOnMasterServerEvent, 4);
        return;
    case 79:
        m->LogError("Unkown game type");
        return;
    case 80:
        m->LogError("Incorrect master server password");
        return;
    case 200:
    {
        if (n < 5)
        {
            m->LogError("Unknown message from master server (%s) %d", from.c_str(), int(d[0]));
            return;
        }
        // The identifier is big-endian: the bytes 0, 0, 1, 2 give 258.
        uint32_t id = (uint32_t(d[1]) << 24) | (uint32_t(d[2]) << 16) | (uint32_t(d[3]) << 8) | d[4];
        m->LogInfo("Received identifier %u from master server", id);
        Message(kOnMasterServerEvent, 3);
        m_HostIdentifier = int32_t(id);
        return;
    }
    case 201:
        Redirect(packet);
        return;
    case 202:
    {
        if (n < 5)
            return;
        int32_t length = int32_t((uint32_t(d[1]) << 24) | (uint32_t(d[2]) << 16) | (uint32_t(d[3]) << 8) | d[4]);
        // The length is signed and comes from the packet, so it must be positive and fit in what
        // follows the five header bytes. A 15-byte packet can carry at most 10 characters.
        if (length > 0 && size_t(length) <= n - 5)
            m->LogPlain("Message from master server: %s", std::string(reinterpret_cast<const char*>(d + 5), size_t(length)).c_str());
        return;
    }
    default:
        m->LogError("Unknown message from master server (%s) %d", from.c_str(), int(d[0]));
        return;
    }
}

namespace
{
// [32-bit address, bit-inverted][uint16 port, big-endian]
UdpAddress ReadRedirectAddress(const uint8_t* d)
{
    UdpAddress a;
    uint32_t inverted = 0;
    std::memcpy(&inverted, d, 4);
    a.binaryAddress = ~inverted;
    // High byte first: 91 and 170 give 91 * 256 + 170 = 23466.
    a.port = uint16_t((uint16_t(d[4]) << 8) | d[5]);
    return a;
}
} // namespace

// Moves the client to another master server and facilitator. The packet is the id byte and two
// 6-byte addresses, so the second one starts at offset 7 and 13 bytes are the least accepted.
void MasterServerInterface::Redirect(const UdpPacket& packet)
{
    NetworkManager* m = Network();
    const uint8_t* d = packet.data.data();
    if (m == nullptr || packet.data.size() < 1 + 12)
    {
        if (m != nullptr)
            m->LogError("Unknown message from master server (%s) %d", packet.sender.ToString().c_str(), 201);
        return;
    }
    const UdpAddress master = ReadRedirectAddress(d + 1);
    const UdpAddress facilitator = ReadRedirectAddress(d + 7);
    // Only the master server in use may move itself.
    if (packet.sender != m_MasterServerAddress || master.binaryAddress == 0 || master.port == 0)
    {
        m->LogError("Ignored a master server redirection from %s to %s", packet.sender.ToString().c_str(),
                    master.ToString().c_str());
        return;
    }
    m->ChangeFacilitator(facilitator);
    const UdpAddress previous = m_MasterServerAddress;
    // The old address must be on the ignore list before its connection is closed, or the network
    // manager would treat the closing notice as a player leaving.
    m->SetIgnoredAddress(0, previous);
    m_MasterServerAddress = master;
    m_RegistrationPending = m_UpdatePending = m_Registered = false;
    if (m->GetPeerType() == kNetworkServer)
    {
        m->GetPeer().CloseConnection(previous, true);
        m->LogInfo("Redirecting master server host updates to %s", master.ToString().c_str());
        m->LogInfo("Changing facilitator location to %s", facilitator.ToString().c_str());
        SendHostUpdate();
        return;
    }
    m->LogInfo("Redirecting master server host list queries to %s", master.ToString().c_str());
    m->LogInfo("Changing facilitator location to %s", facilitator.ToString().c_str());
    m_Peer->Shutdown(200);
    m_QueryPending = false;
    // The stored game type lets an earlier query be repeated at the new address without the caller
    // asking again.
    if (!m_GameType.empty())
        QueryHostList(m_GameType);
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    GameManager* m = GetManagerIfExists(kManagerMasterServerInterface);
    // The slot's object is checked for its class before the cast, so callers get null both for an
    // empty slot and for an object of another class.
    return m != nullptr && m->Is<MasterServerInterface>() ? static_cast<MasterServerInterface*>(m) : nullptr;
}
