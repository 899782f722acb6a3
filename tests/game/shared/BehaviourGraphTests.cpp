// The behaviour graph player on graphs built in the test, with recording
// fakes behind the engine calls it makes (components of a game object,
// AddComponent, coroutines by name) and a clock the test moves: sequences,
// selectors, re-entry, guards, services, waits, restarts and Trigger.

#include <map>
#include <string>
#include <vector>

#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "game/shared/BehaviourGraph.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using ZazavEngine::Component;
using ZazavEngine::GameObject;

// --- the engine as the fakes answer -----------------------------------------

float g_Time = 0.0f;
int32_t g_Frame = 0;
// Engine fakes and the test's own components write to the same list, so a test can check the order
// between, say, disposing one action and starting the next.
std::vector<std::string> g_EngineCalls;
std::map<script::Object*, GameObject*> g_Owner;                   // component -> game object
std::map<GameObject*, std::vector<script::Object*>> g_Components; // in order

float FakeTime()
{
    return g_Time;
}
int32_t FakeFrame()
{
    return g_Frame;
}
// A component that was never attached has no owner and gives null, which the test of missing
// players relies on.
GameObject* FakeGameObject(Component* c)
{
    auto it = g_Owner.find(c);
    return it != g_Owner.end() ? it->second : nullptr;
}
// Answers from g_Components in the order of attachment, with components of the wanted class or one
// derived from it. An object without components gives an empty array, not null.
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
    // The map's address merely serves as a non-null value here.
    static_cast<ZazavEngine::Object*>(c)->m_NativePtr = &g_Components; // alive
    g_Owner[c] = go;
    g_Components[go].push_back(c);
}
// Attaching before the return matters: a later search for the same class then finds this
// component, so a second node naming it needs no second one.
Component* FakeAddComponent(GameObject* go, script::Object* type)
{
    script::Object* c = script::ObjectNewOrRaise(script::ClassFromSystemType(type));
    Attach(go, c);
    g_EngineCalls.push_back("AddComponent");
    return static_cast<Component*>(c);
}
// The routine is only logged and never run. A coroutine action therefore stays current until the
// test reports its outcome through Trigger.
ZazavEngine::Coroutine* FakeStartCoroutine(ZazavEngine::MonoBehaviour*, script::String* name, script::Object*)
{
    g_EngineCalls.push_back("StartCoroutine " + game_test::Utf8(name));
    return nullptr;
}
void FakeStopCoroutine(ZazavEngine::MonoBehaviour*, script::String* name)
{
    g_EngineCalls.push_back("StopCoroutine " + game_test::Utf8(name));
}

// --- the components graphs name -----------------------------------------------

class Ticket : public script::Object
{
public:
    script::String* m_Name = nullptr;
    // An action hands such an object to the player, which disposes it when the action is left. The
    // name in the log tells which action that was.
    void Dispose() { g_EngineCalls.push_back("dispose " + game_test::Utf8(m_Name)); }
};

// Guards read the two flags through Ready and Calm, so a test turns a guard by setting a field.
// Think serves as a service, and the last three methods are actions.
class Brain : public ZazavEngine::MonoBehaviour, public IBehaviourComponent
{
public:
    bool ready = true;
    bool calm = true;
    int32_t thoughts = 0;
    // Logged once for each component that is set up, so a single "setup" in a log shows that
    // several nodes share one Brain.
    void SetupBehaviour(BehaviourGraphPlayer*) override { g_EngineCalls.push_back("setup"); }
    bool Ready() { return ready; }
    bool Calm() { return calm; }
    void Think()
    {
        ++thoughts;
        g_EngineCalls.push_back("think");
    }
    // The action is logged when it starts, and the returned Ticket carries the same name, so "act
    // walk" and "dispose walk" pair up in the log.
    script::Object* Act(const char* what)
    {
        g_EngineCalls.push_back(std::string("act ") + what);
        Ticket* t = script::New<Ticket>();
        t->m_Name = script::StringNew(what);
        return t;
    }
    script::Object* Walk() { return Act("walk"); }
    script::Object* Jump() { return Act("jump"); }
    script::Object* Duck() { return Act("duck"); }
};
// It does not implement IBehaviourComponent, so the player cannot set it up. One test uses that to
// provoke the cast error.
class Plain : public ZazavEngine::MonoBehaviour
{
};

