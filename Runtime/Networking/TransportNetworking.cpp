#include "Runtime/Networking/TransportNetworking.h"

#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
TransportNetworkManager* g_TransportNetworkManager = nullptr;

const RegisterInitializeCleanup s_TransportCleanup(nullptr, &ShutdownTransportNetworking, 0);
} // namespace

void RegisterTransportNetworkingClasses() {}

void ShutdownTransportNetworking(void*)
{
    // A manager would be torn down here (worker stopped and joined, hosts
    // and message pool freed); none is ever created.
    if (g_TransportNetworkManager == nullptr)
        return;
}

TransportNetworkManager* GetTransportNetworkManager()
{
    return g_TransportNetworkManager;
}
