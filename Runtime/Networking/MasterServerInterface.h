#pragma once

// MasterServerInterface (global manager, type id 155, manager-context slot
// 14): the client of a master server that lists hosts by game type. It has
// a peer of its own for queries; registrations travel on the network
// manager's peer. The master server's address is a setting: none by
// default (address 0, port 23466), so nothing is sent until one is set.
// Its update runs on player-loop hook 58, after the network manager's.

#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "platform/udp/UdpPeer.h"

class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kDefaultMasterServerPort = 23466,
    };
    explicit MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MasterServerInterface() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
    }

    void CleanupOnDestroy() override;
    void QuitHook() override;
    void FrameHook() override;

    bool IsMasterServerAddress(const UdpAddress& address) const;
    void HandleMasterServerPacket(const UdpPacket& packet);
    void UnregisterHost();
    UdpPeer& GetPeer() { return *m_Peer; }
    const UdpAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const UdpAddress& address) { m_MasterServerAddress = address; }

private:
    std::unique_ptr<UdpPeer> m_Peer;
    UdpAddress m_MasterServerAddress;
    int32_t m_HostIdentifier = -1;
    bool m_Registered = false;
    std::string m_GameType, m_GameName, m_Comment;
};

MasterServerInterface* GetMasterServerInterfacePtr();
