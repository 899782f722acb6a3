// The graph action components on a real graph player with a recording
// automatic-input controller: guards and commands with and without a
// controller, checks reporting once and never after their action is left,
// the end check, the planner reset and the 0.2 s pause.

#include <map>
#include <string>
#include <vector>

#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "game/shared/AutoInputActions.h"
#include "game/shared/BehaviourGraph.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using ZazavEngine::Component;
using ZazavEngine::GameObject;

// Drives AutoInputActions through a small behaviour graph while the test supplies the clock, the
// component lists and the controller. Play links a root, a sequence and one action node per name,
// then starts a player on the fake game object. The action nodes target a prefab, but the tests
// look at the component that ends up on the game object, which Actions() fetches from the shared
// maps. Frames moves time on and updates first the player, then that component. Outcomes are read
// as the current node's method name and as the calls, commands and resets the fakes recorded.
float g_Time = 0.0f;
int32_t g_Frame = 0;
std::map<script::Object*, GameObject*> g_Owner;
std::map<GameObject*, std::vector<script::Object*>> g_Components;

float FakeTime()
{
    return g_Time;
}
int32_t FakeFrame()
{
    return g_Frame;
}
GameObject* FakeGameObject(Component* c)
{
    auto it = g_Owner.find(c);
    return it != g_Owner.end() ? it->second : nullptr;
}
// Returns the object's components that are of the wanted class or derive from it, in the order
// they were attached. The array's element type is Component whatever class was asked for. An
// object with no entry yet gives an empty array, because indexing the map creates an empty list.
script::Object* FakeGetComponents(GameObject* go, script::Object* type, int32_t, int32_t, int32_t, int32_t,
                                  script::Object*)
{
    script::Class* wanted = script::ClassFromSystemType(type);
    std::vector<script::Object*> found;
    for (script::Object* c : g_Components[go])
        if (script::ClassIsSubclassOf(script::ObjectGetClass(c), wanted, true))
            found.push_back(c);
    script::Array* array = script::ArrayNew(script::ClassOf<Component>(), int64_t(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        script::ArraySetReference(array, int32_t(i), found[i]);
    return array;
}
void Attach(GameObject* go, script::Object* c)
{
    // Any address that is not null will do here: the engine types treat an object with a null
    // native pointer as destroyed. The pointer is not meant to be followed.
    static_cast<ZazavEngine::Object*>(c)->m_NativePtr = &g_Components;
    g_Owner[c] = go;
    g_Components[go].push_back(c);
}
// Creates the component from its system type and files it under the game object, which is how an
// AutoInputActions comes to be found by Actions(). This fake calls neither Awake nor Start on it.
Component* FakeAddComponent(GameObject* go, script::Object* type)
{
    script::Object* c = script::ObjectNewOrRaise(script::ClassFromSystemType(type));
    Attach(go, c);
    return static_cast<Component*>(c);
}

class FakePlanner : public AutoInputPlanner
{
public:
    int32_t GetMode() const override { return mode; }
    bool IsStepDone() const override { return stepDone; }
    void Reset() override { ++resets; }
    int32_t mode = 0;
    bool stepDone = false;
    int resets = 0;
};

// Answers every query from one map by name and counts the calls.
class RecordingController : public AutoInputController
{
public:
    // Indexing the maps inserts defaults, so a query the test never set answers false. For the
    // same reason a test can read the count of a query that was never asked and get 0.
    bool Q(const char* name)
    {
        ++calls[name];
        return answers[name];
    }
    bool IsIdle() override { return Q("IsIdle"); }
    bool IsTargetNear() override { return Q("IsTargetNear"); }
    bool IsTargetFar() override { return Q("IsTargetFar"); }
    bool IsTargetInFront() override { return Q("IsTargetInFront"); }
    bool IsTargetLost() override { return Q("IsTargetLost"); }
    bool IsUnderAttack() override { return Q("IsUnderAttack"); }
    bool IsAirborne() override { return Q("IsAirborne"); }
    bool IsCornered() override { return Q("IsCornered"); }
    bool IsInputFree() override { return Q("IsInputFree"); }
    bool IsSkillReady(int32_t slot) override
    {
        // Both skill queries write the same field, so it holds the slot of whichever was asked
        // last.
        lastSlot = slot;
        return Q("IsSkillReady");
    }
    bool IsSkillDone(int32_t slot) override
    {
        lastSlot = slot;
        return Q("IsSkillDone");
    }
    bool IsMoveDone() override { return Q("IsMoveDone"); }
    bool IsAttackDone() override { return Q("IsAttackDone"); }
    bool IsGuardDone() override { return Q("IsGuardDone"); }
    bool IsJumpDone() override { return Q("IsJumpDone"); }
    bool IsTurnDone() override { return Q("IsTurnDone"); }
    bool IsDashDone() override { return Q("IsDashDone"); }
    bool IsComboDone() override { return Q("IsComboDone"); }
    bool IsRecovered() override { return Q("IsRecovered"); }
    int32_t GetState() override { return state; }
    AutoInputPlanner* GetPlanner() override { return &planner; }
    bool IsTrackedAlive() override { return alive; }
    bool IsActive() override { return active; }
    void ResetInput() override { commands.push_back("ResetInput"); }
    void PressAttack() override { commands.push_back("PressAttack"); }
    void PressGuard() override { commands.push_back("PressGuard"); }
    void PressJump() override { commands.push_back("PressJump"); }
    void ReleaseAll() override { commands.push_back("ReleaseAll"); }

    std::map<std::string, bool> answers;
    std::map<std::string, int> calls;
    std::vector<std::string> commands;
    // Matches none of the state guards, which answer to 0, 1 and 2, so they are false until a test
    // picks a state.
    int32_t state = -1;
    int32_t lastSlot = 0;
    // Alive and active start true so that the end checks stay quiet until a test lowers one of
    // them.
    bool alive = true;
    bool active = true;
    FakePlanner planner;
};

RecordingController* g_Controller = nullptr;
bool g_Battle = false;

// Looks the method up by name with no arguments and reads its result as a boolean. A method that
// returns nothing gives a null box, which counts as false, so this suits methods that return bool
// or void. The boxed value is read as a single byte.
bool Invoke(AutoInputActions* a, const char* method)
{
    script::Method* m = script::ClassGetMethodFromName(script::ClassOf<AutoInputActions>(), method, 0);
    EXPECT_NE(m, nullptr) << method;
    script::Object* boxed = script::detail::InvokeRaising(m, a, nullptr);
    return boxed != nullptr && *static_cast<const unsigned char*>(script::Unbox(boxed)) != 0;
}

class AutoInputActionsTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        script::AddInternalCall("ZazavEngine.Time::get_time", &FakeTime);
        script::AddInternalCall("ZazavEngine.Time::get_frameCount", &FakeFrame);
        script::AddInternalCall("ZazavEngine.Component::get_gameObject", &FakeGameObject);
        script::AddInternalCall("ZazavEngine.GameObject::GetComponentsInternal", &FakeGetComponents);
        script::AddInternalCall("ZazavEngine.GameObject::Internal_AddComponentWithType", &FakeAddComponent);
        // The clock, the maps and the probe flag are globals that outlive a test, so each test has
        // to start them afresh.
        g_Time = 0.0f;
        g_Frame = 0;
        g_Owner.clear();
        g_Components.clear();
        g_Controller = &controller;
        g_Battle = false;
        // The lambda reads the global when it is called, not when it is installed. A test can
        // therefore set g_Controller to null after SetUp, as long as it does so before Play.
        AutoInputController::SetLocator([](ZazavEngine::Component*) -> AutoInputController* { return g_Controller; });
        AutoInputActions::SetBattleProbe([] { return g_Battle; });
        go = script::New<GameObject>();
        go->m_NativePtr = &g_Components;
        roots.push_back(go);
        // The prefab is deliberately not attached to the game object. Actions() searches the
        // attached components, so what it returns is never this instance.
        prefab = script::New<AutoInputActions>();
        roots.push_back(prefab);
        graph = script::New<BehaviourGraph>();
        roots.push_back(graph);
    }
    void TearDown() override
    {
        // The locator hands out a member of this fixture, so it is removed before the fixture goes
        // away. The rooted objects are let go before the base class tears its world down.
        AutoInputController::SetLocator(nullptr);
        roots.clear();
        g_Owner.clear();
        g_Components.clear();
        GameTestWorld::TearDown();
    }

    // root -> sequence -> the named actions; a started player.
    BehaviourGraphPlayer* Play(std::vector<const char*> actions)
    {
        std::vector<BehaviourNode*> nodes;
        RootNode* root = script::New<RootNode>();
        SequenceNode* sequence = script::New<SequenceNode>();
        // Each link is set in both directions, the parent pointer and the children array. The
        // graph also gets a flat list of the nodes: for {"Move", "Jump"} it holds root, sequence,
        // Move and Jump, in that order.
        sequence->m_Parent = root;
        root->m_Children = script::ArrayOf<BehaviourNode*>::New(1);
        root->m_Children[0] = sequence;
        nodes = {root, sequence};
        sequence->m_Children = script::ArrayOf<BehaviourNode*>::New(int32_t(actions.size()));
        for (size_t i = 0; i < actions.size(); ++i)
        {
            ActionNode* a = script::New<ActionNode>();
            a->m_Parent = sequence;
            a->m_Target = prefab;
            a->m_MethodName = script::StringNew(actions[i]);
            sequence->m_Children[int32_t(i)] = a;
            nodes.push_back(a);
        }
        auto list = script::ArrayOf<BehaviourNode*>::New(int32_t(nodes.size()));
        for (size_t i = 0; i < nodes.size(); ++i)
            list[int32_t(i)] = nodes[i];
        graph->m_Nodes = list;
        graph->m_Entry = root;
        BehaviourGraphPlayer* p = script::New<BehaviourGraphPlayer>();
        // Attached before Awake so that the player already has a game object and a native pointer
        // when its start-up code runs.
        Attach(go, p);
        p->m_Graph = graph;
        // Awake comes before Start, as in the engine. By the time Play returns the first action
        // has been entered, but its check has not been called: the query counts in the tests begin
        // with the first frame.
        p->Awake();
        p->Start();
        return p;
    }
    AutoInputActions* Actions()
    {
        // Compares for the exact class and takes the first match. The result is null when no such
        // component has been added, so Frames needs a graph that has been started.
        for (script::Object* c : g_Components[go])
            if (script::ObjectGetClass(c) == script::ClassOf<AutoInputActions>())
                return static_cast<AutoInputActions*>(c);
        return nullptr;
    }
    // Frames with the player's and the component's updates, as the engine runs them.
    void Frames(BehaviourGraphPlayer* p, int count, float dt = 0.05f)
    {
        for (int i = 0; i < count; ++i)
        {
            // Time and frame count advance before the updates, so both updates of a pass see the
            // new values. The player goes first: an action it enters in this pass can have its
            // component updated in the same pass.
            g_Time += dt;
            ++g_Frame;
            p->Update();
            Actions()->Update();
        }
    }
    std::string Current(BehaviourGraphPlayer* p)
    {
        // The cast assumes that the player rests on an action node. No current node, or one
        // without a method name, gives an empty string.
        auto* a = static_cast<ActionNode*>(p->GetCurrent());
        return a != nullptr && a->m_MethodName != nullptr ? game_test::Utf8(a->m_MethodName) : "";
    }

    RecordingController controller;
    GameObject* go = nullptr;
    AutoInputActions* prefab = nullptr;
    BehaviourGraph* graph = nullptr;
    std::vector<script::Rooted<script::Object>> roots;
};