// Nodes name methods by text, so only those registered here can be found. "NoSuchMethod" is
// missing on purpose for the error test, while "Patrol" can be missing because coroutines go to
// the engine by name.
void RegisterComponents(script::ImageBuilder& b)
{
    script::Class* disposable = script::ClassFromName(script::GetCorlib(), "System", "IDisposable");
    b.Class<Ticket>("", "Ticket").Implements(disposable).VirtualMethod("Dispose", &Ticket::Dispose);
    b.Class<Brain>("", "Brain")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Implements<IBehaviourComponent>()
        .Method(ZZ_MEMBER(Brain, Ready))
        .Method(ZZ_MEMBER(Brain, Calm))
        .Method(ZZ_MEMBER(Brain, Think))
        .Method(ZZ_MEMBER(Brain, Walk))
        .Method(ZZ_MEMBER(Brain, Jump))
        .Method(ZZ_MEMBER(Brain, Duck));
    b.Class<Plain>("", "Plain").Parent<ZazavEngine::MonoBehaviour>();
}

class BehaviourGraphTest : public game_test::GameTestWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterComponents); }
    void SetUp() override
    {
        GameTestWorld::SetUp();
        script::AddInternalCall("ZazavEngine.Time::get_time", &FakeTime);
        script::AddInternalCall("ZazavEngine.Time::get_frameCount", &FakeFrame);
        script::AddInternalCall("ZazavEngine.Component::get_gameObject", &FakeGameObject);
        script::AddInternalCall("ZazavEngine.GameObject::GetComponentsInternal", &FakeGetComponents);
        script::AddInternalCall("ZazavEngine.GameObject::Internal_AddComponentWithType", &FakeAddComponent);
        script::AddInternalCall("ZazavEngine.MonoBehaviour::StartCoroutine", &FakeStartCoroutine);
        script::AddInternalCall("ZazavEngine.MonoBehaviour::StopCoroutine", &FakeStopCoroutine);
        g_Time = 0.0f;
        g_Frame = 0;
        g_EngineCalls.clear();
        g_Owner.clear();
        g_Components.clear();
        go = script::New<GameObject>();
        go->m_NativePtr = &g_Components;
        roots.push_back(go);
        // Nodes point at this object, yet its own methods are not what runs: the player adds a
        // Brain to go and calls that one. Tests therefore change flags on TheBrain() and not on
        // the prefab.
        brainPrefab = script::New<Brain>(); // names the class; lives elsewhere
        roots.push_back(brainPrefab);
        graph = script::New<BehaviourGraph>();
        roots.push_back(graph);
    }
    void TearDown() override
    {
        // The rooted references are let go before the base class takes its world down.
        roots.clear();
        g_Owner.clear();
        g_Components.clear();
        GameTestWorld::TearDown();
    }

    // Links the node both ways, with the parent's array replaced by one a place longer. Children
    // run in the order of creation, and the first node made becomes the entry in Play.
    template <class N> N* Node(BehaviourNode* parent = nullptr)
    {
        N* n = script::New<N>();
        n->m_Parent = parent;
        if (parent != nullptr)
        {
            int32_t count = parent->m_Children.Length();
            auto grown = script::ArrayOf<BehaviourNode*>::New(count + 1);
            for (int32_t i = 0; i < count; ++i)
                grown[i] = parent->m_Children[i];
            grown[count] = n;
            parent->m_Children = grown;
        }
        nodes.push_back(n);
        return n;
    }
    // The target only supplies the class. The method is looked up by name during the player's
    // set-up, so a misspelt one shows up in Awake and not here.
    ActionNode* Action(BehaviourNode* parent, const char* method)
    {
        ActionNode* a = Node<ActionNode>(parent);
        a->m_Target = brainPrefab;
        a->m_MethodName = script::StringNew(method);
        return a;
    }
    // A period of 0 has the guard checked on entry only. A positive one has it checked again each
    // time that many seconds have passed while its node is active.
    void Guard(BehaviourNode* node, const char* method, float period, bool negate = false)
    {
        NodeGuard* g = script::New<NodeGuard>();
        g->m_Target = brainPrefab;
        g->m_MethodName = script::StringNew(method);
        g->m_Period = period;
        g->m_Negate = negate;
        int32_t count = node->m_Guards.Length();
        auto grown = script::ArrayOf<NodeGuard*>::New(count + 1);
        for (int32_t i = 0; i < count; ++i)
            grown[i] = node->m_Guards[i];
        grown[count] = g;
        node->m_Guards = grown;
    }
    // The graph of the nodes made so far, the first one its entry, and a
    // started player on the game object.
    BehaviourGraphPlayer* Play()
    {
        auto list = script::ArrayOf<BehaviourNode*>::New(int32_t(nodes.size()));
        for (size_t i = 0; i < nodes.size(); ++i)
            list[int32_t(i)] = nodes[i];
        graph->m_Nodes = list;
        graph->m_Entry = nodes[0];
        BehaviourGraphPlayer* p = script::New<BehaviourGraphPlayer>();
        Attach(go, p);
        // The graph must be in place before Awake, which walks its nodes, finds or adds their
        // components and raises on authoring errors. The player is attached first so that it has a
        // game object to add them to.
        p->m_Graph = graph;
        p->Awake();
        p->Start();
        return p;
    }
    // Compares the exact class and returns the first match, or null as long as no player has added
    // a Brain.
    Brain* TheBrain()
    {
        for (script::Object* c : g_Components[go])
            if (script::ObjectGetClass(c) == script::ClassOf<Brain>())
                return static_cast<Brain*>(c);
        return nullptr;
    }
    // Frames of dt seconds, the player's Update in each.
    void Frames(BehaviourGraphPlayer* p, int count, float dt)
    {
        for (int i = 0; i < count; ++i)
        {
            // The clock moves before Update, so the player sees the new time. Steps of 0.25 are
            // exact in binary, so sums such as 0.5 or 1.5 meet the periods without rounding.
            g_Time += dt;
            ++g_Frame;
            p->Update();
        }
    }
    // Reading also empties the log, so each expectation covers just what happened since the one
    // before. A bare call discards entries.
    std::string Calls()
    {
        std::string s;
        for (const std::string& c : g_EngineCalls)
            s += (s.empty() ? "" : ", ") + c;
        g_EngineCalls.clear();
        return s;
    }

    GameObject* go = nullptr;
    Brain* brainPrefab = nullptr;
    BehaviourGraph* graph = nullptr;
    std::vector<BehaviourNode*> nodes;
    std::vector<script::Rooted<script::Object>> roots;
};

