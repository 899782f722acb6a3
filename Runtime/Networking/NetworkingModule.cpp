#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerFrameHooks.h"

namespace
{
// Hooks 57 and 58: play mode only.
void NetworkManagerUpdate()
{
    if (!GetPlayModeFlag())
        return;
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->UpdateFrame();
}

void MasterServerUpdate()
{
    if (!GetPlayModeFlag())
        return;
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->FrameHook();
}
} // namespace

void RegisterNetworkingModuleClasses()
{
    NetworkManager::RegisterClass();
    NetworkView::RegisterClass();
    MasterServerInterface::RegisterClass();
    PlayerFrameServices& services = GetPlayerFrameServices();
    services.networkManagerUpdate = &NetworkManagerUpdate;
    services.masterServerUpdate = &MasterServerUpdate;
}
