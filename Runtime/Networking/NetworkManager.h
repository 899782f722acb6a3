#pragma once

// NetworkManager (global manager, type id 149, manager-context slot 13): the
// engine's built-in multiplayer networking over one peer of our UDP kit. It
// plays one of three roles (none, server, client), keeps the connected
// players, hands out player ids and view-id batches, drives state sends of
// the network views at m_Sendrate per second of real time and tells scripts
// about connections through messages to every active game object.
//
// Engine message ids on the wire (byte 0, or byte 9 behind the kit's
// timestamp marker 27): 127 state update, 128 initial state, 129 client
// init, 130 remove buffered calls, 131 client init request, 132-136 proxy.
// Main thread only; the update runs on player-loop hook 57 in play mode.
//
// Sections: players and queries; life cycle; the frame update and
// dispatch; the hand-shake; disconnection; logging.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Networking/NetworkNAT.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Networking/NetworkViewIDAllocator.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/GUID.h"
#include "platform/udp/UdpPeer.h"

class GameObject;
class NetworkView;
struct MessageRecord;

enum NetworkPeerType
{
    kNetworkDisconnected = 0,
    kNetworkServer = 1,
    kNetworkClient = 2,
};

enum NetworkMessageId : uint8_t
{
    kNetStateUpdate = 127,
    kNetStateInitial = 128,
    kNetClientInit = 129,
    kNetRemoveRPCs = 130,
    kNetRequestClientInit = 131,
    kNetProxyClientInitRequest = 132,
    kNetProxyClientState = 133,
    kNetProxyRelayToPlayer = 134,
    kNetProxyRelayedMessage = 135,
    kNetProxyServerInit = 136,
};

struct NetworkPlayerRecord
{
    int32_t playerID = -1;
    int32_t index = 0;
    UdpAddress address;
    uint32_t receivingGroups = 0xFFFFFFFFu;
    uint32_t sendingGroups = 0xFFFFFFFFu;
    bool closing = false;
    bool relayed = false;
    std::string guid;
};

// The serialized asset GUID (four unsigned words).
struct NetworkAssetGUID
{
    uint32_t data[4] = {0, 0, 0, 0};
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
    bool operator<(const NetworkAssetGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        return false;
    }
};

// The asset-to-prefab map as stored: a repeated key keeps its first prefab.
struct NetworkAssetToPrefab : std::map<NetworkAssetGUID, PPtr<GameObject>>
{
};

template <> struct SerializeTraits<NetworkAssetToPrefab>
{
    static constexpr SerializeKind kKind = kSerializeMap;
    typedef SerializePair<NetworkAssetGUID, PPtr<GameObject>> value_type;
    static const char* GetTypeString() { return "map"; }
    static void Clear(NetworkAssetToPrefab& c) { c.clear(); }
    static void Insert(NetworkAssetToPrefab& c, value_type& entry)
    {
        c.emplace(entry.first, entry.second);
    }
};

struct BufferedRPC
{
    std::string name;
    int32_t playerID = -1;
    NetworkViewID viewID;
    int32_t group = 0;
    UdpBitStream data;
};

class NetworkManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NetworkManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kDefaultFacilitatorPort = 50005,
        kDefaultTesterPort = 10737,
        kDefaultProxyPort = 10746,
        kMaxBufferedRPCsPerPlayer = 1024,
    };

    explicit NetworkManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~NetworkManager() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void Reset() override;
    bool ReservedQuery() const override { return true; }
    void QuitHook() override { ShutdownOnQuit(); }
    void FrameHook() override { UpdateFrame(); }

    // ---- life cycle ----
    void UpdateFrame();
    void ShutdownOnQuit();
    void Disconnect(int timeoutMs, bool resetSettings);
    // 0, -2 (the proxy refused), -3 (the kit refused). Starts the peer on
    // an ephemeral port first when it is not running.
    int ConnectToServer(const std::string& host, uint16_t port, const std::string& password);
    // The server start (not a script entry point here; tests and tools):
    // listens on (bindHost, port), player id 0, peer type 1.
    bool StartServer(const std::string& bindHost, uint16_t port, int maxConnections);

    // ---- dispatch ----
    // Handles the current packet (set by the update, or by tests through
    // HandlePacketForTest) by its message id.
    void HandlePacket(int id);
    void HandlePacketForTest(const UdpPacket& packet);

    // ---- players and queries ----
    int FindPlayerIdByAddress(const UdpAddress& address) const;
    NetworkPlayerRecord* FindPlayerByAddress(const UdpAddress& address);
    NetworkPlayerRecord* FindPlayerByID(int playerID);
    bool IsSendingGroupEnabled(const UdpAddress& address, int group);
    const std::vector<NetworkPlayerRecord>& GetPlayers() const { return m_Players; }
    NetworkView* ViewIDToNetworkView(const NetworkViewID& viewID);
    int AllocatePlayerIndex();

    UdpPeer& GetPeer() { return *m_Peer; }
    UdpBitStream& GetScratchStream() { return m_Scratch; }
    const UdpAddress& GetServerAddress() const { return m_ServerAddress; }
    UdpAddress GetOwnAddress() const { return m_Peer->GetInternalAddress(); }
    int GetPeerType() const { return m_PeerType; }
    int GetPlayerID() const { return m_PlayerID; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    bool UsesProxy() const { return m_UseProxy; }
    const UdpAddress& GetProxyAddress() const { return m_ProxyAddress; }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_Allocator; }
    uint32_t GetEnabledSendingGroups() const { return m_EnabledSendingGroups; }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    const NetworkAssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    const UdpAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    // A master-server redirection: the previous facilitator becomes the
    // second ignored address; the peer leaves it and, when it was
    // connected, connects to the new one.
    void ChangeFacilitator(const UdpAddress& facilitator);
    // 0: the previous master server, 1: the previous facilitator.
    void SetIgnoredAddress(int which, const UdpAddress& address) { m_IgnoredAddresses[which & 1] = address; }
    const UdpAddress& GetIgnoredAddress(int which) const { return m_IgnoredAddresses[which & 1]; }
    // As loading does: a GUID already present keeps its first prefab.
    void AddAssetPrefab(const NetworkAssetGUID& guid, GameObject* prefab);
    const std::map<int32_t, NetworkAssetGUID>& GetPrefabIndex() const { return m_PrefabIndex; }
    std::vector<BufferedRPC>& GetRPCBuffer() { return m_RPCBuffer; }

    // ---- tester, ping, NAT (NetworkNAT.cpp) ----
    // Starts a test against (host, port): mode 1 the NAT test, else the port
    // test. False when the tester's peer cannot start or connect.
    bool StartConnectionTest(const std::string& host, uint16_t port, int testMode);
    int GetTesterResult() const { return m_TesterResult; }
    ConnectionTester* GetTester() { return m_Tester.get(); }
    // Queues a ping; the record stays valid while the caller holds it.
    PingRecord* QueuePing(const std::string& address);
    void AttachNatClient(const UdpAddress& facilitator, UdpGuid target);
    void SetWaitingForNatAnswer(long wallSeconds)
    {
        m_WaitingForNat = true;
        m_NatWaitStart = wallSeconds;
    }
    bool IsWaitingForNatAnswer() const { return m_WaitingForNat; }
    uint16_t GetRelayPort() const { return m_RelayPort; }
    int GetMaxConnections() const { return m_MaxConnections; }
    bool HasIncomingPassword() const { return !m_IncomingPassword.empty(); }
    void SetIncomingPassword(const std::string& password)
    {
        m_IncomingPassword = password;
        m_Peer->SetIncomingPassword(password);
    }
    bool IsNatClientAttached() const { return m_NatClientAttached; }
    void SetProxy(const UdpAddress& address, bool use, const std::string& password)
    {
        m_ProxyAddress = address;
        m_UseProxy = use;
        m_ProxyPassword = password;
    }

    // ---- the NetworkPlayer queries (-2 names the proxy on a server using it) ----
    std::string GetIPAddress(int playerID);
    int GetPort(int playerID);
    std::string GetGUID(int playerID);
    std::string GetLocalGUID() const { return m_Peer->GetGuid().ToString(); }
    std::string GetExternalIP() const { return m_Peer->GetExternalAddress().ToString(false); }
    int GetExternalPort() const { return m_Peer->GetExternalAddress().port; }
    int GetLocalPort() const { return m_Peer->IsActive() ? m_Peer->GetInternalAddress().port : 0; }
    // This machine's IPv4 address from its interfaces (a non-loopback one
    // first); "" when it has none.
    // This machine's address towards the probe host (a UDP socket connected
    // to its port 80, nothing sent), else the first address of its
    // interfaces (loopback last).
    static std::string GetLocalIP();
    // The outside host GetLocalIP aims at (IPv4 text); none by default, so
    // nothing is aimed at a host nobody configured.
    static void SetLocalIPProbeHost(const std::string& host);

    // ---- views (Runtime/Networking/NetworkView) ----
    void AddView(NetworkView* view, bool synchronised);
    void RemoveView(NetworkView* view);
    void AddToAllViews(NetworkView* view);
    void RemoveFromAllViews(NetworkView* view);
    const std::vector<NetworkView*>& GetAllViews() const { return m_AllViews; }
    const std::vector<NetworkView*>& GetSynchronisedViews() const { return m_SyncViews; }

    // ---- remote calls (NetworkRPC.cpp) ----
    void SendToPlayers(const std::string& name, const UdpBitStream& data, int priority, const UdpAddress& excluded,
                       const uint64_t* timestamp, int group);
    void RelayToPlayer(const std::string& name, const UdpBitStream& data, int target);
    void RelayAndBuffer(const std::string& name, int mode, const NetworkViewID& viewID, int group, uint64_t timestamp,
                        const UdpAddress& sender, const UdpBitStream& data);
    void AddToBuffer(const std::string& name, int playerID, const NetworkViewID& viewID, int group,
                     const UdpBitStream& data);
    void SendBufferTo(const NetworkPlayerRecord& player);
    // A call to a player behind the proxy: [134][address, bit-inverted]
    // [port][name, compressed][call data], sent to the proxy.
    bool SendProxiedRpc(const std::string& name, const UdpBitStream& data, int priority,
                        const NetworkPlayerRecord& player);
    void RemoveBufferedRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask);
    // Registers a script method name with the kit (the RPC attribute).
    void RegisterScriptRPC(const std::string& name);
    // Registers the names NoteScriptRPCName gathered since the last call.
    void RegisterNotedScriptRPCs();

    // ---- logging: errors unless the level is negative, info at 1, full at 2 ----
    void LogError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void LogInfo(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void LogFull(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void LogPlain(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // Real time since start-up; the time manager's, or a test's.
    void SetRealtimeSource(double (*source)()) { m_Realtime = source; }
    // Where script messages go besides the broadcast (tests watch them).
    typedef void (*MessageObserver)(const MessageRecord& message, bool hasValue, int value);
    static void SetMessageObserver(MessageObserver observer);
    void SendScriptMessage(const MessageRecord& message, bool hasValue, int value);

    const UdpPacket* GetCurrentPacket() const { return m_Packet; }

private:
    void HandleClientInitRequest(const UdpAddress* relayedAddress);
    void HandleClientInit();
    void HandlePlayerLeft(const UdpAddress& address);
    void HandleServerLost(int reason);
    void HandleConnectionAccepted();
    void HandleDisconnection(int id);
    void HandleProxyRelayed();
    void HandleProxyServerInit();
    void SendStates(float now);
    void ReleasePlayerIndex(int index);
    void RebuildPrefabIndex();

    bool m_QueueRunning = true;
    float m_Sendrate = 15.0f;
    float m_LastSendTime = -1.0f;
    int m_PeerType = kNetworkDisconnected;
    int m_PlayerID = -1;
    int m_LastPlayerID = 0;
    int m_MinimumAllocatableViewIDs = 100;
    std::unique_ptr<UdpPeer> m_Peer;
    size_t m_NotedRPCsRegistered = 0;
    const UdpPacket* m_Packet = nullptr;
    int m_LevelPrefix = 0;
    UdpBitStream m_Scratch;
    UdpAddress m_ServerAddress;
    std::string m_ConnectPassword;
    UdpGuid m_NatTargetGuid;
    std::vector<NetworkView*> m_SyncViews;
    std::vector<NetworkView*> m_UnsyncViews;
    std::vector<NetworkView*> m_AllViews;
    std::vector<NetworkPlayerRecord> m_Players;
    int m_DebugLevel = 0;
    NetworkViewIDAllocator m_Allocator;
    uint32_t m_EnabledSendingGroups = 0;
    bool m_NatClientAttached = false;
    UdpAddress m_FacilitatorAddress;
    bool m_WaitingForNat = false;
    long m_NatWaitStart = 0;
    UdpAddress m_IgnoredAddresses[2];
    std::vector<bool> m_UsedPlayerIndices;
    int m_TesterResult = -1;
    UdpAddress m_TesterAddress;
    int m_MaxConnections = 0;
    UdpAddress m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    NetworkAssetToPrefab m_AssetToPrefab;
    std::map<int32_t, NetworkAssetGUID> m_PrefabIndex;
    std::vector<BufferedRPC> m_RPCBuffer;
    double (*m_Realtime)() = nullptr;
    std::unique_ptr<ConnectionTester> m_Tester;
    std::string m_IncomingPassword;
    std::deque<PingRecord*> m_PingQueue;
    PingRecord* m_PingRunning = nullptr;
    Thread m_PingThread;
    bool m_PingStarted = false;
    void StopPingWorker();
    void HandleNatResult(int id);
};

NetworkManager* GetNetworkManagerPtr();
// The module's classes (NetworkManager, NetworkView, MasterServerInterface)
// and the update services of hooks 57 and 58.
void RegisterNetworkingModuleClasses();