TEST_F(BehaviourGraphTest, ASequenceRunsItsChildrenInTurnAndStopsAtAFailure)
{
    RootNode* root = Node<RootNode>();
    SequenceNode* sequence = Node<SequenceNode>(root);
    ActionNode* walk = Action(sequence, "Walk");
    ActionNode* jump = Action(sequence, "Jump");
    BehaviourGraphPlayer* p = Play();
    EXPECT_EQ(Calls(), "AddComponent, setup, act walk"); // one component serves every node
    EXPECT_EQ(p->GetCurrent(), walk);
    // The outcome is reported through the component, which leads to its player: 1 stands for
    // success and 0 for failure.
    BehaviourGraphPlayer::Trigger(TheBrain(), 1);
    EXPECT_EQ(Calls(), "dispose walk, act jump");
    EXPECT_EQ(p->GetCurrent(), jump);
    // Both succeeded: the sequence succeeds, the root restarts at once.
    BehaviourGraphPlayer::Trigger(TheBrain(), 1);
    EXPECT_EQ(Calls(), "dispose jump, act walk");
    // A failing first child skips the second; the second completion restarts a frame later.
    BehaviourGraphPlayer::Trigger(TheBrain(), 0);
    EXPECT_EQ(Calls(), "dispose walk");
    // While a restart waits for the next frame, the root is the current node and no action runs.
    // Restarts alternate: the first completion restarts at once, the second a frame later, the
    // third at once again.
    EXPECT_EQ(p->GetCurrent(), root);
    Frames(p, 1, 0.25f);
    EXPECT_EQ(Calls(), "act walk");
    EXPECT_EQ(p->GetCurrent(), walk);
    // And then at once again.
    BehaviourGraphPlayer::Trigger(TheBrain(), 0);
    EXPECT_EQ(Calls(), "dispose walk, act walk");
}