// The last two names are not controller queries: Never is constantly false, and ClearParameter is
// a command that also returns false. The test without a controller expects false from each name
// here except IsInputFree.
const char* const kGuards[] = {
    "IsIdle",           "IsTargetNear",        "IsTargetFar",     "IsTargetInFront", "IsUnderAttack", "IsAirborne",
    "IsCornered",       "IsSkillReady",        "IsInputFree",     "IsStateAttack",   "IsStateMove",   "IsStateIdle",
    "IsPlannerChasing", "IsPlannerRetreating", "IsBattleRunning", "Never",           "ClearParameter"};

TEST_F(AutoInputActionsTest, WithoutAControllerOnlyIsInputFreeHoldsAndNothingRuns)
{
    // Set before Play, since the component keeps the controller it was given in its own field. The
    // battle probe says yes, so a false IsBattleRunning can be put down to the absent controller
    // alone.
    g_Controller = nullptr;
    g_Battle = true;
    BehaviourGraphPlayer* p = Play({"Move", "Attack", "Pause"});
    AutoInputActions* a = Actions();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->controller, nullptr);
    for (const char* guard : kGuards)
        EXPECT_EQ(Invoke(a, guard), std::string(guard) == "IsInputFree") << guard;
    for (const char* command : {"ResetInput", "PressAttack", "PressGuard", "PressJump", "ReleaseAll"})
    {
        script::Method* m = script::ClassGetMethodFromName(script::ClassOf<AutoInputActions>(), command, 0);
        ASSERT_NE(m, nullptr) << command;
        script::detail::InvokeRaising(m, a, nullptr);
    }
    // The checks report nothing: the graph stays in its first action.
    Frames(p, 20);
    EXPECT_EQ(Current(p), "Move");
    // Calling the checks directly, outside the frame updates, must not move the graph either.
    a->CheckPlanStep();
    a->CheckPause();
    // A missing controller does not count as one that has stopped, so the end check stays false.
    EXPECT_FALSE(a->EndCheck());
    EXPECT_EQ(Current(p), "Move");
}

