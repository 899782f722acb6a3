/*
 * Carries remote calls between peers: incoming calls are decoded, checked, passed on to other
 * players by the server, buffered for those who join later, and run. The kit enters through
 * handlers that get the manager as their user pointer; script calls share one handler, which reads
 * the call's mode and leaves the arguments to the installed invoke hook. Outgoing copies go
 * straight to a player or, for a relayed one, wrapped for the proxy, where only the unread part of
 * a stream is sent, so read positions matter. Script names wait in a mutex-guarded list until each
 * manager registers them.
 */
#include "Runtime/Networking/NetworkRPC.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "Runtime/Behaviours/CloneObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkPacker.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Both hooks are process-wide, not per manager; null means none is installed, and the handlers
// test for it before calling.
NetworkRPCInvokeHook g_Invoke = nullptr;
NetworkInstantiateHook g_Instantiated = nullptr;

// Names only grow: a manager remembers how many it has registered.
std::mutex g_NotedMutex;
std::vector<std::string> g_NotedNames;
// Size of the list, readable without the mutex. It is stored only after the name has been added,
// so a reader never learns of a name that is not there yet.
std::atomic<size_t> g_NotedCount{0};

// Rounds the bit length up to whole bytes: a call of 13 bits gives (13 + 7) / 8 = 2 bytes, so up
// to 7 padding bits can count as unread data.
UdpBitStream WrapCall(const UdpRpcCall& call)
{
    return UdpBitStream(call.data, (call.bits + 7) / 8);
}

// Takes a batch of view ids from the server into the allocator. pendingBatchRequests goes down
// only together with an added batch; a refused call leaves both as they were.
void ReceiveViewIDBatch(const UdpRpcCall& call, void* user)
{
    NetworkManager& m = *static_cast<NetworkManager*>(user);
    UdpBitStream s = WrapCall(call);
    uint32_t batch = 0;
    if (!s.Read(batch) || call.sender != m.GetServerAddress())
    {
        m.LogError("Failed receiving RPC batch index");
        return;
    }
    m.GetViewIDAllocator().AddBatch(batch);
    --m.GetViewIDAllocator().pendingBatchRequests;
}