TEST_F(BehaviourGraphTest, ASelectorTriesTheNextChildAfterAFailure)
{
    RootNode* root = Node<RootNode>();
    SelectorNode* selector = Node<SelectorNode>(root);
    Action(selector, "Walk");
    ActionNode* jump = Action(selector, "Jump");
    Action(selector, "Duck");
    BehaviourGraphPlayer* p = Play();
    Calls();
    BehaviourGraphPlayer::Trigger(TheBrain(), 0);
    EXPECT_EQ(Calls(), "dispose walk, act jump");
    EXPECT_EQ(p->GetCurrent(), jump);
    BehaviourGraphPlayer::Trigger(TheBrain(), 1); // a success reports at once
    // Duck never starts: after the success of Jump the selector is done, and the root begins again
    // with Walk.
    EXPECT_EQ(Calls(), "dispose jump, act walk");
}

TEST_F(BehaviourGraphTest, ReenteringACompositeRerunsItsGuardsAndServices)
{
    RootNode* root = Node<RootNode>();
    SequenceNode* sequence = Node<SequenceNode>(root);
    Guard(sequence, "Ready", 0.0f);
    NodeService* service = script::New<NodeService>();
    service->m_Target = brainPrefab;
    service->m_MethodName = script::StringNew("Think");
    service->m_Period = 1.0f;
    sequence->m_Services = script::ArrayOf<NodeService*>::New(1);
    sequence->m_Services[0] = service;
    Action(sequence, "Walk");
    Action(sequence, "Jump");
    BehaviourGraphPlayer* p = Play();
    // The service runs once on entry, before the first child starts, and then by its period.
    EXPECT_EQ(Calls(), "AddComponent, setup, think, act walk");
    // Four steps of 0.25 s make exactly one period of 1 s, hence a single "think".
    Frames(p, 4, 0.25f); // the service every second while inside
    EXPECT_EQ(Calls(), "think");
    TheBrain()->ready = false; // a period-0 guard is only checked on entry
    Frames(p, 4, 0.25f);
    EXPECT_EQ(Calls(), "think");
    BehaviourGraphPlayer::Trigger(TheBrain(), 1);
    // Re-entered for its next child: the guard fails now, so the sequence fails.
    EXPECT_EQ(Calls(), "dispose walk");
    // Two completions happen inside that one Trigger. The failed guard completes the tree, the
    // root restarts at once, the guard fails again, and this second completion is the one put off
    // to the next frame.
    EXPECT_EQ(p->GetCurrent(), root);
    TheBrain()->ready = true;
    Frames(p, 1, 0.25f); // the deferred restart
    EXPECT_EQ(Calls(), "think, act walk");
}

TEST_F(BehaviourGraphTest, AGuardThatTurnsFalseStopsTheActionAndFailsItsNode)
{
    RootNode* root = Node<RootNode>();
    SelectorNode* selector = Node<SelectorNode>(root);
    SequenceNode* calmBranch = Node<SequenceNode>(selector);
    Guard(calmBranch, "Calm", 0.5f);
    Action(calmBranch, "Walk");
    ActionNode* duck = Action(selector, "Duck");
    BehaviourGraphPlayer* p = Play();
    EXPECT_EQ(Calls(), "AddComponent, setup, act walk");
    // The checks fall at 0.5 s and 1.0 s and both pass, so nothing is logged.
    Frames(p, 4, 0.25f); // checked every 0.5 s, still calm
    EXPECT_EQ(Calls(), "");
    TheBrain()->calm = false;
    Frames(p, 1, 0.25f);
    EXPECT_EQ(Calls(), ""); // between checks
    // This frame reaches 1.5 s, the next check after the one at 1.0 s. The change made in between
    // is noticed only now.
    Frames(p, 1, 0.25f);
    EXPECT_EQ(Calls(), "dispose walk, act duck"); // the guarded branch failed, the selector moved on
    EXPECT_EQ(p->GetCurrent(), duck);
    // Two more seconds would hold four checks of the guard. Its branch has been left, so Duck must
    // go on undisturbed although calm is still false.
    Frames(p, 8, 0.25f); // disarmed: no further checks act
    EXPECT_EQ(Calls(), "");
}

