// The link's engine bindings: the real time the Time bindings give, the
// game's log, events posted with boxed integer arguments, the simulation
// pause, and the session host behaviour registered in an image.
#include <gtest/gtest.h>

#include "engine-api/Application.h"
#include "engine-api/MonoBehaviour.h"
#include "game/flow/EventBus.h"
#include "game/network/socket/LinkEngine.h"
#include "game/network/socket/MatchNetClient.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/flow/FlowWorld.h"

namespace zz::game {
namespace {

struct Heard {
    int32_t id;
    std::vector<int32_t> args;
};
// Shared by all LinkListener objects and not reset by them; SetUp empties it, so a test sees only
// the events heard during its own run.
std::vector<Heard> g_Heard;

class LinkListener : public script::Object, public IEventListener {
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override {
        Heard h{id, {}};
        // The null check comes before Length(), so an event posted with a null array is still
        // recorded, just with empty args. Elements are unboxed and read as int32_t without a type
        // check, so this listener fits only events whose arguments are boxed 32-bit integers.
        for (int32_t i = 0; args.Get() != nullptr && i < args.Length(); ++i)
            h.args.push_back(*static_cast<int32_t*>(script::Unbox(script::ArrayGetReference(args.Get(), i))));
        g_Heard.push_back(h);
    }
};

void RegisterLinkTestClasses(script::ImageBuilder& b) {
    // The listener is registered with its interface and its virtual OnEvent, because the bus
    // reaches it through IEventListener. The link's own classes go into the same image.
    b.Class<LinkListener>("", "LinkListener").Implements<IEventListener>().VirtualMethod("OnEvent", &LinkListener::OnEvent);
    RegisterLinkClasses(b);
}

class LinkEngineTest : public flow_test::FlowWorld {
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterLinkTestClasses); }
    void SetUp() override {
        FlowWorld::SetUp();
        g_Heard.clear();
    }
    void TearDown() override {
        // Session objects go first, while the world that FlowWorld::TearDown takes down still
        // stands.
        SessionObjects::DestroyAll();
        FlowWorld::TearDown();
    }
};

TEST_F(LinkEngineTest, RealTimeFollowsTheEngineAndLogsReachTheGamesLog) {
    SocketEnvironment& env = SocketEnvironment::Current();
    ASSERT_NE(dynamic_cast<EngineSocketEnvironment*>(&env), nullptr) << "registration makes the engine's the default";
    // Only the difference between two readings is checked, since the clock's starting value is not
    // fixed. A frame of 0.5 must move it by 0.5, within 0.001.
    double before = env.RealTime();
    Frame(0.5);
    EXPECT_NEAR(env.RealTime() - before, 0.5, 1e-3);
    EXPECT_EQ(env.Reachability(), ZazavEngine::Application::get_internetReachability());
    env.LogWarning("link warning");
    ASSERT_FALSE(game_test::Log().empty());
    // A warning must arrive as type 2 with its text unchanged; the assert above keeps back() from
    // being called on an empty log.
    EXPECT_EQ(game_test::Log().back().type, 2);
    EXPECT_EQ(game_test::Log().back().text, "link warning");
}

TEST_F(LinkEngineTest, EventsCarryTheirIntegerArgumentsBoxed) {
    LinkListener* listener = script::New<LinkListener>();
    EventBus::get_Instance()->AddListener(listener);
    EngineSessionServices services;
    services.PostEvent(2500, {7});
    services.PostEvent(2604, {});
    // Removal comes before the first ASSERT, which returns from the test on failure and would
    // otherwise leave the listener on the bus for later tests.
    EventBus::get_Instance()->RemoveListener(listener);
    ASSERT_EQ(g_Heard.size(), 2u);
    EXPECT_EQ(g_Heard[0].id, 2500);
    EXPECT_EQ(g_Heard[0].args, std::vector<int32_t>{7});
    EXPECT_EQ(g_Heard[1].id, 2604);
    EXPECT_TRUE(g_Heard[1].args.empty());
}

TEST_F(LinkEngineTest, TheSimulationPauseIsTheSimulationClocksOwnFlag) {
    EngineSessionServices services;
    services.SetSimPaused(true);
    EXPECT_TRUE(services.IsSimPaused());
    // Setting both values rules out a getter that returns a constant, and leaves the simulation
    // running for the tests that follow.
    services.SetSimPaused(false);
    EXPECT_FALSE(services.IsSimPaused());
}

TEST_F(LinkEngineTest, TheSessionHostIsARegisteredBehaviour) {
    script::Class* host = TestClass("SocketSessionHost");
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(script::ClassIsSubclassOf(host, script::ClassOf<ZazavEngine::MonoBehaviour>(), false));
    EXPECT_TRUE(SocketSessionHost::s_EngineAvailable);
}

} // namespace
} // namespace zz::game