TEST_F(AutoInputActionsTest, GuardsWrapTheirControllerQueries)
{
    Play({"Move"});
    AutoInputActions* a = Actions();
    ASSERT_EQ(a->controller, &controller);
    for (const char* query : {"IsIdle", "IsTargetNear", "IsTargetFar", "IsTargetInFront", "IsUnderAttack", "IsAirborne",
                              "IsCornered", "IsSkillReady", "IsInputFree"})
    {
        // Each guard is tried with both answers, so one that returned a constant or asked the
        // wrong query would fail one of the two.
        controller.answers[query] = false;
        EXPECT_FALSE(Invoke(a, query)) << query;
        controller.answers[query] = true;
        EXPECT_TRUE(Invoke(a, query)) << query;
    }
    // The component's parameter is what IsSkillReady passes on as the slot number.
    a->parameter = 2;
    Invoke(a, "IsSkillReady");
    EXPECT_EQ(controller.lastSlot, 2);

    // Each row gives a controller state and the three answers expected for it. State 3 belongs to
    // none of the guards, which shows that they compare for equality and that none of them acts as
    // a catch-all.
    struct StateCase
    {
        int32_t state;
        bool attack, move, idle;
    } states[] = {{2, true, false, false}, {1, false, true, false}, {0, false, false, true}, {3, false, false, false}};
    for (const StateCase& c : states)
    {
        controller.state = c.state;
        EXPECT_EQ(Invoke(a, "IsStateAttack"), c.attack) << c.state;
        EXPECT_EQ(Invoke(a, "IsStateMove"), c.move) << c.state;
        EXPECT_EQ(Invoke(a, "IsStateIdle"), c.idle) << c.state;
    }
    controller.planner.mode = 1;
    EXPECT_TRUE(Invoke(a, "IsPlannerChasing"));
    EXPECT_FALSE(Invoke(a, "IsPlannerRetreating"));
    controller.planner.mode = 2;
    EXPECT_FALSE(Invoke(a, "IsPlannerChasing"));
    EXPECT_TRUE(Invoke(a, "IsPlannerRetreating"));

    // A running battle, the enabled flag and a live tracked object, all three.
    EXPECT_FALSE(Invoke(a, "IsBattleRunning"));
    g_Battle = true;
    EXPECT_TRUE(Invoke(a, "IsBattleRunning"));
    // The flag is put back to 1 before the tracked object dies, so that just one of the three
    // conditions is false at a time.
    a->enabledFlag = 0;
    EXPECT_FALSE(Invoke(a, "IsBattleRunning"));
    a->enabledFlag = 1;
    controller.alive = false;
    EXPECT_FALSE(Invoke(a, "IsBattleRunning"));

    EXPECT_FALSE(Invoke(a, "Never"));
    EXPECT_FALSE(Invoke(a, "ClearParameter"));
    // The parameter was 2 from the skill slot above, and clearing it writes -1, not 0, as 0 could
    // pass for a slot number.
    EXPECT_EQ(a->parameter, -1);

    a->PressAttack();
    a->ReleaseAll();
    EXPECT_EQ(controller.commands, (std::vector<std::string>{"PressAttack", "ReleaseAll"}));
}