TEST_F(BehaviourGraphTest, AWaitSucceedsAfterItsDurationAndLeavingCancelsIt)
{
    RootNode* root = Node<RootNode>();
    SequenceNode* sequence = Node<SequenceNode>(root);
    Guard(sequence, "Calm", 0.25f);
    WaitNode* wait = Node<WaitNode>(sequence);
    wait->m_Duration = 1.5f;
    Action(sequence, "Jump");
    BehaviourGraphPlayer* p = Play();
    // The Brain is added and set up although the wait comes first: components are prepared for the
    // whole graph and not as each node is reached.
    EXPECT_EQ(Calls(), "AddComponent, setup");
    EXPECT_EQ(p->GetCurrent(), wait);
    Frames(p, 5, 0.25f); // 1.25 s
    EXPECT_EQ(p->GetCurrent(), wait);
    // Six steps of 0.25 s reach 1.5 s exactly, so the wait must end when its time is reached and
    // not only once it is exceeded.
    Frames(p, 1, 0.25f); // 1.5 s after entry
    EXPECT_EQ(Calls(), "act jump");

    // Back to the wait, then left early by the guard: its timer never fires.
    BehaviourGraphPlayer::Trigger(TheBrain(), 1);
    // The first Trigger ended Jump and brought the graph round to the wait at once. This one fails
    // the wait itself, since Trigger reports for whichever node is current, and that second
    // completion waits for a frame.
    BehaviourGraphPlayer::Trigger(TheBrain(), 0);
    Frames(p, 1, 0.25f); // deferred restart: the wait again
    Calls();
    ASSERT_EQ(p->GetCurrent(), wait);
    TheBrain()->calm = false;
    Frames(p, 1, 0.25f);
    EXPECT_EQ(p->GetCurrent(), root);
    // Past the cancelled wait's end: every re-entry fails at the guard, and
    // the old timer never reports.
    Frames(p, 8, 0.25f);
    EXPECT_EQ(Calls(), "");
    EXPECT_NE(p->GetCurrent(), wait);
}

TEST_F(BehaviourGraphTest, RestartAndCoroutineActions)
{
    RootNode* root = Node<RootNode>();
    SequenceNode* sequence = Node<SequenceNode>(root);
    // Brain has no method of this name. That is allowed for a coroutine action, which is passed to
    // the engine by name.
    ActionNode* routine = Action(sequence, "Patrol");
    routine->m_IsCoroutine = true;
    Action(sequence, "Jump");
    BehaviourGraphPlayer* p = Play();
    // Entering stops a routine of that name before starting it, so two copies never run side by
    // side.
    EXPECT_EQ(Calls(), "AddComponent, setup, StopCoroutine Patrol, StartCoroutine Patrol");
    // Restart without a deferred restart pending: leaves up to the root, enters again.
    p->Restart();
    // The first stop comes from leaving the action, and the second belongs to entering it again.
    EXPECT_EQ(Calls(), "StopCoroutine Patrol, StopCoroutine Patrol, StartCoroutine Patrol");
    // After a restart the toggle is set: the first completion waits a frame.
    BehaviourGraphPlayer::Trigger(TheBrain(), 0);
    EXPECT_EQ(Calls(), "StopCoroutine Patrol");
    EXPECT_EQ(p->GetCurrent(), root);
    p->Restart(); // drops the deferred restart
    Calls();
    // These frames would carry out a restart that was still pending. The empty log shows that none
    // was left.
    Frames(p, 2, 0.25f);
    EXPECT_EQ(Calls(), "");
}

TEST_F(BehaviourGraphTest, EmptyCompositesAndMissingPlayers)
{
    RootNode* root = Node<RootNode>();
    SelectorNode* outer = Node<SelectorNode>(root);
    Node<SequenceNode>(outer); // empty: fails
    Node<SelectorNode>(outer); // empty: succeeds
    BehaviourGraphPlayer* p = Play();
    // The empty sequence failed, the empty selector succeeded, so the tree
    // completed and the root entered again at once; the next completion
    // waits for a frame.
    EXPECT_EQ(p->GetCurrent(), root);
    // This tree completes within its own entry. If the root restarted at once each time, it would
    // enter and complete without end; the one-frame delay breaks that circle.
    Frames(p, 1, 0.25f);
    EXPECT_EQ(p->GetCurrent(), root);

    // No player on the component's game object, or no game object: nothing.
    GameObject* other = script::New<GameObject>();
    roots.push_back(other);
    other->m_NativePtr = &g_Components;
    Plain* lonely = script::New<Plain>();
    roots.push_back(lonely);
    Attach(other, lonely);
    // This component has a game object but no player on it, the next one has no game object, and
    // the last two calls pass no component. Passing means that none of them raises.
    BehaviourGraphPlayer::Trigger(lonely, 1);
    Plain* detached = script::New<Plain>();
    roots.push_back(detached);
    BehaviourGraphPlayer::Trigger(detached, 1);
    BehaviourGraphPlayer::Trigger(nullptr, 1);
    BehaviourGraphPlayer::Restart(static_cast<Component*>(nullptr));
}

