/*
 * Keeps the state of an observed component in step between peers. SendState packs it and sends it
 * to the players in scope, an initial packet first and updates afterwards; ReceiveState finds the
 * view named in a packet, checks the sender and unpacks through the same Pack. In reliable delta
 * mode both ends hold a baseline of earlier values, which must advance with the same packets. The
 * owner address, set along with the view id, decides whose state is accepted. The manager's view
 * lists follow the view as it loads, is added, removed and destroyed.
 */
#include "Runtime/Networking/NetworkView.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkPacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
NetworkView::ScriptSerializeHook g_ScriptSerialize = nullptr;

// Serves both directions: the packer reads into v or writes from it. Each axis is packed by
// itself, so with a baseline an axis that stayed within d costs one bit even when the others
// moved.
void PackVector(NetworkPacker& p, Vector3f& v, float d)
{
    p.Serialize(v.x, d);
    p.Serialize(v.y, d);
    p.Serialize(v.z, d);
}

// The order x, y, z, w is part of the packet layout for reading and writing alike.
void PackQuaternion(NetworkPacker& p, Quaternionf& q, float d)
{
    p.Serialize(q.x, d);
    p.Serialize(q.y, d);
    p.Serialize(q.z, d);
    p.Serialize(q.w, d);
}

// Grows on demand and fills with false: setting index 4 in a vector of 2 gives 5 entries, with 2
// and 3 false. index must not be negative.
void SetBit(std::vector<bool>& bits, int index, bool value)
{
    if (size_t(index) >= bits.size())
        bits.resize(size_t(index) + 1, false);
    bits[size_t(index)] = value;
}
} // namespace

NetworkView::NetworkView(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // 0 means that no owner address is known. On a client ReceiveState takes any other value as a
    // view of this peer's own.
    m_OwnerAddress.binaryAddress = 0;
}

NetworkView::~NetworkView() = default;

void NetworkView::RegisterClass()
{
    RegisterObjectClass<NetworkView, Behaviour>("NetworkView", "", 148, false);
}

// Covers only the settings of the view. Owner address, scope and baselines are not transferred;
// they build up while the view is in use.
template <class TransferFunction> void NetworkView::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID");
}

IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

void NetworkView::SetScriptSerializeHook(ScriptSerializeHook hook)
{
    g_ScriptSerialize = hook;
}

NetworkManager* NetworkView::Manager() const
{
    return GetNetworkManagerPtr();
}

void NetworkView::Reset()
{
    Behaviour::Reset();
    // Observes its own transform by default, unless something is set already. Without a game
    // object there is no transform to take and the reference stays null.
    if (m_Observed.IsNull() && GetGameObjectPtr() != nullptr)
        m_Observed = PPtr<Zazav::Component>(GetGameObject().GetTransform());
}

// Registers the view and sees to it that it has a usable id. Without a manager neither happens and
// the id stays as loaded.
void NetworkView::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return;
    manager->AddToAllViews(this);
    m_Registered = true;
    // Scene ids are checked and given out only outside play mode and for active objects. In play
    // mode the loaded id is kept, since the peers have to agree on it.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && !GetPlayModeFlag())
    {
        // Valid means a scene id other than 0 that no other view holds; a second view carrying id
        // 7 fails the last test and gets a new one.
        bool valid = m_ViewID.type == NetworkViewID::kScene && m_ViewID.id != 0;
        if (valid)
            for (NetworkView* v : manager->GetAllViews())
                if (v != this && v->GetViewID() == m_ViewID)
                    valid = false;
        if (!valid)
        {
            if (!m_ViewID.IsUnassigned())
                manager->LogPlain("Fixing invalid scene view ID %s", m_ViewID.ToString().c_str());
            else if (manager->GetDebugLevel() >= 1)
                manager->LogPlain("Allocating scene view ID to new object");
            // Takes one above the highest scene id in use: with 1, 4 and 7 the view gets 8, and
            // gaps are not refilled. Without any scene id it gets 1, as 0 counts as invalid.
            uint32_t highest = 0;
            for (NetworkView* v : manager->GetAllViews())
                if (v->GetViewID().type == NetworkViewID::kScene && v->GetViewID().id > highest)
                    highest = v->GetViewID().id;
            m_ViewID = NetworkViewID::Scene(0, highest + 1);
        }
    }
    // Also covers the id made just above, which was created with prefix 0.
    if (m_ViewID.type == NetworkViewID::kScene)
        m_ViewID.levelPrefix = uint32_t(manager->GetLevelPrefix());
}

