// Arbitrary packets through the network manager's dispatch, as a server with
// three players and as a client of 10.0.0.9:7000, with one network view of
// each kind. The first byte picks the role (bit 0) and the sender (bits 1-2:
// the server or a player, a stranger, the proxy); the rest is the packet.
#include <cstdint>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Transform/Transform.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

namespace
{
UdpPacket Packet(const char* host, uint16_t port, std::vector<uint8_t> data)
{
    UdpPacket p;
    UdpAddress::FromString(host, port, p.sender);
    p.data = std::move(data);
    return p;
}

NetworkManager* NewManager()
{
    NetworkManager* m = static_cast<NetworkManager*>(
        Object::CreateByType(TypeOf<NetworkManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    m->Reset();
    m->GetPeer().SetRecording(true);
    m->SetDebugLevel(2);
    return m;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NetworkManager* server = nullptr;
    static NetworkManager* client = nullptr;
    if (server == nullptr)
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        RegisterNetworkingModuleClasses();
        TypeRegistry::Initialize();
        server = NewManager();
        client = NewManager();
        server->StartServer("127.0.0.1", 0, 8);
        for (uint16_t port : {1001, 1002, 1003})
            server->HandlePacketForTest(Packet("10.0.0.2", port, {131, 0, 0, 0, 1}));
        client->HandlePacketForTest(Packet("10.0.0.9", 7000, {14}));
        client->HandlePacketForTest(Packet("10.0.0.9", 7000, {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 50,
                                                              0, 0, 0, 1, 0, 0, 0, 2}));
        client->RegisterScriptRPC("Hit");
        server->RegisterScriptRPC("Hit");
    }
    if (size < 1)
        return 0;
    NetworkManager* m = (data[0] & 1) != 0 ? client : server;
    static const char* const hosts[4] = {"10.0.0.9", "10.0.0.2", "10.0.0.77", "0.0.0.0"};
    static const uint16_t ports[4] = {7000, 1002, 5, 10746};
    int who = (data[0] >> 1) & 3;
    UdpPacket packet = Packet(hosts[who], ports[who], std::vector<uint8_t>(data + 1, data + size));
    m->HandlePacketForTest(packet);
    // Keep what a run may grow bounded.
    m->GetPeer().ClearSent();
    if (m->GetRPCBuffer().size() > 4096)
        m->GetRPCBuffer().clear();
    return 0;
}
