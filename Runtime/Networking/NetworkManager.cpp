/*
 * Runs one network session as server or client: it hand-shakes, keeps the players and views, and
 * passes packets to their handlers. UpdateFrame drives it, pointing m_Packet at each received
 * packet for HandlePacket and then sending view states at the set rate. A client goes from
 * ConnectToServer through HandleConnectionAccepted to HandleClientInit, which reads the reply made
 * by the server's HandleClientInitRequest. The handlers share m_Packet and the m_Scratch stream,
 * so a handler that calls another must expect the stream to be overwritten. Proxy, facilitator and
 * tester are told apart from players by sender address. Disconnect puts the session state back for
 * the next start.
 */
#include "Runtime/Networking/NetworkManager.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkRPC.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "platform/clock/Clock.h"

namespace
{
// One observer for the whole process, not one per manager; null means none.
NetworkManager::MessageObserver g_MessageObserver = nullptr;

const int kHigh = kUdpHigh;
const int kReliableOrdered = kUdpReliableOrdered;

// An address of 0 stands for a host that is not set yet, while the port is already the default
// one.
UdpAddress AddressZero(uint16_t port)
{
    UdpAddress a;
    a.binaryAddress = 0;
    a.port = port;
    return a;
}

// The platform clock stands in when there is no time manager, so states can still be timed.
double DefaultRealtime()
{
    if (TimeManager* time = GetTimeManagerPtr())
        return time->GetRealtime();
    return GetPlatformClock().Now();
}

long WallSeconds()
{
    return long(time(nullptr));
}

// Takes a started va_list so that the variadic log methods can share it; each of them still has to
// end its own list.
void LogV(int mode, const char* format, va_list args)
{
    LogFormattedV(mode, 0, format, args);
}
} // namespace

// ---- registration and serialization ----

NetworkManager::NetworkManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Peer(new UdpPeer)
{
    RegisterEngineRPCs(*this);
    RegisterNotedScriptRPCs();
    m_Peer->SetOccasionalPing(true);
    m_MinimumAllocatableViewIDs = 100;
    // The arguments are batch size, least number of view ids, server player and own player. The -1
    // says that this side has no player number yet.
    m_Allocator.Initialize(50, 100, 0, -1);
    // Uses the same reset as a real disconnect, so a new manager and a disconnected one start from
    // the same state. The peer must already exist, because it is shut down here.
    Disconnect(0, true);
    m_FacilitatorAddress = AddressZero(kDefaultFacilitatorPort);
    m_TesterAddress = AddressZero(kDefaultTesterPort);
    m_ProxyAddress = AddressZero(kDefaultProxyPort);
}

NetworkManager::~NetworkManager()
{
    StopPingWorker();
}

// The running ping's record has already left the queue, so the thread is waited for first; then
// the queue's reference is dropped for the records that never got a worker.
void NetworkManager::StopPingWorker()
{
    if (m_PingStarted)
        m_PingThread.WaitForExit(true);
    m_PingStarted = false;
    for (PingRecord* r : m_PingQueue)
        r->Release();
    m_PingQueue.clear();
}

// Only queues the ping. UpdateFrame starts the worker, one record at a time, so the result appears
// in the returned record some frames later.
PingRecord* NetworkManager::QueuePing(const std::string& address)
{
    PingRecord* record = new PingRecord;
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        record->address = address;
    }
    record->Retain(); // the queue's (the worker's, once it runs) reference
    m_PingQueue.push_back(record);
    return record;
}

// The test runs on a peer of its own and leaves the game connection alone. True means only that
// the connection attempt has begun; the result stays -1 until UpdateFrame, or an incoming
// connection from the tester, changes it.
bool NetworkManager::StartConnectionTest(const std::string& host, uint16_t port, int testMode)
{
    if (!UdpAddress::FromString(host, port, m_TesterAddress))
        return false;
    m_Tester.reset(new ConnectionTester);
    m_TesterResult = -1;
    m_Tester->address = m_TesterAddress;
    m_Tester->testMode = testMode;
    m_Tester->startTime = WallSeconds();
    std::string error;
    if (!m_Tester->peer->Startup(1, "0.0.0.0", 0, error) || !m_Tester->peer->Connect(host, port, ""))
    {
        m_Tester.reset();
        return false;
    }
    return true;
}

// Only notes the facilitator and the target. The request to the facilitator is sent by
// HandleConnectionAccepted once the connection to it is up.
void NetworkManager::AttachNatClient(const UdpAddress& facilitator, UdpGuid target)
{
    m_NatClientAttached = true;
    m_FacilitatorAddress = facilitator;
    m_NatTargetGuid = target;
}

void NetworkManager::ChangeFacilitator(const UdpAddress& facilitator)
{
    const UdpAddress previous = m_FacilitatorAddress;
    // Must be read before the connection is closed, since it decides whether the new facilitator
    // is contacted at all.
    const bool wasConnected = m_Peer->IsActive() && m_Peer->IsConnected(previous);
    m_Peer->CloseConnection(previous, true);
    // Slot 1 holds the old facilitator and slot 0 the old master server. On a server,
    // HandleDisconnection drops notices from both, so closing them on purpose is not taken for a
    // lost player.
    m_IgnoredAddresses[1] = previous;
    m_FacilitatorAddress = facilitator;
    if (wasConnected && !m_Peer->Connect(facilitator.ToString(false), facilitator.port, ""))
        LogError("Internal problem connecting to new facilitator address");
}