TEST_F(BehaviourGraphTest, AuthoringErrorsAtSetUp)
{
    Node<RootNode>();
    Action(nodes[0], "NoSuchMethod");
    // The graph is put together by hand because Play would run Awake outside the check for a
    // raised exception. No entry is set, since the set-up fails before one is needed.
    graph->m_Nodes = script::ArrayOf<BehaviourNode*>::New(2);
    graph->m_Nodes[0] = nodes[0];
    graph->m_Nodes[1] = nodes[1];
    BehaviourGraphPlayer* p = script::New<BehaviourGraphPlayer>();
    Attach(go, p);
    p->m_Graph = graph;
    EXPECT_EQ(game_test::ClassNameOf(game_test::Raised([&] { p->Awake(); })), "System.ArgumentException");

    // A component added for a node must be one the player can set up.
    RootNode* root = script::New<RootNode>();
    roots.push_back(root);
    root->m_Guards = script::ArrayOf<NodeGuard*>::New(1);
    root->m_Guards[0] = script::New<NodeGuard>();
    root->m_Guards[0]->m_Target = script::New<Plain>();
    root->m_Guards[0]->m_MethodName = script::StringNew("Ready");
    BehaviourGraph* second = script::New<BehaviourGraph>();
    roots.push_back(second);
    second->m_Nodes = script::ArrayOf<BehaviourNode*>::New(1);
    second->m_Nodes[0] = root;
    BehaviourGraphPlayer* q = script::New<BehaviourGraphPlayer>();
    Attach(go, q);
    q->m_Graph = second;
    // The guard's target class is added as a component first, and the cast to IBehaviourComponent
    // then fails, before the method name "Ready" could matter.
    EXPECT_EQ(game_test::ClassNameOf(game_test::Raised([&] { q->Awake(); })), "System.InvalidCastException");
    // An empty guard entry is a null reference.
    root->m_Guards[0] = nullptr;
    // The same graph is used again with its guard entry emptied. A new player is needed because
    // set-up belongs to the player and not to the graph.
    BehaviourGraphPlayer* r = script::New<BehaviourGraphPlayer>();
    Attach(go, r);
    r->m_Graph = second;
    EXPECT_EQ(game_test::ClassNameOf(game_test::Raised([&] { r->Awake(); })), "System.NullReferenceException");
}

TEST_F(BehaviourGraphTest, AssetHelpers)
{
    RootNode* root = Node<RootNode>();
    Action(root, "Walk");
    Action(root, "Jump");
    Action(root, "Duck");
    BehaviourNode* first = root->m_Children[0];
    BehaviourNode* last = root->m_Children[2];
    root->MoveChild(0, 2);
    EXPECT_EQ(root->m_Children[2], first);
    // Moving shifts the children in between and does not swap: Walk, Jump, Duck becomes Jump,
    // Duck, Walk, which puts Duck in the middle. A swap would have put it first.
    EXPECT_EQ(root->m_Children[1], last);
    root->MoveChild(2, 0);
    EXPECT_EQ(root->m_Children[0], first);
    EXPECT_EQ(root->m_Children[2], last);
    // With three children the valid places are 0 to 2, so -1 and 3 are out of range and both calls
    // leave the order as it was.
    root->MoveChild(-1, 1);
    root->MoveChild(0, 3);
    EXPECT_EQ(root->m_Children[0], first);
    EXPECT_TRUE(BehaviourGraph::IsGraph(graph));
    EXPECT_FALSE(BehaviourGraph::IsGraph(root));
    EXPECT_EQ(script::New<SequenceNode>()->get_children().Length(), 0); // created empty
}
} // namespace
