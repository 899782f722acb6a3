/*
 * Gives each network test a fresh object world with one manager in its slot, and records the
 * script messages that managers report. Classes are registered between beginning and finishing the
 * world, and the manager is created only after that. The observer is a plain function, so its
 * record is static and is emptied for every test. Teardown destroys the objects and detaches the
 * observer before the world ends.
 */
#include "tests/Runtime/Networking/NetworkTestSupport.h"

#include <unistd.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

std::vector<SentMessage> NetworkTest::s_Messages;

namespace
{
void Observe(const MessageRecord& message, bool hasValue, int value)
{
    NetworkTest::s_Messages.push_back(SentMessage{message.name, hasValue, value});
}
} // namespace

void NetworkTest::SetUp()
{
    BeginTestObjectWorld();
    Transform::RegisterClass();
    Behaviour::RegisterClass();
    GameManager::RegisterClass();
    RegisterNetworkingModuleClasses();
    FinishTestObjectWorld();
    ClearManagerContext();
    FillManagerContext();
    s_Messages.clear();
    NetworkManager::SetMessageObserver(&Observe);
    m_Manager = NewManager();
    SetManagerInSlot(kManagerNetworkManager, m_Manager);
}

void NetworkTest::TearDown()
{
    DestroyRootHierarchies();
    DestroyAllTestObjects();
    ClearManagerContext();
    NetworkManager::SetMessageObserver(nullptr);
    EndTestObjectWorld();
}

NetworkManager* NetworkTest::NewManager()
{
    NetworkManager* m = NewTestObject<NetworkManager>();
    m->Reset();
    return m;
}

UdpPacket NetworkTest::Packet(const std::string& sender, uint16_t port, std::vector<uint8_t> data)
{
    UdpPacket p;
    UdpAddress::FromString(sender, port, p.sender);
    p.data = std::move(data);
    return p;
}

bool NetworkTest::PumpUntil(std::vector<NetworkManager*> managers, const std::function<bool()>& done)
{
    // With 500 microseconds of sleep a round, 40000 rounds give up after 20 seconds at the
    // earliest.
    for (int i = 0; i < 40000 && !done(); ++i)
    {
        for (NetworkManager* m : managers)
            m->UpdateFrame();
        usleep(500);
    }
    // Asked once more, so a condition met by the very last update still counts.
    return done();
}

size_t NetworkTest::CountMessages(const std::string& name)
{
    size_t n = 0;
    for (const SentMessage& m : s_Messages)
        n += m.name == name ? 1 : 0;
    return n;
}