// Both lists let go of the view before the base class cleans up, so that the manager keeps no
// pointer to a destroyed view.
void NetworkView::CleanupOnDestroy()
{
    if (NetworkManager* manager = Manager())
    {
        manager->RemoveView(this);
        manager->RemoveFromAllViews(this);
    }
    Behaviour::CleanupOnDestroy();
}

// The flag tells the manager whether the view synchronizes state at all.
void NetworkView::AddToManager()
{
    if (NetworkManager* manager = Manager())
        manager->AddView(this, m_StateSynchronization != kSyncOff);
}

void NetworkView::RemoveFromManager()
{
    if (NetworkManager* manager = Manager())
        manager->RemoveView(this);
}

void NetworkView::SetStateSynchronization(int mode)
{
    m_StateSynchronization = mode;
    // AddView was given the old setting, so a view already added is handed over again with the new
    // one. For others the setting waits until AddToManager runs.
    if (IsAddedToManager())
        AddToManager();
}

void NetworkView::SetObserved(Zazav::Component* component)
{
    m_Observed = PPtr<Zazav::Component>(component);
}

// Sets the id together with the owner address that follows from it; ReceiveState relies on the two
// belonging together, so m_ViewID should not be changed alone during a session.
void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager* manager = Manager();
    if (manager == nullptr)
    {
        // No owner can be looked up without a manager, so the owner address stays as it was.
        m_ViewID = viewID;
        return;
    }
    manager->LogFull("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                     viewID.ToString().c_str());
    // An id of this peer's own gives its own address. For another owner the server stores that
    // player's address, to compare with senders later, while a client stores 0 and so accepts
    // state for the view from the server.
    int owner = manager->GetViewIDAllocator().FindOwner(viewID);
    if (owner == manager->GetPlayerID())
        m_OwnerAddress = manager->GetOwnAddress();
    else if (manager->GetPeerType() == kNetworkServer)
    {
        NetworkPlayerRecord* p = manager->FindPlayerByID(owner);
        m_OwnerAddress = p != nullptr ? p->address : UdpAddress();
    }
    else
        m_OwnerAddress.binaryAddress = 0;
    m_ViewID = viewID;
}

// Negative indexes are ignored; an index past the end grows the list, which only changes the
// wording of the log line.
void NetworkView::SetScope(int index, bool inScope)
{
    if (index < 0)
        return;
    bool grown = size_t(index) >= m_Scope.size();
    if (grown)
        m_Scope.resize(size_t(index) + 1, false);
    m_Scope[size_t(index)] = inScope;
    if (NetworkManager* manager = Manager())
        manager->LogInfo(grown ? "New scope index %d is now %s scope for %s" : "Scope index %d is now %s scope for %s",
                         index, inScope ? "in" : "out of", m_ViewID.ToString().c_str());
}

// An index past the recorded ones counts as in scope, a negative one does not: with 2 entries,
// index 5 gives true and -1 false.
bool NetworkView::GetScope(int index) const
{
    return index >= 0 && (size_t(index) >= m_Scope.size() || m_Scope[size_t(index)]);
}

// Clearing a flag that was never recorded needs no growth, because GetInitialStateSent reads a
// missing entry as false. Clearing a recorded one makes the next SendState treat the player as new
// and send the initial state again.
void NetworkView::SetInitialStateSent(int index, bool sent)
{
    if (index < 0 || (size_t(index) >= m_InitialStateSent.size() && !sent))
        return;
    SetBit(m_InitialStateSent, index, sent);
}

