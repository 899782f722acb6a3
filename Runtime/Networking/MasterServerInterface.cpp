#include "Runtime/Networking/MasterServerInterface.h"

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

MasterServerInterface::MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Peer(new UdpPeer)
{
    m_MasterServerAddress.binaryAddress = 0;
    m_MasterServerAddress.port = kDefaultMasterServerPort;
}

MasterServerInterface::~MasterServerInterface() = default;

void MasterServerInterface::RegisterClass()
{
    RegisterObjectClass<MasterServerInterface, GlobalGameManager>("MasterServerInterface", "", 155, false);
}

IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)

void MasterServerInterface::CleanupOnDestroy()
{
    m_Peer->Shutdown(0);
    GlobalGameManager::CleanupOnDestroy();
}

bool MasterServerInterface::IsMasterServerAddress(const UdpAddress& address) const
{
    return m_MasterServerAddress.binaryAddress != 0 && address == m_MasterServerAddress;
}

void MasterServerInterface::QuitHook()
{
    UnregisterHost();
    m_Peer->Shutdown(200);
    m_MasterServerAddress.binaryAddress = 0;
    m_MasterServerAddress.port = kDefaultMasterServerPort;
}

void MasterServerInterface::FrameHook()
{
    if (!m_Peer->IsActive())
        return;
    while (UdpPacket* packet = m_Peer->Receive())
    {
        HandleMasterServerPacket(*packet);
        m_Peer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::HandleMasterServerPacket(const UdpPacket&)
{
}

void MasterServerInterface::UnregisterHost()
{
    m_HostIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    GameManager* m = GetManagerIfExists(kManagerMasterServerInterface);
    return m != nullptr && m->Is<MasterServerInterface>() ? static_cast<MasterServerInterface*>(m) : nullptr;
}