// Works on m_Packet, so it may be called only while a packet is being handled. The one-byte id is
// skipped before the rest is read.
void NetworkManager::HandleNatResult(int id)
{
    const UdpPacket& packet = *m_Packet;
    UdpBitStream s(packet.data.data(), packet.data.size());
    s.IgnoreBits(8);
    std::string from = packet.sender.ToString();
    switch (id)
    {
    case 69:
    case 71:
    {
        uint64_t guid = 0;
        if (!s.Read(guid))
        {
            LogError("Malformed NAT punch-through result %d from %s", id, from.c_str());
            return;
        }
        std::string text = std::to_string(guid);
        if (id == 69)
            LogError("NAT target %s not connected to NAT facilitator %s\n", text.c_str(), from.c_str());
        else
            LogError("Connection to target %s lost\n", text.c_str());
        SendScriptMessage(kOnFailedToConnect, true, id);
        return;
    }
    case 73:
    {
        // Only the side that started the attempt tells its scripts about the failure. A packet too
        // short to hold the bit counts as the receiving side.
        bool initiator = false;
        if (s.ReadBit(initiator) && initiator)
        {
            LogError("Initiating NAT punchthrough attempt to target %s failed\n", packet.guid.ToString().c_str());
            SendScriptMessage(kOnFailedToConnect, true, id);
        }
        else
            LogError("Receiving NAT punchthrough attempt from target %s failed\n", packet.guid.ToString().c_str());
        return;
    }
    default:
        // A non-zero second byte marks the side that has to connect; the other side only logs and
        // waits. A packet of one byte counts as the waiting side.
        if (packet.data.size() >= 2 && packet.data[1] != 0)
        {
            LogInfo("Successfully performed NAT punchthrough to %s\n", from.c_str());
            m_ServerAddress = packet.sender;
            if (!m_Peer->Connect(packet.sender.ToString(false), packet.sender.port, m_ConnectPassword))
                LogError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        }
        else
            LogInfo("Successfully accepted NAT punchthrough connection from %s\n", from.c_str());
        return;
    }
}

void NetworkManager::RegisterClass()
{
    RegisterObjectClass<NetworkManager, GlobalGameManager>("NetworkManager", "", 149, false);
}

// Only these three settings are stored with the object; players, views and addresses belong to the
// running session.
template <class TransferFunction> void NetworkManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}

IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

void NetworkManager::Reset()
{
    GlobalGameManager::Reset();
    m_DebugLevel = 0;
    // Sends per second. SendStates divides by it: 15 gives an interval of about 0.067 s, and 0
    // gives an infinite one, so no states are sent.
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
}

void NetworkManager::AfterLoad(int mode)
{
    GlobalGameManager::AfterLoad(mode);
    // The prefab index is not stored, so it has to be derived again from the loaded table.
    RebuildPrefabIndex();
}

void NetworkManager::AddAssetPrefab(const NetworkAssetGUID& guid, GameObject* prefab)
{
    m_AssetToPrefab.emplace(guid, PPtr<GameObject>(prefab));
    RebuildPrefabIndex();
}

// The reverse of the asset table, from a prefab's instance id to its GUID. It must be rebuilt
// after a change to the table, or lookups by prefab would give stale answers.
void NetworkManager::RebuildPrefabIndex()
{
    m_PrefabIndex.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabIndex.emplace(prefab.GetInstanceID(), guid);
}

void NetworkManager::CleanupOnDestroy()
{
    if (m_Peer)
        m_Peer->Shutdown(0);
    // The lists hold plain pointers to views and do not own them, so they are emptied without
    // deleting anything.
    m_SyncViews.clear();
    m_UnsyncViews.clear();
    m_AllViews.clear();
    GlobalGameManager::CleanupOnDestroy();
}

NetworkManager* GetNetworkManagerPtr()
{
    GameManager* m = GetManagerIfExists(kManagerNetworkManager);
    // Null when the slot is empty or holds an object of another class, so callers have to test the
    // result.
    return m != nullptr && m->Is<NetworkManager>() ? static_cast<NetworkManager*>(m) : nullptr;
}

// ---- logging ----

void NetworkManager::LogError(const char* format, ...) const
{
    // The level is a threshold: errors show from 0, information from 1 and full detail from 2. A
    // level of -1 silences these three, but not LogPlain.
    if (m_DebugLevel < 0)
        return;
    va_list args;
    va_start(args, format);
    LogV(kLogError, format, args);
    va_end(args);
}