bool NetworkView::GetInitialStateSent(int index) const
{
    return index >= 0 && size_t(index) < m_InitialStateSent.size() && m_InitialStateSent[size_t(index)];
}

// Moves the observed state in the packer's direction. True means that the kind of component was
// handled, not that every value could be read; the packer's IsOk tells that. Without an observed
// component it returns false and logs nothing.
bool NetworkView::Pack(NetworkPacker& packer, double timestamp, int sender)
{
    Object* observed = static_cast<Zazav::Component*>(m_Observed);
    if (observed == nullptr)
        return false;
    if (observed->Is<Transform>())
    {
        Transform& t = *static_cast<Transform*>(observed);
        // When writing, these are the values to send; when reading, they are overwritten by the
        // packer. Position, rotation and scale, ten floats in this order, form the packet layout.
        Vector3f position = t.GetLocalPosition();
        Quaternionf rotation = t.GetLocalRotation();
        Vector3f scale = t.GetLocalScale();
        // With a baseline, an x going from 1.0 to 1.000005 lies within 0.00001 and costs a single
        // 0 bit, while 1.1 is sent in full.
        PackVector(packer, position, 0.00001f);
        PackQuaternion(packer, rotation, 0.0001f);
        PackVector(packer, scale, 0.00001f);
        // Applied in one go and only after a complete read, so a packet that ends early leaves the
        // transform as it was.
        if (packer.IsReading() && packer.IsOk())
            t.SetLocalPositionRotationScale(position, rotation, scale);
        return true;
    }
    // Reached for components other than a Transform. A false result from the hook means that it
    // did not handle the component, and leads to the error below.
    if (g_ScriptSerialize != nullptr && observed->Is<Zazav::Component>() &&
        g_ScriptSerialize(*this, *static_cast<Zazav::Component*>(observed), packer, timestamp, sender))
        return true;
    if (packer.IsReading())
        LogErrorObjectF(GetInstanceID(), "Network View synchronization error. Received packet but the observed class is not supported as a synchronization type");
    else
        LogErrorObjectF(GetInstanceID(),
                        "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                        m_ViewID.ToString().c_str());
    return false;
}

// ReceiveState reads these fields back in the same order, starting at the timestamp id, so the two
// must change together. Manager() is used without a null test, which SendState makes beforehand.
void NetworkView::BuildHeader(UdpBitStream& s, uint8_t id) const
{
    NetworkManager* manager = Manager();
    if (manager->UsesProxy() && manager->GetPeerType() == kNetworkClient)
        s.Write(uint8_t(kNetProxyClientState));
    s.Write(uint8_t(kUdpIdTimestamp));
    s.Write(uint64_t(manager->GetPeer().GetTime()));
    s.Write(id);
    WriteNetworkViewID(s, m_ViewID);
}

// Splits the players in two: those who already had the initial state get an update, the others an
// initial packet. With broadcast, target is the address to leave out and the group masks apply;
// without it neither is looked at.
void NetworkView::SendState(const UdpAddress& target, bool broadcast)
{
    NetworkManager* manager = Manager();
    if (manager == nullptr || static_cast<Zazav::Component*>(m_Observed) == nullptr)
        return;
    // updates and initial hold pointers into this copy, so it must stay unchanged until the last
    // send.
    std::vector<NetworkPlayerRecord> players = manager->GetPlayers();
    std::vector<const NetworkPlayerRecord*> updates, initial;
    for (const NetworkPlayerRecord& p : players)
    {
        if (p.closing)
            continue;
        if (broadcast && (p.address == target || (p.sendingGroups & (1u << (m_Group & 31))) == 0))
            continue;
        // A player without an entry yet starts in scope, in line with GetScope.
        if (size_t(p.index) >= m_Scope.size())
            SetBit(m_Scope, p.index, true);
        if (!m_Scope[size_t(p.index)])
            continue;
        if (GetInitialStateSent(p.index))
            updates.push_back(&p);
        else
        {
            initial.push_back(&p);
            SetBit(m_InitialStateSent, p.index, true);
            manager->LogInfo("Initial state being sent to index %d", p.index);
        }
    }
    const bool delta = m_StateSynchronization == kSyncReliableDelta;
    // Each delta builds on the one before, so a lost or reordered packet would leave the receiver
    // with the wrong baseline. Without deltas an update stands alone and may be dropped in favour
    // of a newer one.
    const int reliability = delta ? kUdpReliableOrdered : kUdpUnreliableSequenced;
    auto sendTo = [&](const NetworkPlayerRecord& p, UdpBitStream& packet, int rel, const char* relayFull,
                      const char* relayError, const char* error) {
        bool ok;
        if (p.relayed)
        {
            // The finished packet is wrapped whole behind the relay header, whose inverted address
            // and port tell the proxy where to send it.
            UdpBitStream relayed;
            relayed.Write(uint8_t(kNetProxyRelayToPlayer));
            uint32_t inverted = ~p.address.binaryAddress;
            relayed.WriteBytes(reinterpret_cast<const uint8_t*>(&inverted), 4);
            relayed.Write(uint16_t(p.address.port));
            relayed.WriteBytes(packet.GetData(), packet.GetNumberOfBytesUsed());
            manager->LogFull(relayFull, p.address.ToString().c_str());
            ok = manager->GetPeer().Send(relayed, kUdpHigh, rel, 0, manager->GetProxyAddress(), false);
            if (!ok)
                LogErrorObjectF(GetInstanceID(), "%s", relayError);
            return;
        }
        ok = manager->GetPeer().Send(packet, kUdpHigh, rel, 0, p.address, false);
        if (!ok)
            LogErrorObjectF(GetInstanceID(), "%s", error);
    };
    if (!updates.empty())
    {
        UdpBitStream packet;
        BuildHeader(packet, kNetStateUpdate);
        std::vector<uint8_t> baseline;
        NetworkPacker packer(packet, delta ? &m_SentBaseline : nullptr, delta ? &baseline : nullptr, false);
        // An unchanged state is not sent and leaves the baseline alone, so small steps add up:
        // with a max delta of 0.00001 and steps of 0.000004, the third step, 0.000012 away, goes
        // out.
        if (Pack(packer, -1.0, -1) && packer.HasChanged())
        {
            for (const NetworkPlayerRecord* p : updates)
                sendTo(*p, packet, reliability, "Sending state update relay message through proxy, destination is %s",
                       "Failed to send relayed state update", "Failed to send state update");
            manager->LogFull("Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                             m_ViewID.ToString().c_str());
            if (delta)
                m_SentBaseline.swap(baseline);
        }
    }
    if (!initial.empty())
    {
        UdpBitStream packet;
        BuildHeader(packet, kNetStateInitial);
        // An empty baseline instead of null keeps the delta format while offering nothing to
        // compare with. ReceiveState matches this by clearing its own baseline on an initial
        // packet.
        std::vector<uint8_t> empty, baseline;
        NetworkPacker packer(packet, delta ? &empty : nullptr, delta ? &baseline : nullptr, false);
        if (Pack(packer, -1.0, -1))
        {
            for (const NetworkPlayerRecord* p : initial)
                sendTo(*p, packet, kUdpReliableOrdered,
                       "Sending initial state relay message through proxy, destination is %s",
                       "Failed to send relayed initial update", "Failed to send initial update");
            manager->LogFull("Sending generic initial state update, broadcast %s, view ID '%s'\n",
                             broadcast ? "on" : "off", m_ViewID.ToString().c_str());
            if (delta)
                m_SentBaseline.swap(baseline);
        }
    }
}

// Expects the packet in the manager's scratch stream and picks the view by the id inside it. The
// checks of group, owner and sender come before Pack, so a packet they refuse leaves the observed
// component untouched.
void NetworkView::ReceiveState(NetworkManager& manager, const UdpAddress& sender)
{
    UdpBitStream& s = manager.GetScratchStream();
    s.ResetReadPointer();
    uint8_t id = 0;
    // Stays -1 when the packet carries no timestamp; otherwise the time is divided by 1000, so
    // 1500 becomes 1.5.
    double timestamp = -1.0;
    if (!s.Read(id))
        return;
    if (id == kUdpIdTimestamp)
    {
        uint64_t time = 0;
        if (s.Read(time))
            timestamp = double(time) / 1000.0;
        if (!s.Read(id))
            return;
    }
    NetworkViewID viewID;
    if (!ReadNetworkViewID(s, viewID))
    {
        manager.LogError("Malformed state update from %s", sender.ToString().c_str());
        return;
    }
    int senderID = manager.FindPlayerIdByAddress(sender);
    NetworkView* view = manager.ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        manager.LogError("Received state update for view id' %s' but the NetworkView doesn't exist",
                         viewID.ToString().c_str());
        return;
    }
    NetworkPlayerRecord* player = manager.FindPlayerByAddress(sender);
    if (player == nullptr || (player->receivingGroups & (1u << (view->m_Group & 31))) == 0)
    {
        manager.LogInfo("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                        viewID.ToString().c_str(), view->m_Group);
        return;
    }
    if (manager.GetPeerType() == kNetworkClient)
    {
        // SetViewID gives a client an owner address only for its own views, whose state it sends
        // rather than receives.
        if (view->m_OwnerAddress.binaryAddress != 0)
        {
            manager.LogError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // Behind a proxy the server's packets arrive from the proxy's address, so that is the one
        // to compare with.
        UdpAddress server = manager.UsesProxy() ? manager.GetProxyAddress() : manager.GetServerAddress();
        if (sender != server)
        {
            manager.LogError("State update was received from someone else than the server. Packet was ignored. Sender was %s",
                             sender.ToString().c_str());
            return;
        }
    }
    else if (manager.GetPeerType() == kNetworkServer && view->m_OwnerAddress != sender)
    {
        // Only the owner may move its view.
        manager.LogError("State update for view '%s' from %s, which does not own it. Packet was ignored.",
                         viewID.ToString().c_str(), sender.ToString().c_str());
        return;
    }
    // The packet does not say whether it is delta coded, so both peers must have the same
    // synchronization mode set for the view, or the bits would be read in the wrong format.
    const bool delta = view->m_StateSynchronization == kSyncReliableDelta;
    if (id == kNetStateInitial)
    {
        // Opens the way for delta updates and forgets the values of an earlier initial state,
        // which this packet was not packed against.
        view->m_InitialStateReceived = true;
        view->m_ReceivedBaseline.clear();
    }
    else if (delta && !view->m_InitialStateReceived)
    {
        // A delta means nothing without the values it was taken from. In the other modes updates
        // are packed without a baseline and get through without an initial packet.
        manager.LogError("Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                         viewID.ToString().c_str());
        return;
    }
    if (static_cast<Zazav::Component*>(view->m_Observed) == nullptr)
    {
        LogFormatted(kLogMessage, view->GetInstanceID(),
                     "Receiving state for an object whose network view exists but the observed object no longer exists");
        return;
    }
    // Collects the values of this packet and then replaces the old baseline, as SendState does
    // after sending, so that the next delta is resolved against the values it was made from.
    std::vector<uint8_t> baseline;
    NetworkPacker packer(s, delta ? &view->m_ReceivedBaseline : nullptr, delta ? &baseline : nullptr, true);
    view->Pack(packer, timestamp, senderID);
    manager.LogFull("Received state update for view ID %s\n", viewID.ToString().c_str());
    if (delta)
        view->m_ReceivedBaseline.swap(baseline);
}
