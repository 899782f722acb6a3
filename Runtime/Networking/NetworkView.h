#pragma once

// NetworkView (type id 148): makes a game object networked. It carries the
// object's view id, names the observed component whose state it copies
// between peers, and a synchronisation mode: 0 off, 1 reliable delta
// compressed, 2 unreliable. The owner packs the observed state at the
// manager's send rate; receivers unpack it into their copy. Transforms are
// packed here; a script packs its own state in OnSerializeNetworkView
// through the script hook the bindings install.
//
// State packet (127 update, 128 initial): [133 when a proxied client]
// [27][u64 time ms][id][view id, compact][the observed state].

#include <cstdint>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "platform/udp/UdpPeer.h"

class NetworkManager;
class NetworkPacker;

class NetworkView : public Behaviour
{
    DECLARE_OBJECT_CLASS(NetworkView)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kSyncOff = 0,
        kSyncReliableDelta = 1,
        kSyncUnreliable = 2,
    };
    explicit NetworkView(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~NetworkView() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void Reset() override;
    void CleanupOnDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    // The assignment of a received id (network instantiation).
    void SetViewID(const NetworkViewID& viewID);
    void SetViewIDRaw(const NetworkViewID& viewID) { m_ViewID = viewID; }
    int GetGroup() const { return m_Group; }
    void SetGroup(int group) { m_Group = group & 31; }
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode);
    const UdpAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    void SetOwnerAddress(const UdpAddress& address) { m_OwnerAddress = address; }
    PPtr<Zazav::Component> GetObserved() const { return m_Observed; }
    void SetObserved(Zazav::Component* component);

    void SetScope(int index, bool inScope);
    bool GetScope(int index) const;
    void SetInitialStateSent(int index, bool sent);
    bool GetInitialStateSent(int index) const;
    void ClearInitialStateSent() { m_InitialStateSent.clear(); }
    bool HasReceivedInitialState() const { return m_InitialStateReceived; }

    // The manager's update: to `target`, or with broadcast to every
    // qualifying player but the target (the owner).
    void SendState(const UdpAddress& target, bool broadcast);
    // State packets 127 and 128, held in the manager's scratch stream.
    static void ReceiveState(NetworkManager& manager, const UdpAddress& sender);

    // Packs or unpacks the observed component; false when not supported.
    bool Pack(NetworkPacker& packer, double timestamp, int sender);

    // The script side of OnSerializeNetworkView: answers whether the
    // component is a script with that method, and ran it.
    typedef bool (*ScriptSerializeHook)(NetworkView& view, Zazav::Component& script, NetworkPacker& packer,
                                        double timestamp, int sender);
    static void SetScriptSerializeHook(ScriptSerializeHook hook);

private:
    NetworkManager* Manager() const;
    void BuildHeader(UdpBitStream& stream, uint8_t id) const;

    NetworkViewID m_ViewID;
    PPtr<Zazav::Component> m_Observed;
    UdpAddress m_OwnerAddress;
    int m_Group = 0;
    int32_t m_StateSynchronization = kSyncReliableDelta;
    std::vector<uint8_t> m_SentBaseline;
    std::vector<uint8_t> m_ReceivedBaseline;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    bool m_InitialStateReceived = false;
    bool m_Registered = false;
};