// Server side of the batch exchange. The batch is allocated under the caller's player id, so an
// address that maps to -1 cannot get one. The reply is the single uint32 that ReceiveViewIDBatch
// reads.
void RequestViewIDBatch(const UdpRpcCall& call, void* user)
{
    NetworkManager& m = *static_cast<NetworkManager*>(user);
    int player = m.FindPlayerIdByAddress(call.sender);
    if (player == -1 || m.GetPeerType() != kNetworkServer)
    {
        m.LogError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    uint32_t batch = m.GetViewIDAllocator().AllocateBatch(player);
    UdpBitStream out;
    out.Write(batch);
    if (m.GetPeer().Rpc("__RPCReceiveViewIDBatch", &out, kUdpHigh, kUdpReliableOrdered, 0, call.sender, false,
                        nullptr))
        m.LogFull("Sent batch %d of size %d to %d\n", int(batch), int(m.GetViewIDAllocator().GetBatchSize()), player);
    else
        m.LogError("Failed to send RPC batch to client!");
}

// Destroys the game object of the named view and, on the server, passes the call on. Ownership is
// judged by the address stored in the view, which NetworkView::SetViewID derives from the id.
void NetworkDestroy(const UdpRpcCall& call, void* user)
{
    NetworkManager& m = *static_cast<NetworkManager*>(user);
    UdpBitStream s = WrapCall(call);
    NetworkViewID viewID;
    if (!ReadNetworkViewID(s, viewID))
    {
        m.LogError("Malformed Network.Destroy call from %s", call.sender.ToString().c_str());
        return;
    }
    m.LogFull("Network destroying view ID '%s'", viewID.ToString().c_str());
    NetworkView* view = m.ViewIDToNetworkView(viewID);
    int group = 0;
    if (view != nullptr)
    {
        // A server destroys (and relays) only what the caller owns; a client
        // takes destruction only from the server.
        bool allowed = m.GetPeerType() == kNetworkServer ? view->GetOwnerAddress() == call.sender
                                                         : call.sender == m.GetServerAddress();
        if (!allowed)
        {
            m.LogError("Network.Destroy of view '%s' from %s, which does not own it, refused",
                       viewID.ToString().c_str(), call.sender.ToString().c_str());
            return;
        }
        // Read before the destruction, because the view goes away with its game object and the
        // relay below still needs the group.
        group = view->GetGroup();
        if (GameObject* go = view->GetGameObjectPtr())
            DestroyObjectChecked(go, false);
    }
    else
        m.LogError("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                   viewID.ToString().c_str());
    if (m.GetPeerType() == kNetworkServer)
    {
        // Reading the id has moved the read position past it. Without the rewind SendProxiedRpc,
        // which copies only unread data, would send relayed players a call without its view id.
        s.ResetReadPointer();
        m.SendToPlayers("__RPCNetworkDestroy", s, kUdpHigh, call.sender, nullptr, group);
    }
}

// Depth first: each view of a game object in component order, then its
// children. False when a view found no id left.
bool AssignViewIDs(Transform& node, const std::vector<NetworkViewID>& ids, size_t& next)
{
    // The ids carry no hint of their view, so this order must match the one they were written in:
    // with ids A, B, C, a root with two views and a child with one, the root gets A and B and the
    // child C.
    GameObject& go = node.GetGameObject();
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Zazav::Component* c = go.GetComponentAtIndex(i);
        if (c == nullptr || !c->Is<NetworkView>())
            continue;
        // next is shared by the whole recursion, so running out here ends the walk at every level.
        if (next >= ids.size())
            return false;
        static_cast<NetworkView*>(c)->SetViewID(ids[next++]);
    }
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (!AssignViewIDs(*node.GetChild(i), ids, next))
            return false;
    return true;
}

// [int32 group][4 x int32 GUID][byte component, 255 the game object]
// [Vector3 position][Quaternion rotation][int32 count][count view ids].
void InstantiateFromCall(NetworkManager& m, UdpBitStream& s, const UdpRpcCall& call)
{
    // No previous and no new baseline: a buffered call may reach a player who has seen nothing
    // before, so it has to decode by itself.
    NetworkPacker packer(s, nullptr, nullptr, true);
    int32_t group = 0;
    packer.Serialize(group);
    NetworkAssetGUID guid;
    for (uint32_t& word : guid.data)
    {
        // The packer has no uint32_t overload. The word travels as int32_t and the cast back keeps
        // its bits: -1 becomes 0xFFFFFFFF.
        int32_t w = 0;
        packer.Serialize(w);
        word = uint32_t(w);
    }
    uint8_t component = 0;
    packer.Serialize(component);
    Vector3f position;
    Quaternionf rotation;
    for (float* f : {&position.x, &position.y, &position.z, &rotation.x, &rotation.y, &rotation.z, &rotation.w})
        packer.Serialize(*f, 0.0f);
    // Bounded before it sizes the vector: with 160 unread bits at most 160 / 16 = 10 ids are
    // accepted, and a negative count is turned away before the cast to size_t.
    int32_t count = 0;
    packer.Serialize(count);
    // Each id takes at least 16 bits: a count the data cannot hold is forged.
    if (!packer.IsOk() || count < 0 || size_t(count) > s.GetNumberOfUnreadBits() / 16)
    {
        m.LogError("Malformed Network.Instantiate call from %s", call.sender.ToString().c_str());
        return;
    }
    std::vector<NetworkViewID> ids(static_cast<size_t>(count));
    for (NetworkViewID& id : ids)
        packer.Serialize(id);
    // The count was checked against the smallest size of an id, so the data can still run out
    // while longer ids are read.
    if (!packer.IsOk())
    {
        m.LogError("Malformed Network.Instantiate call from %s", call.sender.ToString().c_str());
        return;
    }
    auto it = m.GetAssetToPrefab().find(guid);
    if (it == m.GetAssetToPrefab().end())
    {
        m.LogError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return;
    }
    GameObject* prefab = it->second;
    if (prefab == nullptr)
    {
        m.LogError("Network.Instantiate sent component but found asset is not a prefab.");
        return;
    }
    Object* source = prefab;
    if (component != 255)
    {
        // The index comes from the call, so its range and an empty slot are tested before use: a
        // prefab with 3 components accepts 0 to 2.
        if (component >= prefab->GetComponentCount() || prefab->GetComponentAtIndex(component) == nullptr)
        {
            m.LogError("Network.Instantiate component index is out of bounds.");
            return;
        }
        source = prefab->GetComponentAtIndex(component);
    }
    // Links the clone step to AwakeClonedObjects. Waking is held back until the view ids are
    // assigned, so that the objects wake with the ids the sender gave them.
    CloneRemapTable table(kMemTempAlloc);
    Object* clone = InstantiateObjectImpl(*source, nullptr, position, rotation, table);
    Transform* root = clone != nullptr ? GetTransformOfObject(*clone) : nullptr;
    if (root == nullptr)
    {
        // Even without a root transform the table may hold clones, which still have to be woken.
        AwakeClonedObjects(table);
        return;
    }
    // Catches both kinds of mismatch: AssignViewIDs returns false when a view found no id, and
    // next stays below ids.size() when ids are left over. Either is only logged; the clone stays.
    size_t next = 0;
    if (!AssignViewIDs(*root, ids, next) || next != ids.size())
        m.LogError("Network.Instantiate received non-matching number of view id's as contained in prefab");
    AwakeClonedObjects(table);
    if (g_Instantiated != nullptr)
        g_Instantiated(m, root->GetGameObject(), double(call.timestamp) / 1000.0,
                       m.FindPlayerIdByAddress(call.sender));
}

// Gate in front of InstantiateFromCall: reads just the leading group to test the caller's
// receivingGroups, then rewinds so that the call is decoded from its start. A call refused here is
// neither run, relayed nor buffered.
void NetworkInstantiate(const UdpRpcCall& call, void* user)
{
    NetworkManager& m = *static_cast<NetworkManager*>(user);
    UdpBitStream s = WrapCall(call);
    int32_t group = 0;
    if (!s.Read(group))
    {
        m.LogError("Malformed Network.Instantiate call from %s", call.sender.ToString().c_str());
        return;
    }
    NetworkPlayerRecord* player = m.FindPlayerByAddress(call.sender);
    // The & 31 keeps the shift inside the 32-bit mask, so groups 32 apart share a bit: group 33
    // tests 1u << 1, as group 1 does.
    if (player == nullptr || (player->receivingGroups & (1u << (group & 31))) == 0)
    {
        m.LogInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    s.ResetReadPointer();
    InstantiateFromCall(m, s, call);
    s.ResetReadPointer();
    // Mode 6 is 2 + 4: RelayAndBuffer sends the call to the other players and buffers it. The view
    // id is left unassigned, since one call can bring several views, so RemoveBufferedRPCs finds
    // the entry by player and group but not by a particular view.
    m.RelayAndBuffer("__RPCNetworkInstantiate", 6, NetworkViewID(), group, call.timestamp, call.sender, s);
}
} // namespace

void SetNetworkRPCInvokeHook(NetworkRPCInvokeHook hook)
{
    g_Invoke = hook;
}

NetworkRPCInvokeHook GetNetworkRPCInvokeHook()
{
    return g_Invoke;
}

void SetNetworkInstantiateHook(NetworkInstantiateHook hook)
{
    g_Instantiated = hook;
}

NetworkInstantiateHook GetNetworkInstantiateHook()
{
    return g_Instantiated;
}

// Passes the manager as the user pointer that each handler casts back, so m must outlive its
// registrations with the peer.
void RegisterEngineRPCs(NetworkManager& m)
{
    m.GetPeer().RegisterRpc("__RPCNetworkInstantiate", &NetworkInstantiate, &m);
    m.GetPeer().RegisterRpc("__RPCReceiveViewIDBatch", &ReceiveViewIDBatch, &m);
    m.GetPeer().RegisterRpc("__RPCRequestViewIDBatch", &RequestViewIDBatch, &m);
    m.GetPeer().RegisterRpc("__RPCNetworkDestroy", &NetworkDestroy, &m);
}

// Adds each name once, found by a linear search under the mutex; null and the empty name are
// dropped. Several classes can share an entry, because a call is resolved through its view and not
// through the name alone.
void NoteScriptRPCName(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    std::lock_guard<std::mutex> lock(g_NotedMutex);
    for (const std::string& known : g_NotedNames)
        if (known == name)
            return;
    g_NotedNames.emplace_back(name);
    g_NotedCount.store(g_NotedNames.size());
}

void NetworkManager::RegisterNotedScriptRPCs()
{
    // When nothing new was noted this ends without taking the mutex. A name added just after the
    // test is picked up by the next call.
    if (m_NotedRPCsRegistered == g_NotedCount.load())
        return;
    std::lock_guard<std::mutex> lock(g_NotedMutex);
    // With 3 names registered and 5 noted, indexes 3 and 4 are registered and the mark ends at 5.
    // The mutex stays held meanwhile, so RegisterScriptRPC must not come back to
    // NoteScriptRPCName: std::mutex is not recursive.
    for (; m_NotedRPCsRegistered < g_NotedNames.size(); ++m_NotedRPCsRegistered)
        RegisterScriptRPC(g_NotedNames[m_NotedRPCsRegistered]);
}

// A name the peer already has keeps its handler, so a script method cannot take over an engine
// call once RegisterEngineRPCs has run.
void NetworkManager::RegisterScriptRPC(const std::string& name)
{
    if (!m_Peer->IsRpcRegistered(name))
        m_Peer->RegisterRpc(name, &ReceiveScriptRPC, this);
}

// Decodes the head of a script call, then either forwards it or relays, buffers and runs it. At
// the end s stands at the first argument, where the invoke hook starts reading, so the reads here
// must match what the sender wrote bit for bit.
void ReceiveScriptRPC(const UdpRpcCall& call, void* user)
{
    NetworkManager& m = *static_cast<NetworkManager*>(user);
    UdpBitStream s = WrapCall(call);
    NetworkViewID viewID;
    // The low two bits choose the receivers and the bit of value 4 asks for buffering: mode 5 is 1
    // + 4, relayed to the others and buffered.
    uint8_t mode = 0;
    if (!ReadNetworkViewID(s, viewID) || !s.ReadBits(&mode, 3))
    {
        m.LogError("Malformed RPC '%s' from %s", call.name, call.sender.ToString().c_str());
        return;
    }
    m.LogFull("Received RPC '%s'- mode %d - sender %s", call.name, mode & 3, call.sender.ToString().c_str());
    if ((mode & 3) == 3)
    {
        size_t forwardAt = s.GetReadOffset();
        bool forward = false;
        if (!s.ReadBit(forward))
        {
            m.LogError("Malformed RPC '%s' from %s", call.name, call.sender.ToString().c_str());
            return;
        }
        // Settled before the view is looked up, so a call can be forwarded even when its view does
        // not exist on this peer.
        if (forward)
        {
            int32_t target = 0;
            if (!s.Read(target))
            {
                m.LogError("Malformed RPC '%s' from %s", call.name, call.sender.ToString().c_str());
                return;
            }
            m.LogFull("Forwarding RPC '%s' to player %d", call.name, target);
            // Rebuilds the call with the forward bit cleared and the target number dropped. The
            // receiver reads the 0 bit, takes the call as its own and finds the arguments right
            // behind it; a copied 1 bit would make it try to forward again.
            UdpBitStream relayed;
            WriteNetworkViewID(relayed, viewID);
            relayed.WriteBits(&mode, 3);
            relayed.Write0();
            relayed.WriteUnreadFrom(s);
            m.RelayToPlayer(call.name, relayed, target);
            return;
        }
        (void)forwardAt;
    }
    NetworkView* view = m.ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        m.LogError("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", call.name,
                   viewID.ToString().c_str());
        return;
    }
    NetworkPlayerRecord* player = m.FindPlayerByAddress(call.sender);
    if (player == nullptr || (player->receivingGroups & (1u << (view->GetGroup() & 31))) == 0)
    {
        m.LogInfo("RPC %s is ignored since the group of the network view is disabled.", call.name);
        return;
    }
    // A second stream over the same call, because s already stands at the arguments and the other
    // players need the view id and the mode as well.
    UdpBitStream whole = WrapCall(call);
    m.RelayAndBuffer(call.name, mode, viewID, view->GetGroup(), call.timestamp, call.sender, whole);
    if (g_Invoke != nullptr)
        g_Invoke(m, *view, call.name, s, call.sender, call.timestamp);
    else
        m.LogError("RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                   call.name, view->GetGameObjectPtr() != nullptr ? view->GetGameObject().GetName() : "");
}

// Sends one call to the listed players, leaving out the excluded address (the sender, who would
// otherwise get its own call back), closing players and those whose sendingGroups lack the group's
// bit. A failed send is logged and does not stop the rest.
void NetworkManager::SendToPlayers(const std::string& name, const UdpBitStream& data, int priority,
                                   const UdpAddress& excluded, const uint64_t* timestamp, int group)
{
    // Works on a copy, so the loop stays valid even if m_Players changes while calls go out.
    for (const NetworkPlayerRecord& p : std::vector<NetworkPlayerRecord>(m_Players))
    {
        if (p.address == excluded || p.closing || (p.sendingGroups & (1u << (group & 31))) == 0)
            continue;
        bool ok;
        if (p.relayed)
        {
            if (!SendProxiedRpc(name, data, priority, p))
                LogError("Couldn't send RPC function '%s' through proxy\n", name.c_str());
            continue;
        }
        ok = m_Peer->Rpc(name, &data, priority, kUdpReliableOrdered, 0, p.address, false, timestamp);
        if (!ok)
            LogError("Couldn't send RPC function '%s'\n", name.c_str());
    }
}

bool NetworkManager::SendProxiedRpc(const std::string& name, const UdpBitStream& data, int priority,
                                    const NetworkPlayerRecord& player)
{
    // The proxy forwards by the relay header in front of the call.
    UdpBitStream relayed;
    relayed.Write(uint8_t(kNetProxyRelayToPlayer));
    // The address goes out with its bits flipped, in memory byte order: 0x0100007F becomes
    // 0xFEFFFF80. The reader has to flip it back. NetworkView::SendState writes the same header.
    uint32_t inverted = ~player.address.binaryAddress;
    relayed.WriteBytes(reinterpret_cast<const uint8_t*>(&inverted), 4);
    relayed.Write(uint16_t(player.address.port));
    relayed.WriteCompressedString(name);
    // Copies from the read position on, so callers must pass a stream that stands at the start of
    // the call.
    relayed.WriteUnreadFrom(data);
    return m_Peer->Send(relayed, priority, kUdpReliableOrdered, 0, m_ProxyAddress, false);
}

// Delivers a forwarded call to one player, without the group test of SendToPlayers. The direct
// path stamps it with the time of forwarding, not that of the original call.
void NetworkManager::RelayToPlayer(const std::string& name, const UdpBitStream& data, int target)
{
    NetworkPlayerRecord* p = FindPlayerByID(target);
    if (p == nullptr)
    {
        LogError("Couldn't relay RPC call '%s' because the player %d is not connected", name.c_str(), target);
        return;
    }
    uint64_t now = m_Peer->GetTime();
    bool ok;
    if (p->relayed)
    {
        LogFull("Server sending proxied relay specific target RPC '%s' to %s", name.c_str(),
                p->address.ToString().c_str());
        ok = SendProxiedRpc(name, data, kUdpHigh, *p);
    }
    else
        ok = m_Peer->Rpc(name, &data, kUdpHigh, kUdpReliableOrdered, 0, p->address, false, &now);
    if (!ok)
        LogError("Couldn't relay RPC call '%s'", name.c_str());
}

// Shared last step of script calls and instantiations. Modes 1 and 2 are relayed, 0 and 3 are not,
// and the 4 bit is judged separately: mode 4 is buffered without being relayed, mode 6 is both.
void NetworkManager::RelayAndBuffer(const std::string& name, int mode, const NetworkViewID& viewID, int group,
                                    uint64_t timestamp, const UdpAddress& sender, const UdpBitStream& data)
{
    LogFull("Relay RPC - name: %s - mode %d - sender %s", name.c_str(), mode & 3, sender.ToString().c_str());
    if (m_PeerType != kNetworkServer)
        return;
    if ((mode & 3) == 1 || (mode & 3) == 2)
        SendToPlayers(name, data, kUdpHigh, sender, &timestamp, group);
    if ((mode & 4) != 0)
        AddToBuffer(name, FindPlayerIdByAddress(sender), viewID, group, data);
}

// Keeps a call for players who join later. Entries are counted per player over the whole buffer;
// at the limit the new call is dropped with an error and the older ones stay.
void NetworkManager::AddToBuffer(const std::string& name, int playerID, const NetworkViewID& viewID, int group,
                                 const UdpBitStream& data)
{
    int count = 0;
    for (const BufferedRPC& b : m_RPCBuffer)
        count += b.playerID == playerID ? 1 : 0;
    if (count >= kMaxBufferedRPCsPerPlayer)
    {
        LogError("RPC '%s' of player %d not buffered: the player already has %d buffered calls", name.c_str(),
                 playerID, int(kMaxBufferedRPCsPerPlayer));
        return;
    }
    BufferedRPC entry;
    entry.name = name;
    entry.playerID = playerID;
    entry.viewID = viewID;
    entry.group = group;
    // Built from the first byte, wherever data has been read to, so that SendBufferTo later finds
    // the whole call unread.
    entry.data = UdpBitStream(data.GetData(), data.GetNumberOfBytesUsed());
    m_RPCBuffer.push_back(std::move(entry));
    LogInfo("Added RPC '%s' to buffer.", name.c_str());
}

// Replays the calls in the order they were added, on a reliable ordered channel, so that a later
// call can build on an earlier one. They carry the current time, because AddToBuffer stores none.
void NetworkManager::SendBufferTo(const NetworkPlayerRecord& player)
{
    uint64_t now = m_Peer->GetTime();
    for (const BufferedRPC& b : m_RPCBuffer)
    {
        const bool ok = player.relayed ? SendProxiedRpc(b.name, b.data, kUdpHigh, player)
                                       : m_Peer->Rpc(b.name, &b.data, kUdpHigh, kUdpReliableOrdered, 0,
                                                     player.address, false, &now);
        if (!ok)
            LogError(player.relayed ? "Couldn't send buffered RPCs to proxied client"
                                    : "Couldn't send buffered RPCs to client");
    }
}

// A client only asks the server to remove the calls, and overwrites the shared m_Scratch to do so;
// other peers filter their own buffer.
void NetworkManager::RemoveBufferedRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kNetworkClient)
    {
        m_Scratch.Reset();
        m_Scratch.Write(uint8_t(kNetRemoveRPCs));
        m_Scratch.Write(int32_t(playerID));
        WriteNetworkViewID(m_Scratch, viewID);
        m_Scratch.Write(groupMask);
        if (m_Peer->Send(m_Scratch, kUdpHigh, kUdpReliableOrdered, 0, m_ServerAddress, false))
            LogInfo("Sent remove RPCs player command to server");
        else
            LogError("Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        // All three tests must hold. An unassigned viewID fits every view and playerID -1 every
        // player, while groups go by mask: 6 has bits 1 and 2 set and takes groups 1 and 2, and 0
        // removes nothing.
        bool match = (groupMask & (1u << (it->group & 31))) != 0 && (viewID.IsUnassigned() || it->viewID == viewID) &&
                     (playerID == -1 || it->playerID == playerID);
        if (!match)
        {
            ++it;
            continue;
        }
        LogInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                it->viewID.ToString().c_str(), it->playerID, it->group);
        // erase destroys the entry, hence the logging before it, and returns the following one, so
        // only the branch that keeps an entry advances the iterator.
        it = m_RPCBuffer.erase(it);
        ++removed;
    }
    LogInfo("%d RPC function were removed with RemoveRPC", removed);
}