TEST_F(AutoInputActionsTest, ACheckReportsOnceAndIsNotCalledAfterItsActionIsLeft)
{
    BehaviourGraphPlayer* p = Play({"Move", "Jump"});
    Frames(p, 3);
    EXPECT_EQ(Current(p), "Move");
    // One query per frame while the answer is false: three frames, three calls.
    EXPECT_EQ(controller.calls["IsMoveDone"], 3);
    controller.answers["IsMoveDone"] = true;
    Frames(p, 1);
    EXPECT_EQ(Current(p), "Jump");
    Frames(p, 5);
    // The fourth call is the one that answered true and moved the graph on. Five more frames in
    // Jump leave it at 4, so the check of the action that was left no longer runs. Jump's count is
    // 5 and not 6 because it was not asked in the frame that entered it.
    EXPECT_EQ(controller.calls["IsMoveDone"], 4);
    EXPECT_EQ(controller.calls["IsJumpDone"], 5);
}

TEST_F(AutoInputActionsTest, ActionsThatResetTheInputDoSoBeforeTheirFirstCheck)
{
    BehaviourGraphPlayer* p = Play({"Move", "Attack", "UseSkill"});
    // Entering Move sends no command, so the single ResetInput seen after the next frame comes
    // from Attack.
    EXPECT_TRUE(controller.commands.empty());
    controller.answers["IsMoveDone"] = true;
    Frames(p, 1);
    EXPECT_EQ(Current(p), "Attack");
    EXPECT_EQ(controller.commands, std::vector<std::string>{"ResetInput"});
    // Attack has been entered and has reset the input, but its check waits for the next frame.
    // Without that order it could read an answer left over from the earlier input.
    EXPECT_EQ(controller.calls["IsAttackDone"], 0);
    controller.answers["IsAttackDone"] = true;
    // Set while Attack is still current. UseSkill has to hand this value to the controller as the
    // slot, which the last expectation reads back as 1.
    Actions()->parameter = 1;
    Frames(p, 1);
    EXPECT_EQ(Current(p), "UseSkill");
    EXPECT_EQ(controller.commands.size(), 2u);
    Frames(p, 1);
    EXPECT_EQ(controller.lastSlot, 1);
}