void NetworkManager::LogInfo(const char* format, ...) const
{
    if (m_DebugLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    LogV(kLogMessage, format, args);
    va_end(args);
}

void NetworkManager::LogFull(const char* format, ...) const
{
    if (m_DebugLevel < 2)
        return;
    va_list args;
    va_start(args, format);
    LogV(kLogMessage, format, args);
    va_end(args);
}

// Ignores the debug level, for lines that should appear in any setting.
void NetworkManager::LogPlain(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    LogV(kLogMessage, format, args);
    va_end(args);
}

void NetworkManager::SetMessageObserver(MessageObserver observer)
{
    g_MessageObserver = observer;
}

// The observer is told before the game objects are, so it sees the message even if no object
// handles it.
void NetworkManager::SendScriptMessage(const MessageRecord& message, bool hasValue, int value)
{
    if (g_MessageObserver != nullptr)
        g_MessageObserver(message, hasValue, value);
    MessageData data;
    if (hasValue)
        data = MessageData(TypeOf<int>(), intptr_t(value));
    BroadcastMessageToActiveGameObjects(message, data);
}

// ---- players and queries ----

int NetworkManager::FindPlayerIdByAddress(const UdpAddress& address) const
{
    for (const NetworkPlayerRecord& p : m_Players)
        if (p.address == address)
            return p.playerID;
    return -1;
}

// The result points into m_Players and must not be kept across code that may add or remove
// players. Null means that the address belongs to no player.
NetworkPlayerRecord* NetworkManager::FindPlayerByAddress(const UdpAddress& address)
{
    for (NetworkPlayerRecord& p : m_Players)
        if (p.address == address)
            return &p;
    return nullptr;
}

NetworkPlayerRecord* NetworkManager::FindPlayerByID(int playerID)
{
    for (NetworkPlayerRecord& p : m_Players)
        if (p.playerID == playerID)
            return &p;
    return nullptr;
}

bool NetworkManager::IsSendingGroupEnabled(const UdpAddress& address, int group)
{
    NetworkPlayerRecord* p = FindPlayerByAddress(address);
    if (p == nullptr)
    {
        LogInfo("NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str());
        return false;
    }
    // The group is cut to the 32 bits of the mask, so group 33 shares bit 1 with group 1.
    return (p->sendingGroups & (1u << (group & 31))) != 0;
}

// Searches the two lists filled by AddView, the synchronised one first. A view known only to
// m_AllViews is not found here.
NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& viewID)
{
    for (NetworkView* v : m_SyncViews)
        if (v->GetViewID() == viewID)
            return v;
    for (NetworkView* v : m_UnsyncViews)
        if (v->GetViewID() == viewID)
            return v;
    LogError("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str());
    return nullptr;
}

// Gives out the lowest free slot, so the per-player marks in the views stay compact: with slots 0
// and 2 in use the next player gets 1. Slots are reused, unlike player numbers, which keep rising
// during a session.
int NetworkManager::AllocatePlayerIndex()
{
    for (size_t i = 0; i < m_UsedPlayerIndices.size(); ++i)
        if (!m_UsedPlayerIndices[i])
        {
            m_UsedPlayerIndices[i] = true;
            for (NetworkView* v : m_AllViews)
            {
                // The slot's last holder may already have received the initial state. Unless the
                // mark is cleared, the new player would be taken to have it too.
                v->SetInitialStateSent(int(i), false);
                v->SetScope(int(i), true);
            }
            return int(i);
        }
    int index = int(m_UsedPlayerIndices.size());
    m_UsedPlayerIndices.push_back(true);
    for (NetworkView* v : m_AllViews)
        v->SetScope(index, true);
    return index;
}

// Frees the slot without shrinking the list, so the other players keep their indices. An index out
// of range is ignored.
void NetworkManager::ReleasePlayerIndex(int index)
{
    if (index >= 0 && size_t(index) < m_UsedPlayerIndices.size())
        m_UsedPlayerIndices[size_t(index)] = false;
}

// ---- the NetworkPlayer queries ----

std::string NetworkManager::GetIPAddress(int playerID)
{
    // Player number -2 stands for this server as seen through the proxy, so the proxy's address is
    // given instead of a player's. HandleProxyServerInit reports the same number to scripts when
    // the relay is ready.
    if (playerID == -2 && m_PeerType == kNetworkServer && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    NetworkPlayerRecord* p = FindPlayerByID(playerID);
    return p != nullptr ? p->address.ToString(false) : std::string();
}

int NetworkManager::GetPort(int playerID)
{
    // The relay port is the one the proxy named in its answer, not the port of the proxy address.
    if (playerID == -2 && m_PeerType == kNetworkServer && m_UseProxy)
        return m_RelayPort;
    NetworkPlayerRecord* p = FindPlayerByID(playerID);
    return p != nullptr ? p->address.port : 0;
}

std::string NetworkManager::GetGUID(int playerID)
{
    if (playerID == -2 && m_PeerType == kNetworkServer && m_UseProxy)
        return m_Peer->GetGuidFromAddress(m_ProxyAddress).ToString();
    NetworkPlayerRecord* p = FindPlayerByID(playerID);
    return p != nullptr ? p->guid : std::string("0");
}

namespace
{
// Guards the probe host, which GetLocalIP copies out so that the lock is not held during the
// socket calls.
std::mutex g_ProbeMutex;
std::string g_ProbeHost;

// The local address of a UDP socket connected towards the probe host; ""
// when that fails (with the reason on the standard error output).
std::string LocalIPTowardsProbe(const std::string& host)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
    {
        std::fprintf(stderr, "GetLocalIP: Error setting socket\n");
        return "0.0.0.0";
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(80);
    std::string result;
    // Connecting a datagram socket sends nothing; it makes the system choose a route, and with it
    // the local address read below. inet_pton takes only a dotted address, so a host name ends in
    // the error branch.
    if (inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        std::fprintf(stderr, "GetLocalIP: Error during connect\n");
    else
    {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        char text[INET_ADDRSTRLEN] = {};
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) == nullptr)
            std::fprintf(stderr, "GetLocalIP: Error using getsockname\n");
        else
            result = text;
    }
    close(fd);
    return result;
}
} // namespace

void NetworkManager::SetLocalIPProbeHost(const std::string& host)
{
    std::lock_guard<std::mutex> lock(g_ProbeMutex);
    g_ProbeHost = host;
}

// Tries the probe host first, then the interfaces. The first address that is up and not loopback
// wins; loopback is the fallback, and an empty string is returned if there is neither.
std::string NetworkManager::GetLocalIP()
{
    std::string probe;
    {
        std::lock_guard<std::mutex> lock(g_ProbeMutex);
        probe = g_ProbeHost;
    }
    if (!probe.empty())
    {
        const std::string towards = LocalIPTowardsProbe(probe);
        if (!towards.empty())
            return towards;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::string();
    std::string loopback, found;
    for (ifaddrs* i = list; i != nullptr && found.empty(); i = i->ifa_next)
    {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_UP) == 0)
            continue;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        // A loopback address is only remembered, and the search goes on, so it cannot hide a real
        // address later in the list.
        if ((i->ifa_flags & IFF_LOOPBACK) != 0)
            loopback = loopback.empty() ? text : loopback;
        else
            found = text;
    }
    freeifaddrs(list);
    return found.empty() ? loopback : found;
}

// ---- views ----

void NetworkManager::AddView(NetworkView* view, bool synchronised)
{
    // Taking the view out first keeps it in one list at most, so calling this again with another
    // flag moves it instead of adding it twice.
    RemoveView(view);
    (synchronised ? m_SyncViews : m_UnsyncViews).push_back(view);
}

void NetworkManager::RemoveView(NetworkView* view)
{
    for (std::vector<NetworkView*>* list : {&m_SyncViews, &m_UnsyncViews})
        for (auto it = list->begin(); it != list->end(); ++it)
            if (*it == view)
            {
                list->erase(it);
                // The erase makes the iterator invalid, so this list's loop must stop here. One
                // erase is enough because AddView never adds a view twice.
                break;
            }
}

void NetworkManager::AddToAllViews(NetworkView* view)
{
    // Adding a view again changes nothing, so each view gets its per-player marks set once per
    // player.
    for (NetworkView* v : m_AllViews)
        if (v == view)
            return;
    m_AllViews.push_back(view);
}

void NetworkManager::RemoveFromAllViews(NetworkView* view)
{
    for (auto it = m_AllViews.begin(); it != m_AllViews.end(); ++it)
        if (*it == view)
        {
            m_AllViews.erase(it);
            return;
        }
}

// ---- life cycle ----

bool NetworkManager::StartServer(const std::string& bindHost, uint16_t port, int maxConnections)
{
    std::string error;
    // A peer that is already active is used as it stands; the bind host and port given here then
    // have no effect.
    if (!m_Peer->IsActive() && !m_Peer->Startup(maxConnections, bindHost, port, error))
    {
        LogError("Failed to initialize network interface. Is the listen port already in use? %s", error.c_str());
        return false;
    }
    m_PeerType = kNetworkServer;
    // The server is player 0, and clients are numbered from 1 by HandleClientInitRequest.
    m_PlayerID = 0;
    m_MaxConnections = maxConnections;
    m_EnabledSendingGroups = 0xFFFFFFFFu;
    m_Allocator.Initialize(50, m_MinimumAllocatableViewIDs, 0, 0);
    // The server takes a batch of view ids for itself before a client can ask for one.
    m_Allocator.AllocateBatch(0);
    SendScriptMessage(kOnServerInitialized, true, 0);
    return true;
}

// A return of 0 means only that the request was sent; the outcome comes later as a packet. -2
// stands for a proxy that is unset or cannot be reached, -3 for a failure of the peer or of the
// direct connection.
int NetworkManager::ConnectToServer(const std::string& host, uint16_t port, const std::string& password)
{
    // Left set, it would make HandleConnectionAccepted treat an acceptance from the facilitator's
    // address as the start of another punch-through.
    if (m_NatClientAttached)
        m_NatClientAttached = false;
    if (!m_Peer->IsActive())
    {
        std::string error;
        if (!m_Peer->Startup(1, "0.0.0.0", 0, error))
        {
            LogError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
            return -3;
        }
    }
    if (m_UseProxy)
    {
        // No default proxy host: an unset proxy cannot be resolved.
        if (m_ProxyAddress.binaryAddress == 0)
        {
            LogError("Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.");
            return -2;
        }
        if (!m_Peer->Connect(m_ProxyAddress.ToString(false), m_ProxyAddress.port, m_ProxyPassword))
        {
            LogError("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return -2;
        }
        LogInfo("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // The connection goes to the proxy, so the real server's address is kept for the init
        // request, which tells the proxy whom to reach.
        UdpAddress::FromString(host, port, m_ServerAddress);
        if (!password.empty())
            m_ConnectPassword = password;
    }
    else if (!m_Peer->Connect(host, port, password))
    {
        LogError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    LogInfo("Running as client. No player ID set yet.");
    return 0;
}

// Ends the session but keeps the views registered. It can be called when nothing is connected;
// scripts then get no message.
void NetworkManager::Disconnect(int timeoutMs, bool resetSettings)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
    {
        // The row removal travels on this manager's peer, so it must be sent before that peer is
        // shut down below.
        master->UnregisterHost();
        master->GetPeer().Shutdown(200);
    }
    m_Peer->Shutdown(timeoutMs);
    // Sent while the peer type and the player list still describe the old session, so handlers can
    // look at them.
    if (m_PeerType == kNetworkServer || m_PeerType == kNetworkClient)
        SendScriptMessage(kOnDisconnectedFromServer, true, kUdpIdDisconnectionNotification);
    if (resetSettings)
    {
        m_Peer->SetIncomingPassword("");
        m_IncomingPassword.clear();
    }
    m_Players.clear();
    m_PeerType = kNetworkDisconnected;
    m_QueueRunning = true;
    m_EnabledSendingGroups = 0;
    m_LevelPrefix = 0;
    m_RPCBuffer.clear();
    m_ServerAddress = UdpAddress();
    m_ConnectPassword.clear();
    m_PlayerID = -1;
    // The first client of the next session gets number 1 again, since the number is raised before
    // it is used.
    m_LastPlayerID = 0;
    // Lies before any clock reading from 0 on, so at the default rate the next session's first
    // state send need not wait for an interval.
    m_LastSendTime = -1.0f;
    m_WaitingForNat = false;
    m_UsedPlayerIndices.clear();
    // The views outlive the session. Without this reset they would count as already sent to the
    // next players and as owned by an address that is gone.
    for (NetworkView* v : m_AllViews)
    {
        v->ClearInitialStateSent();
        v->SetOwnerAddress(AddressZero(0));
    }
}

void NetworkManager::ShutdownOnQuit()
{
    InputManager* input = GetInputManagerIfExists();
    // Acts only when the application is really quitting, or has been asked to; otherwise the
    // session is left running.
    if (input == nullptr || !(input->GetShouldQuit() || input->GetShouldQuitRequested()))
        return;
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = 100;
    m_NatClientAttached = false;
    m_FacilitatorAddress = AddressZero(kDefaultFacilitatorPort);
    m_TesterAddress = AddressZero(kDefaultTesterPort);
    m_TesterResult = -1;
    m_MaxConnections = 0;
    if (m_Tester)
        m_Tester->peer->Shutdown(0);
    m_Tester.reset();
    // The worker thread is joined here too, so no ping is still running when the rest of the
    // program goes down.
    StopPingWorker();
    m_ProxyAddress = AddressZero(kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// ---- the frame update ----

void NetworkManager::UpdateFrame()
{
    RegisterNotedScriptRPCs();
    m_Packet = nullptr;
    // While the queue is stopped no packet is taken, so what has arrived stays in the peer until
    // it runs again.
    UdpPacket* packet = m_QueueRunning ? m_Peer->Receive() : nullptr;
    // Times are whole seconds and the test is strict, so the wait ends once the clock shows a
    // difference of 6. This comes before the packet is handled, so a pong taken in the same frame
    // no longer starts a connection.
    if (m_WaitingForNat && WallSeconds() - m_NatWaitStart > 5)
    {
        m_WaitingForNat = false;
        LogError("Unable to connect internally to NAT target(s), no response.");
        SendScriptMessage(kOnFailedToConnect, true, -5);
    }
    if (m_Tester)
        m_TesterResult = UpdateTester(*this, *m_Tester);
    // One ping runs at a time. A finished thread still has to be joined before the thread object
    // can run the next record.
    if (!m_PingQueue.empty() && !m_PingThread.IsRunning())
    {
        if (m_PingStarted)
            m_PingThread.WaitForExit(false);
        PingRecord* record = m_PingQueue.front();
        m_PingQueue.pop_front();
        m_PingStarted = true;
        m_PingThread.SetName("Ping worker");
        m_PingThread.Run(
            [](void* r) -> void* {
                RunPing(static_cast<PingRecord*>(r));
                return nullptr;
            },
            record);
        m_PingThread.SetPriority(2);
    }
    while (packet != nullptr)
    {
        m_Packet = packet;
        int id = packet->data.empty() ? 0 : packet->data[0];
        // A timestamped packet has its real id behind the marker byte and 8 bytes of time, at
        // index 9, so it needs at least 10 bytes. A shorter one keeps the timestamp id and ends up
        // as unhandled.
        if (id == kUdpIdTimestamp)
            id = packet->data.size() >= 10 ? packet->data[9] : int(kUdpIdTimestamp);
        MasterServerInterface* master = GetMasterServerInterfacePtr();
        // Registration uses this peer, so the master server's packets arrive among the players'
        // and must be diverted before HandlePacket would take, say, its acceptance for a game
        // server's.
        if (master != nullptr && master->IsMasterServerAddress(packet->sender))
            master->HandleMasterServerPacket(*packet);
        else
            HandlePacket(id);
        m_Peer->DeallocatePacket(packet);
        m_Packet = nullptr;
        // A handler may have stopped the queue. The packets behind this one then wait, so they are
        // not handled in a state the script is not ready for.
        if (!m_QueueRunning)
            break;
        packet = m_Peer->Receive();
    }
    if (!m_Peer->IsActive())
        return;
    float now = float((m_Realtime != nullptr ? m_Realtime : &DefaultRealtime)());
    SendStates(now);
}

void NetworkManager::SendStates(float now)
{
    // Does nothing until a full interval has passed since the last send: at 15 per second, with
    // the last send at 2.0, the next one needs a time above about 2.067.
    if (!(now > m_LastSendTime + 1.0f / m_Sendrate) || m_Players.empty())
        return;
    UdpAddress own = m_Peer->GetInternalAddress();
    // Walks a copy, so the loop stays valid even if the list of synchronised views changes while
    // states are being sent.
    for (NetworkView* v : std::vector<NetworkView*>(m_SyncViews))
    {
        if ((m_EnabledSendingGroups & (1u << (v->GetGroup() & 31))) == 0)
            continue;
        // A client sends only the views it owns, and only to the server. The server sends each
        // view in an enabled group, passing the owner's address along.
        if (m_PeerType == kNetworkClient)
        {
            if (v->GetOwnerAddress() == own)
                v->SendState(m_ServerAddress, false);
        }
        else if (m_PeerType == kNetworkServer)
            v->SendState(v->GetOwnerAddress(), true);
    }
    m_LastSendTime = now;
}

// Takes the same path as a received packet, except that it does not divert the master server's
// packets.
void NetworkManager::HandlePacketForTest(const UdpPacket& packet)
{
    m_Packet = &packet;
    int id = packet.data.empty() ? 0 : packet.data[0];
    if (id == kUdpIdTimestamp)
        id = packet.data.size() >= 10 ? packet.data[9] : int(kUdpIdTimestamp);
    HandlePacket(id);
    m_Packet = nullptr;
}

// ---- dispatch ----

void NetworkManager::HandlePacket(int id)
{
    // Expects m_Packet to be set. The id is passed separately because in a timestamped packet it
    // is not the first byte.
    const UdpPacket& packet = *m_Packet;
    const UdpAddress& sender = packet.sender;
    std::string from = sender.ToString();
    switch (id)
    {
    case kUdpIdInternal:
        return;
    case kUdpIdRpc:
    {
        std::string error = m_Peer->HandleRpcPacket(packet.data.data(), packet.data.size(), sender);
        if (!error.empty())
            LogError("%s", error.c_str());
        return;
    }
    case kUdpIdConnectionAccepted:
        HandleConnectionAccepted();
        return;
    case kUdpIdConnectionAttemptFailed:
        LogError("The connection request to %s failed. Are you sure the server can be connected to?", from.c_str());
        SendScriptMessage(kOnFailedToConnect, true, id);
        return;
    case kUdpIdAlreadyConnected:
        LogError("Failed to connect to %s because this system is already connected. This can occur when the network connection is disconnected too quickly for the remote system to receive the disconnect notification, for example when using Network.Disconnect(0).",
                 from.c_str());
        SendScriptMessage(kOnFailedToConnect, true, id);
        return;
    case kUdpIdNewIncomingConnection:
        // A connection coming in from the tester shows that this machine can be reached from
        // outside. That settles the test with result 2, and the sender is not treated as a player.
        if (m_Tester && sender == m_TesterAddress)
        {
            m_TesterResult = 2;
            m_Tester->result = 2;
            m_Tester->peer->Shutdown(200);
            return;
        }
        if (m_PeerType == kNetworkServer)
            LogInfo("New connection established (%s)", from.c_str());
        else
        {
            // Only a server accepts players, so on a client the connection is closed again at
            // once.
            m_Peer->CloseConnection(sender, true);
            LogError("New incoming connection but not a server.");
        }
        return;
    case kUdpIdNoFreeIncomingConnections:
        LogError("The system we attempted to connect to is not accepting new connections.");
        SendScriptMessage(kOnFailedToConnect, true, id);
        return;
    case kUdpIdDisconnectionNotification:
    case kUdpIdConnectionLost:
        HandleDisconnection(id);
        return;
    case 21:
        LogError("We preset an RSA public key which does not match what the system we connected to is using.");
        SendScriptMessage(kOnFailedToConnect, true, id);
        return;
    case 22:
        LogError("We are banned from the system we attempted to connect to.");
        SendScriptMessage(kOnFailedToConnect, true, id);
        return;
    case kUdpIdInvalidPassword:
        if (sender == m_ProxyAddress)
            LogError("The proxy server is using a password and has refused our connection because we did not set it correctly.");
        else
            LogError("The remote system is using a password and has refused our connection because we did not set the correct password.");
        SendScriptMessage(kOnFailedToConnect, true, id);
        return;
    case 26:
        LogError("A packet has been tampered with in transit.");
        return;
    case kUdpIdPong:
        LogPlain("Received pong from %s", from.c_str());
        // The first pong decides which address is connected to. The flag is cleared before
        // connecting, so pongs from the target's other addresses are only logged.
        if (m_WaitingForNat)
        {
            m_WaitingForNat = false;
            ConnectToServer(sender.ToString(false), sender.port, m_ConnectPassword);
        }
        return;
    case 69:
    case 71:
    case 73:
    case 74:
        HandleNatResult(id);
        return;
    case kNetStateUpdate:
    case kNetStateInitial:
        m_Scratch.Reset();
        // The whole packet, id included, is put in m_Scratch, where ReceiveState finds it through
        // the manager.
        m_Scratch.WriteBytes(packet.data.data(), packet.data.size());
        NetworkView::ReceiveState(*this, sender);
        return;
    case kNetClientInit:
        HandleClientInit();
        return;
    case kNetRemoveRPCs:
    {
        if (m_PeerType != kNetworkServer)
        {
            LogError("Unhandled message %d from %s", id, from.c_str());
            return;
        }
        UdpBitStream s(packet.data.data(), packet.data.size());
        s.IgnoreBits(8);
        int32_t player = 0;
        NetworkViewID viewID;
        uint32_t mask = 0;
        if (!s.Read(player) || !ReadNetworkViewID(s, viewID) || !s.Read(mask))
        {
            LogError("Malformed remove RPCs command from %s", from.c_str());
            return;
        }
        // A client may only remove its own calls.
        int own = FindPlayerIdByAddress(sender);
        // A player number of -1 means the sender itself. Player 3 may send 3 or -1, while 2 is
        // refused, as is any sender that is not a player.
        if (own == -1 || (player != own && player != -1))
        {
            LogError("Remove RPCs command from %s for player %d refused", from.c_str(), player);
            return;
        }
        RemoveBufferedRPCs(own, viewID, mask);
        return;
    }
    case kNetRequestClientInit:
        HandleClientInitRequest(nullptr);
        return;
    case kNetProxyRelayedMessage:
        HandleProxyRelayed();
        return;
    case kNetProxyServerInit:
        HandleProxyServerInit();
        return;
    default:
        LogError("Unhandled message %d from %s", id, from.c_str());
        return;
    }
}

// An acceptance can come from the proxy, the facilitator or a game server, and only the sender's
// address tells which. The first two are tested before the general case, which would otherwise
// send them a client init request.
void NetworkManager::HandleConnectionAccepted()
{
    const UdpAddress& sender = m_Packet->sender;
    if (m_PeerType == kNetworkServer && sender == m_ProxyAddress)
    {
        if (!m_UseProxy)
        {
            LogError("Connected to proxy server but proxy support not enabled.");
            return;
        }
        m_Scratch.Reset();
        m_Scratch.Write(uint8_t(kNetProxyServerInit));
        m_Scratch.Write(int32_t(1));
        if (!m_Peer->Send(m_Scratch, kHigh, kReliableOrdered, 0, m_ProxyAddress, false))
            LogError("Failed to send server init to proxy server.");
        LogInfo("Sending init req. to proxy server at %s", m_ProxyAddress.ToString().c_str());
        return;
    }
    if (sender == m_FacilitatorAddress && (m_PeerType == kNetworkServer || m_NatClientAttached))
    {
        LogInfo("Connected to facilitator at %s\n", sender.ToString().c_str());
        // For a server being connected to the facilitator is enough; a client also has to name the
        // target it wants to reach.
        if (m_PeerType != kNetworkServer)
        {
            LogInfo("Doing NAT punch through to %s using %s\n", m_NatTargetGuid.ToString().c_str(),
                    m_FacilitatorAddress.ToString().c_str());
            // Our kit's open-NAT request: [u8 70][u64 target GUID].
            UdpBitStream request;
            request.Write(uint8_t(70));
            request.Write(uint64_t(m_NatTargetGuid.value));
            m_Peer->Send(request, kHigh, kReliableOrdered, 0, m_FacilitatorAddress, false);
        }
        return;
    }
    // The client hand-shake's first step.
    m_Scratch.Reset();
    bool sent;
    if (m_UseProxy)
    {
        m_Scratch.Write(uint8_t(kNetProxyClientInitRequest));
        m_Scratch.Write(int32_t(1));
        uint32_t inverted = ~m_ServerAddress.binaryAddress;
        m_Scratch.WriteBytes(reinterpret_cast<const uint8_t*>(&inverted), 4);
        m_Scratch.Write(uint16_t(m_ServerAddress.port));
        // One bit says whether a password follows, so an empty one costs a single bit; otherwise a
        // 64-bit length comes before the characters.
        if (m_ConnectPassword.empty())
            m_Scratch.Write0();
        else
        {
            m_Scratch.Write1();
            m_Scratch.Write(uint64_t(m_ConnectPassword.size()));
            m_Scratch.WriteBytes(reinterpret_cast<const uint8_t*>(m_ConnectPassword.data()), m_ConnectPassword.size());
        }
        m_Scratch.Write(m_NatClientAttached);
        m_Scratch.Write(int32_t(1));
        LogInfo("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
        sent = m_Peer->Send(m_Scratch, kHigh, kReliableOrdered, 0, sender, false);
    }
    else
    {
        m_Scratch.Write(uint8_t(kNetRequestClientInit));
        m_Scratch.Write(int32_t(1));
        // From here on the address that really answered counts as the server, and HandleClientInit
        // accepts the init from no other.
        m_ServerAddress = sender;
        sent = m_Peer->Send(m_Scratch, kHigh, kReliableOrdered, 0, sender, false);
    }
    if (!sent)
        LogError("Failed to send client init to server.");
    LogInfo("Connected to %s\n", sender.ToString().c_str());
}

// ---- the hand-shake ----

void NetworkManager::HandleClientInitRequest(const UdpAddress* relayedAddress)
{
    // The server's half of the hand-shake: it creates the player and answers with its numbers and
    // view ids. A relayed request gives the player's address as the argument, while the packet's
    // sender is then the proxy.
    const UdpPacket& packet = *m_Packet;
    if (m_PeerType != kNetworkServer)
    {
        LogError("Unhandled message %d from %s", int(kNetRequestClientInit), packet.sender.ToString().c_str());
        return;
    }
    UdpAddress address = relayedAddress != nullptr ? *relayedAddress : packet.sender;
    // Refused before a number, a slot or view ids are taken, so a repeated request uses up
    // nothing.
    if (FindPlayerByAddress(address) != nullptr)
    {
        LogError("Client init request from %s, which is already a player, ignored", address.ToString().c_str());
        return;
    }
    UdpBitStream in(packet.data.data(), packet.data.size());
    in.IgnoreBits(relayedAddress != nullptr ? 0 : 8);
    if (relayedAddress != nullptr)
        in.SetReadOffset(m_Scratch.GetReadOffset());
    int32_t version = 0;
    in.Read(version);
    int newID = ++m_LastPlayerID;
    LogFull("Network protocol version %d connected", version);
    m_Scratch.Reset();
    NetworkPlayerRecord record;
    record.playerID = newID;
    record.index = AllocatePlayerIndex();
    record.guid = packet.guid.IsUnassigned() ? m_Peer->GetGuidFromAddress(packet.sender).ToString()
                                             : packet.guid.ToString();
    if (relayedAddress != nullptr)
    {
        record.address = *relayedAddress;
        record.relayed = true;
        LogInfo("Registering new proxied client %s", relayedAddress->ToString().c_str());
        // The prefix tells the proxy which client the answer is for; what follows it is laid out
        // as for a direct client.
        m_Scratch.Write(uint8_t(kNetProxyRelayToPlayer));
        uint32_t inverted = ~relayedAddress->binaryAddress;
        m_Scratch.WriteBytes(reinterpret_cast<const uint8_t*>(&inverted), 4);
        m_Scratch.Write(uint16_t(relayedAddress->port));
    }
    else
        record.address = packet.sender;
    m_Players.push_back(record);
    uint32_t batchSize = m_Allocator.GetBatchSize();
    // Rounds up to enough whole batches for the required ids: for 100 ids in batches of 50, 99 /
    // 50 + 1 = 2. A batch size of 0 must not reach the division, so it gives 1.
    uint32_t count = batchSize == 0 ? 1u : uint32_t(m_MinimumAllocatableViewIDs - 1) / batchSize + 1u;
    m_Scratch.Write(uint8_t(kNetClientInit));
    m_Scratch.Write(int32_t(1));
    m_Scratch.Write(int32_t(m_PlayerID));
    m_Scratch.Write(int32_t(newID));
    m_Scratch.Write(uint32_t(batchSize));
    m_Scratch.Write(uint32_t(count));
    for (uint32_t i = 0; i < count; ++i)
        m_Scratch.Write(uint32_t(m_Allocator.AllocateBatch(newID)));
    LogFull("Allocated %d batches of size %d for player %d", int(count), int(batchSize), newID);
    // The answer goes to the packet's sender, which is the proxy for a relayed client;
    // record.address would be wrong there.
    if (m_Peer->Send(m_Scratch, kHigh, kReliableOrdered, 0, packet.sender, false))
        LogInfo("Sent initalization to player %d", newID);
    else
        LogError("Failed to send initialization message to new client");
    // The buffered calls go after the init message, which gives the client its player number, and
    // scripts hear of the player last, when its record is complete.
    SendBufferTo(m_Players.back());
    SendScriptMessage(kOnPlayerConnected, true, newID);
}

void NetworkManager::HandleClientInit()
{
    const UdpPacket& packet = *m_Packet;
    // Only the server we connected to may initialise us (or the proxy for it).
    UdpAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    if (m_PeerType == kNetworkServer || packet.sender != expected)
    {
        LogError("Client init from %s, which is not the server, ignored", packet.sender.ToString().c_str());
        return;
    }
    m_Scratch.Reset();
    m_Scratch.WriteBytes(packet.data.data(), packet.data.size());
    m_Scratch.IgnoreBits(8);
    int32_t ignored = 0, serverPlayer = 0, ownPlayer = 0;
    uint32_t batchSize = 0, count = 0;
    // The number of batches comes from the packet, so it is checked against what is left before
    // the loop runs: 2 batches need 64 unread bits. Nothing of the session has been changed up to
    // here.
    if (!m_Scratch.Read(ignored) || !m_Scratch.Read(serverPlayer) || !m_Scratch.Read(ownPlayer) ||
        !m_Scratch.Read(batchSize) || !m_Scratch.Read(count) || m_Scratch.GetNumberOfUnreadBits() < size_t(count) * 32)
    {
        LogError("Malformed client init from %s", packet.sender.ToString().c_str());
        return;
    }
    m_PlayerID = ownPlayer;
    m_Allocator.Initialize(batchSize, m_MinimumAllocatableViewIDs, serverPlayer, ownPlayer);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t batch = 0;
        m_Scratch.Read(batch);
        m_Allocator.AddBatch(batch);
    }
    // A client knows one player record, the server's, so SendStates and the address lookups work
    // on a list of one.
    m_Players.clear();
    NetworkPlayerRecord server;
    server.playerID = serverPlayer;
    server.index = 0;
    server.address = packet.sender;
    m_Players.push_back(server);
    m_PeerType = kNetworkClient;
    m_EnabledSendingGroups = 0xFFFFFFFFu;
    // Through a proxy, later sends and the check for a lost server go by the proxy's address,
    // since that is where the connection ends.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Comes after the player number, the view ids and the peer type are set, so a handler can
    // already use the connection.
    SendScriptMessage(kOnConnectedToServer, false, 0);
    LogInfo("Set player ID to %d\n", ownPlayer);
}

// ---- disconnection ----

void NetworkManager::HandleDisconnection(int id)
{
    // The order of the tests matters: tester, facilitator and proxy also hold connections to this
    // peer, and must be sorted out before the rest is taken for a player or the server.
    const UdpAddress& sender = m_Packet->sender;
    // These are the former master server and facilitator, which were left on purpose after a
    // redirection.
    if (m_PeerType == kNetworkServer && (sender == m_IgnoredAddresses[0] || sender == m_IgnoredAddresses[1]))
        return;
    if (sender == m_TesterAddress)
        return;
    // A server needs the facilitator to stay reachable for punch-through, so it reconnects at once
    // and tells no script.
    if (sender == m_FacilitatorAddress && m_PeerType == kNetworkServer)
    {
        if (m_Peer->Connect(sender.ToString(false), sender.port, ""))
            LogPlain("Connection lost to NAT facilitator, reconnecting.\n");
        else
            LogError("Failed to reconnect to NAT facilitator at %s\n", sender.ToString().c_str());
        return;
    }
    if (sender == m_ProxyAddress)
    {
        LogFull("Lost connection to proxy server at %s", sender.ToString().c_str());
        if (m_PeerType == kNetworkClient)
            SendScriptMessage(kOnDisconnectedFromServer, true, id);
        return;
    }
    if (m_PeerType == kNetworkServer)
    {
        LogInfo("A client has disconnected from this server. Player ID %d, IP %s", FindPlayerIdByAddress(sender),
                sender.ToString().c_str());
        HandlePlayerLeft(sender);
    }
    else if (m_PeerType == kNetworkClient && sender == m_ServerAddress)
    {
        LogPlain("The server has disconnected from the client. Most likely the server has shut down.");
        HandleServerLost(id);
    }
    else
        LogError("Disconnection notice from %s, which is not the server, ignored", sender.ToString().c_str());
}

void NetworkManager::HandlePlayerLeft(const UdpAddress& address)
{
    NetworkPlayerRecord* p = FindPlayerByAddress(address);
    if (p == nullptr)
    {
        LogError("A client which was not in the connected player list disconnected. ???");
        return;
    }
    int id = p->playerID;
    // The record is marked but stays in the list during the message, so handlers can still look up
    // the player who is leaving.
    p->closing = true;
    SendScriptMessage(kOnPlayerDisconnected, true, id);
    // The list is searched again by address instead of using p, which may no longer be valid if a
    // handler changed the list. The slot is freed before the record that holds its number goes.
    for (auto it = m_Players.begin(); it != m_Players.end();)
    {
        if (it->address == address)
        {
            ReleasePlayerIndex(it->index);
            it = m_Players.erase(it);
        }
        else
            ++it;
    }
}

// The message goes out before the state is reset, so handlers still see a client with its server
// listed.
void NetworkManager::HandleServerLost(int reason)
{
    SendScriptMessage(kOnDisconnectedFromServer, true, reason);
    m_PeerType = kNetworkDisconnected;
    m_Players.clear();
}

// ---- proxy ----

void NetworkManager::HandleProxyServerInit()
{
    const UdpPacket& packet = *m_Packet;
    if (m_PeerType != kNetworkServer || packet.sender != m_ProxyAddress)
    {
        LogError("Unhandled message %d from %s", int(kNetProxyServerInit), packet.sender.ToString().c_str());
        return;
    }
    UdpBitStream s(packet.data.data(), packet.data.size());
    s.IgnoreBits(8);
    uint32_t version = 0;
    uint16_t port = 0;
    if (!s.Read(version) || !s.Read(port))
    {
        LogError("Malformed proxy answer from %s", packet.sender.ToString().c_str());
        return;
    }
    LogFull("Proxy version %d", int(version));
    // Port 0 means that the proxy had none free. Scripts get the same message either way, with -2
    // when the relay is ready and -1 when it is not.
    if (port != 0)
    {
        m_RelayPort = port;
        LogFull("Successfully initialized relay service from proxy server. Using port %u.", unsigned(port));
        SendScriptMessage(kOnServerInitialized, true, -2);
    }
    else
    {
        LogFull("Failed to initialize relay service from proxy server. No available ports reported.");
        SendScriptMessage(kOnServerInitialized, true, -1);
    }
}

void NetworkManager::HandleProxyRelayed()
{
    const UdpPacket& packet = *m_Packet;
    // The shortest relayed message is 8 bytes: the id, 4 bytes of address, 2 of port and the inner
    // message's id at index 7.
    if (m_PeerType != kNetworkServer || packet.sender != m_ProxyAddress || packet.data.size() < 8)
    {
        LogError("Unhandled message %d from %s", int(kNetProxyRelayedMessage), packet.sender.ToString().c_str());
        return;
    }
    UdpAddress player;
    uint32_t inverted;
    std::memcpy(&inverted, packet.data.data() + 1, 4);
    player.binaryAddress = ~inverted;
    player.port = uint16_t((packet.data[5] << 8) | packet.data[6]);
    int id = packet.data[7];
    // The inner message starts at 7, so behind a timestamp its real id is at 7 + 9 = 16.
    if (id == kUdpIdTimestamp)
        id = packet.data.size() > 16 ? packet.data[16] : int(kUdpIdTimestamp);
    switch (id)
    {
    case kUdpIdRpc:
    {
        // The inner message is handed on without the 7-byte prefix and with the player's own
        // address as sender, so the call is handled as if it had come directly.
        std::string error = m_Peer->HandleRpcPacket(packet.data.data() + 7, packet.data.size() - 7, player);
        if (!error.empty())
            LogError("Error receiving proxy RPC: %s", error.c_str());
        return;
    }
    case kUdpIdDisconnectionNotification:
        LogInfo("A proxied client has disconnected from this server. Player ID %d, IP %s",
                FindPlayerIdByAddress(player), player.ToString().c_str());
        // The client had no connection of its own to this peer, so the relayed notice is what
        // removes its player record.
        HandlePlayerLeft(player);
        return;
    case kNetStateUpdate:
    case kNetStateInitial:
        LogFull("State update from client %s, through proxy", player.ToString().c_str());
        m_Scratch.Reset();
        m_Scratch.WriteBytes(packet.data.data() + 7, packet.data.size() - 7);
        NetworkView::ReceiveState(*this, player);
        return;
    case kNetRequestClientInit:
    {
        m_Scratch.Reset();
        m_Scratch.WriteBytes(packet.data.data(), packet.data.size());
        // Skips the 7-byte prefix and the inner id. Reading the version then leaves m_Scratch at
        // bit 96, which is where HandleClientInitRequest goes on.
        m_Scratch.IgnoreBits(8 * 8);
        uint32_t version = 0;
        if (!m_Scratch.Read(version))
        {
            LogError("Malformed relayed client init request from %s", player.ToString().c_str());
            return;
        }
        LogFull("Proxy version %d", int(version));
        HandleClientInitRequest(&player);
        return;
    }
    default:
        LogError("Unhandled relayed message %d from %s", id, player.ToString().c_str());
        return;
    }
}
