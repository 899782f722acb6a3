#pragma once

// Behaviour graphs: trees of node assets (root, selectors, sequences,
// actions, waits) whose conditions and actions are methods of ordinary
// script components named in the assets, and BehaviourGraphPlayer, the
// component that plays one graph on its game object.
//
// The player walks the tree: it runs the current action's method while the
// action is current, checks each node's guards on entry (and every period
// while inside it), runs the periodic services of the composites it is in,
// and restarts at the root when the tree completes: at once, then on the
// next frame, alternately. Actions report with Trigger(component, 1 or 0).
// Methods are bound by name once at set-up; the player's timers run on its
// own FrameScheduler, stepped from its Update with the engine's time.
//
// Classes of the game's image: "BehaviourGraph", "BehaviourNode",
// "RootNode", "CompositeNode", "SelectorNode", "SequenceNode", "ActionNode",
// "WaitNode", "NodeGuard", "NodeService", "IBehaviourComponent",
// "BehaviourGraphPlayer". The assets are shared and never changed by a player.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/ScriptableObject.h"
#include "game/shared/FrameScheduler.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
class BehaviourGraphPlayer;

// A condition on a node: method () -> bool of the target's component class.
class NodeGuard : public script::Object
{
public:
    ZazavEngine::Object* m_Target = nullptr;
    script::String* m_MethodName = nullptr;
    bool m_Negate = false;
    float m_Period = 0.0f; // seconds; 0: checked on entry only
};

// A periodic method () of a composite's target class.
class NodeService : public script::Object
{
public:
    ZazavEngine::Object* m_Target = nullptr;
    script::String* m_MethodName = nullptr;
    float m_Period = 0.0f;
};

class BehaviourNode : public ZazavEngine::ScriptableObject
{
public:
    script::String* m_Title = nullptr;
    BehaviourNode* m_Parent = nullptr;
    script::ArrayOf<BehaviourNode*> m_Children;
    script::ArrayOf<NodeGuard*> m_Guards;
    // Set by each kind's constructor for the authoring side; the player does not read them.
    bool m_AcceptsParent = true;
    bool m_AcceptsChildren = true;

    script::String* get_title() const { return m_Title; }
    // Also renames the asset.
    void set_title(script::String* value);
    // Created empty when absent.
    script::ArrayOf<BehaviourNode*> get_children();
    script::ArrayOf<NodeGuard*> get_guards();

    // Moves a child from one index to another, shifting those between;
    // indices outside the array leave it unchanged.
    void MoveChild(int32_t from, int32_t to);
};

class RootNode : public BehaviourNode
{
public:
    void Construct();
};

class CompositeNode : public BehaviourNode
{
public:
    script::ArrayOf<NodeService*> m_Services;
    script::ArrayOf<NodeService*> get_services();
    void Construct();
};
class SelectorNode : public CompositeNode
{
};
class SequenceNode : public CompositeNode
{
};

class ActionNode : public BehaviourNode
{
public:
    // Its run-time class names the component class that carries the method.
    ZazavEngine::Object* m_Target = nullptr;
    script::String* m_MethodName = nullptr; // () -> IDisposable, or the coroutine's name
    bool m_IsCoroutine = false;
    void Construct();
};

class WaitNode : public ActionNode
{
public:
    float m_Duration = 0.0f; // seconds
};

class BehaviourGraph : public ZazavEngine::ScriptableObject
{
public:
    script::ArrayOf<BehaviourNode*> m_Nodes;
    BehaviourNode* m_Entry = nullptr;

    script::ArrayOf<BehaviourNode*> get_nodes();

    // Authoring helpers: every node, with the nodes of nested graphs among
    // them; whether an object is exactly a graph; the top graph above an object.
    static void CollectNodes(BehaviourGraph* graph, std::vector<BehaviourNode*>& out);
    static bool IsGraph(script::Object* object);
};

// A component the player added for a node: set up once right after.
class IBehaviourComponent
{
public:
    virtual void SetupBehaviour(BehaviourGraphPlayer* player) = 0;

protected:
    ~IBehaviourComponent() = default;
};

class BehaviourGraphPlayer : public ZazavEngine::MonoBehaviour
{
public:
    BehaviourGraph* m_Graph = nullptr; // assigned in the scene

    // Advance(port) on the player of the component's game object; nothing
    // when the component, its game object or the player is missing.
    static void Trigger(ZazavEngine::Component* component, int32_t port);
    static void Restart(ZazavEngine::Component* component);
    static BehaviourGraphPlayer* FindOn(ZazavEngine::Component* component);

    // The engine's callbacks: Build (set-up), entering the entry node, the
    // timers, and their end.
    void Awake();
    void Start();
    void Update();
    void OnDestroy();

    void Advance(int32_t port);
    void Restart();
    // Clearing the current node stops the walk.
    void Stop() { m_Current = nullptr; }

    BehaviourNode* GetCurrent() const { return m_Current; }
    BehaviourNode* GetStart() const { return m_Start; }
    FrameScheduler& Scheduler() { return m_Scheduler; }

private:
    struct Bound
    {
        script::Object* component = nullptr;
        script::Method* method = nullptr;
    };
    struct GuardRecord
    {
        BehaviourNode* node;
        NodeGuard* guard;
        Bound predicate;
        float period;
        bool negate;
        bool armed;
        Subscription monitor;
    };
    struct ServiceRecord
    {
        BehaviourNode* node;
        Bound method;
        float period;
        Subscription interval;
    };
    struct Runner
    {
        BehaviourNode* node = nullptr;
        bool wait = false;
        bool coroutine = false;
        script::String* methodName = nullptr;
        Bound method;                                    // an action's bound method
        ZazavEngine::MonoBehaviour* behaviour = nullptr; // a coroutine action's component
        script::GCHandle lastDisposable = script::kNoGCHandle;
        Subscription lastWait;
    };

    void Build();
    script::Object* ResolveComponent(ZazavEngine::Object* target);
    static Bound Bind(script::Object* component, script::String* methodName);
    static bool Holds(const GuardRecord& record);
    void Enter(BehaviourNode* node);
    void Exit();
    void StartRunner(Runner& runner);
    void StopRunner(Runner& runner);
    void GuardTick(size_t index);
    float Now() const;

    std::vector<GuardRecord> m_GuardRecords;
    std::vector<ServiceRecord> m_ServiceRecords;
    std::unordered_map<BehaviourNode*, Runner> m_Runners;
    std::unordered_map<BehaviourNode*, int32_t> m_ChildCounters;
    BehaviourNode* m_Start = nullptr;
    BehaviourNode* m_Current = nullptr;
    bool m_RestartToggle = false;
    Subscription m_PendingRestart;
    FrameScheduler m_Scheduler;
    bool m_Built = false;
};

void RegisterBehaviourGraphClasses(script::ImageBuilder& image);
} // namespace zz::game