TEST_F(AutoInputActionsTest, TheEndCheckReportsWhenTheControllerStopsAndThePlannerResetsOnlyThen)
{
    BehaviourGraphPlayer* p = Play({"FollowPlan", "WaitIdle", "Move"});
    Frames(p, 2);
    EXPECT_EQ(controller.planner.resets, 0);
    controller.planner.stepDone = true; // the goal: reported, no reset
    Frames(p, 1);
    EXPECT_EQ(Current(p), "WaitIdle");
    EXPECT_EQ(controller.planner.resets, 0);
    // WaitIdle has no end check: an inactive controller does not end it.
    controller.active = false;
    Frames(p, 3);
    EXPECT_EQ(Current(p), "WaitIdle");
    controller.answers["IsIdle"] = true;
    Frames(p, 1);
    EXPECT_EQ(Current(p), "Move");
    // Move's end check reports once the controller is inactive.
    Frames(p, 1);
    EXPECT_EQ(Current(p), "FollowPlan"); // the sequence succeeded and restarted
    // Cleared so that FollowPlan cannot finish by reaching its goal, which would move the graph on
    // without a reset.
    controller.planner.stepDone = false;
    controller.alive = false;
    Frames(p, 1);
    // Ending through the end check resets the planner once. The earlier exit through the goal left
    // this count at 0.
    EXPECT_EQ(controller.planner.resets, 1);
    EXPECT_EQ(Current(p), "WaitIdle");
}

TEST_F(AutoInputActionsTest, PauseChecksOnceAfterAFifthOfASecond)
{
    BehaviourGraphPlayer* p = Play({"Pause", "Move"});
    controller.answers["IsInputFree"] = true;
    // Three steps of 0.05 bring the clock to 0.15 s, short of the 0.2 s pause, so the controller
    // has not been asked although it would say yes.
    Frames(p, 3, 0.05f);
    EXPECT_EQ(controller.calls["IsInputFree"], 0);
    EXPECT_EQ(Current(p), "Pause");
    // A step of 0.06 reaches about 0.21 s. A fourth step of 0.05 would land on 0.2 itself, where
    // float rounding would decide the result.
    Frames(p, 1, 0.06f);
    EXPECT_EQ(controller.calls["IsInputFree"], 1);
    EXPECT_EQ(Current(p), "Move");
}

} // namespace
