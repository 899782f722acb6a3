#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Utilities/CommandLine.h"

#include <cstdlib>
#include <string>

namespace
{
bool g_ConnectTried = false;

// "-net-connect HOST:PORT" on the command line: the first update connects
// as a client (the run's peer is tools/net-peer).
void ConnectFromCommandLine(NetworkManager& manager)
{
    g_ConnectTried = true;
    // "-net-local-ip-probe HOST": the outside host GetLocalIP aims at.
    if (const char* probe = GetCommandLineArgumentValue("net-local-ip-probe"))
        NetworkManager::SetLocalIPProbeHost(probe);
    const char* value = GetCommandLineArgumentValue("net-connect");
    if (value == nullptr)
        return;
    std::string target = value;
    size_t colon = target.rfind(':');
    long port = colon == std::string::npos ? 0 : std::strtol(target.c_str() + colon + 1, nullptr, 10);
    if (colon == std::string::npos || port <= 0 || port > 65535)
    {
        LogErrorF("-net-connect wants HOST:PORT, not \"%s\"", value);
        return;
    }
    int result = manager.ConnectToServer(target.substr(0, colon), uint16_t(port), "");
    LogMessageF("Network: connecting to %s (%d)", value, result);
}

// Hooks 57 and 58: play mode only.
void NetworkManagerUpdate()
{
    if (!GetPlayModeFlag())
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    // A project without networking settings still connects when asked:
    // the manager then starts from its defaults.
    if (manager == nullptr && !g_ConnectTried && GetCommandLineArgumentValue("net-connect") != nullptr)
    {
        manager = static_cast<NetworkManager*>(
            Object::CreateByType(TypeOf<NetworkManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetManagerInSlot(kManagerNetworkManager, manager);
    }
    if (manager == nullptr)
        return;
    if (!g_ConnectTried)
        ConnectFromCommandLine(*manager);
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
