/*
 * Runs a behaviour tree authored as a graph asset. Build turns the nodes' targets and method names
 * into bound guards, services and runners; Enter walks down from a node to the action to run, and
 * Advance takes that action's result back up to pick what comes next. One cursor, m_Current, marks
 * the active node, and a counter per parent node remembers which child is due. Guard monitors,
 * service intervals, waits and the delayed restart all live on one scheduler, so they move only
 * when Update ticks it. Build has to run before the first Enter.
 */
#include "game/shared/BehaviourGraph.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/TypedObjects.h"
#include "platform/scriptruntime/ScriptReflection.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
// Stores the new empty array in the caller's field, so the getters never hand out null and later
// calls return the same array.
template <class T> script::ArrayOf<T*> EnsureArray(script::ArrayOf<T*>& array)
{
    if (!array)
        array = script::ArrayOf<T*>::New(0);
    return array;
}

// Accepts derived classes too: a WaitNode is also an ActionNode, and selectors and sequences are
// both CompositeNodes. Null is an instance of nothing.
template <class T> bool Is(script::Object* object)
{
    return object != nullptr && script::ObjectIsInstance(object, script::ClassOf<T>());
}

void DisposeManaged(script::GCHandle& handle)
{
    // The handle is freed and cleared before Dispose is called, so if that call leads back here
    // for the same runner, it finds no object to dispose twice. The local pointer carries the
    // object through the call.
    script::Object* disposable = script::GCHandleGetTarget(handle);
    script::GCHandleFree(handle);
    handle = script::kNoGCHandle;
    if (disposable == nullptr)
        return;
    script::Method* dispose = script::ClassGetMethodFromName(
        script::ClassFromName(script::GetCorlib(), "System", "IDisposable"), "Dispose", 0);
    // The interface's Dispose is resolved to the object's own implementation; the interface method
    // itself is used only if that lookup gives none.
    script::Method* method = script::ObjectGetVirtualMethod(disposable, dispose);
    script::detail::InvokeRaising(method != nullptr ? method : dispose, disposable, nullptr);
}
} // namespace

void BehaviourNode::set_title(script::String* value)
{
    m_Title = value;
    set_name(value);
}
script::ArrayOf<BehaviourNode*> BehaviourNode::get_children()
{
    return EnsureArray(m_Children);
}
script::ArrayOf<NodeGuard*> BehaviourNode::get_guards()
{
    return EnsureArray(m_Guards);
}
// Moves one child and shifts those between the two places by one. With A, B, C, D, moving 0 to 2
// first copies B and C down, then writes A at index 2, giving B, C, A, D. An index outside the
// array, or equal indices, changes nothing.
void BehaviourNode::MoveChild(int32_t from, int32_t to)
{
    script::ArrayOf<BehaviourNode*> children = get_children();
    int32_t n = children.Length();
    if (from < 0 || to < 0 || from >= n || to >= n || from == to)
        return;
    BehaviourNode* moved = children[from];
    if (from < to)
        std::copy(&children[from + 1], &children[to] + 1, &children[from]);
    else
        std::copy_backward(&children[to], &children[from], &children[from] + 1);
    children[to] = moved;
}
void RootNode::Construct()
{
    m_AcceptsParent = false;
    m_AcceptsChildren = true;
}
script::ArrayOf<NodeService*> CompositeNode::get_services()
{
    return EnsureArray(m_Services);
}
void CompositeNode::Construct()
{
    m_AcceptsParent = true;
    m_AcceptsChildren = true;
}
void ActionNode::Construct()
{
    m_AcceptsParent = true;
    m_AcceptsChildren = false;
}

script::ArrayOf<BehaviourNode*> BehaviourGraph::get_nodes()
{
    return EnsureArray(m_Nodes);
}

// Compares the exact class, so an instance of a class derived from BehaviourGraph is not accepted.
bool BehaviourGraph::IsGraph(script::Object* object)
{
    return object != nullptr && script::ObjectGetClass(object) == script::ClassOf<BehaviourGraph>();
}

// Appends to out without clearing it, and passes null entries of the node array on to the caller.
void BehaviourGraph::CollectNodes(BehaviourGraph* graph, std::vector<BehaviourNode*>& out)
{
    if (graph == nullptr)
        return;
    script::ArrayOf<BehaviourNode*> nodes = graph->get_nodes();
    for (int32_t i = 0; i < nodes.Length(); ++i)
        out.push_back(nodes[i]);
}

// ---------------------------------------------------------------------------
// The player

BehaviourGraphPlayer* BehaviourGraphPlayer::FindOn(ZazavEngine::Component* component)
{
    if (!ZazavEngine::Object::op_Implicit(component))
        return nullptr;
    ZazavEngine::GameObject* go = component->get_gameObject();
    if (!ZazavEngine::Object::op_Implicit(go))
        return nullptr;
    script::ArrayOf<ZazavEngine::Component*> found =
        go->GetComponents(script::ClassGetSystemType(script::ClassOf<BehaviourGraphPlayer>()));
    for (int32_t i = 0; i < found.Length(); ++i)
        if (ZazavEngine::Object::op_Implicit(found[i]))
            return static_cast<BehaviourGraphPlayer*>(found[i]);
    return nullptr;
}

// How actions report back: port 1 means success and port 0 failure. The player is looked up on the
// component's own game object, and without one the call does nothing.
void BehaviourGraphPlayer::Trigger(ZazavEngine::Component* component, int32_t port)
{
    if (BehaviourGraphPlayer* player = FindOn(component))
        player->Advance(port);
}

void BehaviourGraphPlayer::Restart(ZazavEngine::Component* component)
{
    if (BehaviourGraphPlayer* player = FindOn(component))
        player->Restart();
}

void BehaviourGraphPlayer::Awake()
{
    if (m_Graph != nullptr && !m_Built)
        Build();
}

// Starts at the graph's entry node, which need not be m_Start, the first root that Build finds. A
// null entry leaves the player idle.
void BehaviourGraphPlayer::Start()
{
    if (m_Graph != nullptr)
        Enter(m_Graph->m_Entry);
}

void BehaviourGraphPlayer::Update()
{
    m_Scheduler.Tick(Now(), ZazavEngine::Time::get_frameCount());
}

void BehaviourGraphPlayer::OnDestroy()
{
    // Ends the scheduled callbacks first, since they capture this player and indices into its
    // records.
    m_Scheduler.DisposeAll();
    for (auto& [node, runner] : m_Runners)
    {
        script::GCHandleFree(runner.lastDisposable);
        runner.lastDisposable = script::kNoGCHandle;
    }
    // Makes a late Advance or Trigger return at once.
    m_Current = nullptr;
}

float BehaviourGraphPlayer::Now() const
{
    return ZazavEngine::Time::get_time();
}

// The target serves as a template: only its class counts. A component of exactly that class on the
// player's own game object is used as it is; otherwise one is added and given to SetupBehaviour.
// Nodes whose targets share a class therefore share one component. A null target, or an added
// component that is not an IBehaviourComponent, raises.
script::Object* BehaviourGraphPlayer::ResolveComponent(ZazavEngine::Object* target)
{
    if (target == nullptr)
        script::RaiseNullReference(nullptr);
    script::Class* klass = script::ObjectGetClass(target);
    ZazavEngine::GameObject* go = get_gameObject();
    script::ArrayOf<ZazavEngine::Component*> components =
        go->GetComponents(script::ClassGetSystemType(script::ClassOf<ZazavEngine::Component>()));
    for (int32_t i = 0; i < components.Length(); ++i)
        if (components[i] != nullptr && script::ObjectGetClass(components[i]) == klass)
            return components[i];
    ZazavEngine::Component* added = go->AddComponent(script::ClassGetSystemType(klass));
    auto* setup = dynamic_cast<IBehaviourComponent*>(static_cast<script::Object*>(added));
    if (setup == nullptr)
        script::RaiseInvalidCast(klass,
                                 script::ClassFromName(script::ClassGetImage(script::ClassOf<BehaviourGraphPlayer>()),
                                                       "", "IBehaviourComponent"));
    setup->SetupBehaviour(this);
    return added;
}

// Looks for a method without parameters, public or not, starting at the component's class and
// going up through its parents, so the most derived match wins. A name that is null or found
// nowhere raises, which brings authoring errors out while building instead of in the middle of a
// walk.
BehaviourGraphPlayer::Bound BehaviourGraphPlayer::Bind(script::Object* component, script::String* methodName)
{
    if (methodName == nullptr)
        script::RaiseArgumentNull("name");
    char* name = script::StringToCString(methodName);
    script::Method* method = nullptr;
    constexpr uint32_t kFlags = script::kBindingInstance | script::kBindingPublic | script::kBindingNonPublic;
    for (script::Class* k = script::ObjectGetClass(component); k != nullptr && method == nullptr;
         k = script::ClassGetParent(k))
        method = script::ClassGetMethodExact(k, name, nullptr, 0, kFlags);
    if (method == nullptr)
    {
        // The message takes its copy of the name before the buffer is freed, and both come before
        // the raise, which does not return.
        std::string message = std::string("Method not found: ") + name;
        std::free(name);
        script::RaiseArgument(message.c_str(), nullptr);
    }
    std::free(name);
    return {component, method};
}

void BehaviourGraphPlayer::Build()
{
    m_Built = true;
    script::ArrayOf<BehaviourNode*> nodes = m_Graph->get_nodes();
    for (int32_t i = 0; i < nodes.Length(); ++i)
    {
        BehaviourNode* node = nodes[i];
        if (node == nullptr)
            continue;
        // The first root in array order becomes the start; further roots are left alone.
        if (m_Start == nullptr && Is<RootNode>(node))
            m_Start = node;
        bool action = Is<ActionNode>(node);
        // Enter relies on this: each node that is not an action has a counter, starting at child
        // 0.
        if (!action)
            m_ChildCounters.emplace(node, 0);
        script::ArrayOf<NodeGuard*> guards = node->get_guards();
        for (int32_t g = 0; g < guards.Length(); ++g)
        {
            NodeGuard* guard = guards[g];
            if (guard == nullptr)
                script::RaiseNullReference(nullptr);
            Bound predicate = Bind(ResolveComponent(guard->m_Target), guard->m_MethodName);
            m_GuardRecords.push_back({node, guard, predicate, guard->m_Period, guard->m_Negate, false, {}});
        }
        if (Is<CompositeNode>(node))
        {
            script::ArrayOf<NodeService*> services = static_cast<CompositeNode*>(node)->get_services();
            for (int32_t s = 0; s < services.Length(); ++s)
            {
                NodeService* service = services[s];
                if (service == nullptr)
                    script::RaiseNullReference(nullptr);
                Bound method = Bind(ResolveComponent(service->m_Target), service->m_MethodName);
                m_ServiceRecords.push_back({node, method, service->m_Period, {}});
            }
        }
        else if (action)
        {
            auto* actionNode = static_cast<ActionNode*>(node);
            Runner runner;
            runner.node = node;
            runner.methodName = actionNode->m_MethodName;
            // Tested before the target, because a wait needs none.
            if (Is<WaitNode>(node))
            {
                runner.wait = true;
            }
            else if (actionNode->m_Target != nullptr)
            {
                script::Object* component = ResolveComponent(actionNode->m_Target);
                if (actionNode->m_IsCoroutine)
                {
                    // A coroutine is started and stopped by name on its behaviour, so no method is
                    // bound for it.
                    runner.coroutine = true;
                    runner.behaviour = engine_api::CastTo<ZazavEngine::MonoBehaviour>(component);
                }
                else
                {
                    runner.method = Bind(component, actionNode->m_MethodName);
                }
            }
            else
            {
                continue; // no target: no runner
            }
            m_Runners.emplace(node, runner);
        }
    }
}

// Invokes the guard and unboxes its bool; a null result counts as false. With negate set the
// answer flips: a predicate that returns true gives true != true, so the guard does not hold.
bool BehaviourGraphPlayer::Holds(const GuardRecord& record)
{
    script::Object* result =
        script::detail::InvokeRaising(record.predicate.method, record.predicate.component, nullptr);
    bool value = result != nullptr && *static_cast<const unsigned char*>(script::Unbox(result)) != 0;
    return value != record.negate;
}

// Walks down from a node until it reaches an action or has nowhere to go. At each level the guards
// come first, then the services, then the child chosen by the counter. The loop stands in for
// recursion, and m_Current is set before anything is invoked, so a guard that fails makes Advance
// leave the right node.
void BehaviourGraphPlayer::Enter(BehaviourNode* node)
{
    for (;;)
    {
        if (node == nullptr)
            return;
        m_Current = node;
        for (size_t i = 0; i < m_GuardRecords.size(); ++i)
        {
            if (m_GuardRecords[i].node != node)
                continue;
            if (!Holds(m_GuardRecords[i]))
            {
                // The node fails as if it had run and returned 0. Guards already armed in this
                // loop are disarmed by the Exit inside Advance.
                Advance(0);
                return;
            }
            GuardRecord& record = m_GuardRecords[i];
            // A guard without a period is tested only on entry; with one, it is also watched while
            // the node is active.
            if (record.period > 0.0f)
            {
                // Exit only clears armed, so a monitor from an earlier visit may still be ticking;
                // it is ended here before its replacement starts.
                record.monitor.Dispose();
                record.armed = true;
                record.monitor = m_Scheduler.Interval(Now(), record.period, [this, i] { GuardTick(i); });
            }
        }
        if (Is<ActionNode>(node))
        {
            // The walk stops at the action. One without a runner just stays current until
            // something calls Advance.
            auto it = m_Runners.find(node);
            if (it != m_Runners.end())
                StartRunner(it->second);
            return;
        }
        script::ArrayOf<BehaviourNode*> children = node->get_children();
        if (Is<CompositeNode>(node))
        {
            for (ServiceRecord& service : m_ServiceRecords)
            {
                if (service.node != node)
                    continue;
                // Copied so that the scheduled callback holds the binding itself and not a
                // reference to the loop's record. The service runs once right away and then at its
                // period.
                Bound method = service.method;
                script::detail::InvokeRaising(method.method, method.component, nullptr);
                service.interval.Dispose();
                service.interval = m_Scheduler.Interval(
                    Now(), service.period,
                    [method] { script::detail::InvokeRaising(method.method, method.component, nullptr); });
            }
            if (children.Length() == 0)
            {
                // Kept as authored: an empty selector succeeds, an empty sequence fails.
                Advance(Is<SelectorNode>(node) ? 1 : 0);
                return;
            }
        }
        // The root's counter is never raised, so it leads to its first child each time; a root
        // without children ends the walk here. A node that Build did not see has no counter and
        // sends the walk to m_Start.
        auto counter = m_ChildCounters.find(node);
        if (counter != m_ChildCounters.end())
        {
            if (counter->second >= children.Length())
                return;
            node = children[counter->second];
        }
        else
        {
            node = m_Start;
        }
    }
}

// Leaves the current node and moves the cursor to its parent, undoing what Enter set up: guards
// are disarmed, a composite's counter returns to 0 and its services stop, an action's runner is
// stopped. It reads the node without a null test, so callers check m_Current first.
void BehaviourGraphPlayer::Exit()
{
    BehaviourNode* node = m_Current;
    for (GuardRecord& record : m_GuardRecords)
        if (record.node == node)
            record.armed = false;
    if (Is<CompositeNode>(node))
    {
        m_ChildCounters[node] = 0;
        for (ServiceRecord& service : m_ServiceRecords)
            if (service.node == node)
                service.interval.Dispose();
    }
    else if (Is<ActionNode>(node))
    {
        auto it = m_Runners.find(node);
        if (it != m_Runners.end())
            StopRunner(it->second);
    }
    // A node without a parent falls back to the start, which is how the climb ends at the root.
    m_Current = node->m_Parent != nullptr ? node->m_Parent : m_Start;
}

void BehaviourGraphPlayer::StartRunner(Runner& runner)
{
    if (runner.coroutine)
    {
        // Stopping first keeps a coroutine left from an earlier visit from running beside the new
        // one.
        runner.behaviour->StopCoroutine(runner.methodName);
        runner.behaviour->StartCoroutine(runner.methodName);
        return;
    }
    if (runner.wait)
    {
        runner.lastWait.Dispose();
        float duration = static_cast<WaitNode*>(runner.node)->m_Duration;
        // A wait always succeeds. Its Advance reaches StopRunner, which disposes this timer from
        // within its own callback.
        runner.lastWait = m_Scheduler.Timer(Now(), duration, [this] { Advance(1); });
        return;
    }
    DisposeManaged(runner.lastDisposable);
    script::Object* disposable = script::detail::InvokeRaising(runner.method.method, runner.method.component, nullptr);
    // The handle keeps the returned disposable alive until the action is left; a method that
    // returns null leaves nothing to dispose.
    runner.lastDisposable = disposable != nullptr ? script::GCHandleNew(disposable, false) : script::kNoGCHandle;
}

// For a bound method, this Dispose is what ends the checks it started, so they cannot report
// against a node entered later.
void BehaviourGraphPlayer::StopRunner(Runner& runner)
{
    if (runner.coroutine)
        runner.behaviour->StopCoroutine(runner.methodName);
    else if (runner.wait)
        runner.lastWait.Dispose();
    else
        DisposeManaged(runner.lastDisposable);
}

// Takes a result up the tree. Each round leaves the current node and asks its parent: a selector
// tries its next child on failure, a sequence on success, and otherwise the same port goes one
// level higher. In a sequence of three, success of child 0 raises the counter to 1 and enters
// child 1; success of child 2 raises it to 3, so the sequence itself succeeds and the next Exit
// sets the counter back to 0.
void BehaviourGraphPlayer::Advance(int32_t port)
{
    for (;;)
    {
        if (m_Current == nullptr)
            return;
        Exit();
        BehaviourNode* parent = m_Current;
        int32_t children = parent->get_children().Length();
        if (Is<SelectorNode>(parent))
        {
            if (port == 1)
                continue;
            if (++m_ChildCounters[parent] < children)
            {
                Enter(parent);
                return;
            }
            continue;
        }
        if (Is<SequenceNode>(parent))
        {
            if (port == 0)
                continue;
            if (++m_ChildCounters[parent] < children)
            {
                // Entering the parent again, not the child directly, also tests its guards anew
                // and calls its services again between children.
                Enter(parent);
                return;
            }
            continue;
        }
        if (Is<RootNode>(parent))
        {
            // Back at the root, the tree starts over. With the toggle clear it does so at once,
            // and with it set only on the next frame, so a tree whose nodes all finish immediately
            // cannot loop forever within one frame.
            if (!m_RestartToggle)
            {
                m_RestartToggle = true;
                Enter(parent);
            }
            else
            {
                m_RestartToggle = false;
                m_PendingRestart = m_Scheduler.NextFrame(ZazavEngine::Time::get_frameCount(), [this]
                                                         { Enter(m_Graph != nullptr ? m_Graph->m_Entry : m_Start); });
            }
            return;
        }
        return;
    }
}

// Leaves each node up to the root without reporting a result, so no sibling is tried on the way,
// then enters the start again.
void BehaviourGraphPlayer::Restart()
{
    while (m_Current != nullptr && !Is<RootNode>(m_Current))
        Exit();
    // A restart already waiting for the next frame would otherwise enter the tree a second time.
    // Setting the toggle makes the next finish wait for a new frame.
    m_PendingRestart.Dispose();
    m_RestartToggle = true;
    Enter(m_Start);
}

// Runs at the guard's period. While the guard holds, or once Exit has disarmed it, nothing
// happens. When it fails, the running branch is left node by node up to the guarded one, which
// then fails through Advance(0), so its parent can choose another child.
void BehaviourGraphPlayer::GuardTick(size_t index)
{
    GuardRecord& record = m_GuardRecords[index];
    if (!record.armed || Holds(record))
        return;
    // Disarmed before the climb, so that this guard cannot fire again until Enter arms it.
    record.armed = false;
    record.monitor.Dispose();
    BehaviourNode* guarded = record.node;
    while (m_Current != nullptr && m_Current != guarded)
    {
        if (Is<RootNode>(m_Current))
            return; // the guarded node is no longer above the walk
        Exit();
    }
    Advance(0);
}

// ---------------------------------------------------------------------------

void RegisterBehaviourGraphClasses(script::ImageBuilder& image)
{
    using script::ArrayOf;
    // Marks the entries below that take no instance; the others are registered as instance
    // methods.
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    image.Class<NodeGuard>("", "NodeGuard")
        .Serializable()
        .Field("target", &NodeGuard::m_Target)
        .Field("methodName", &NodeGuard::m_MethodName)
        .Field("negate", &NodeGuard::m_Negate)
        .Field("period", &NodeGuard::m_Period);
    image.Class<NodeService>("", "NodeService")
        .Serializable()
        .Field("target", &NodeService::m_Target)
        .Field("methodName", &NodeService::m_MethodName)
        .Field("period", &NodeService::m_Period);
    image.Class<BehaviourNode>("", "BehaviourNode")
        .Parent<ZazavEngine::ScriptableObject>()
        .Field("title", &BehaviourNode::m_Title, script::kFieldPrivate)
        .Field("parent", &BehaviourNode::m_Parent)
        .Field("children", &BehaviourNode::m_Children)
        .Field("guards", &BehaviourNode::m_Guards)
        .Field("acceptsParent", &BehaviourNode::m_AcceptsParent, script::kFieldPrivate)
        .Field("acceptsChildren", &BehaviourNode::m_AcceptsChildren, script::kFieldPrivate)
        .Property("title", &BehaviourNode::get_title, &BehaviourNode::set_title)
        .Method("MoveChild", &BehaviourNode::MoveChild);
    image.Class<RootNode>("", "RootNode").Parent<BehaviourNode>().Constructor(&RootNode::Construct);
    image.Class<CompositeNode>("", "CompositeNode")
        .Parent<BehaviourNode>()
        .Field("services", &CompositeNode::m_Services)
        .Constructor(&CompositeNode::Construct);
    image.Class<SelectorNode>("", "SelectorNode").Parent<CompositeNode>();
    image.Class<SequenceNode>("", "SequenceNode").Parent<CompositeNode>();
    image.Class<ActionNode>("", "ActionNode")
        .Parent<BehaviourNode>()
        .Field("target", &ActionNode::m_Target)
        .Field("methodName", &ActionNode::m_MethodName)
        .Field("isCoroutine", &ActionNode::m_IsCoroutine)
        .Constructor(&ActionNode::Construct);
    image.Class<WaitNode>("", "WaitNode").Parent<ActionNode>().Field("duration", &WaitNode::m_Duration);
    image.Class<BehaviourGraph>("", "BehaviourGraph")
        .Parent<ZazavEngine::ScriptableObject>()
        .Field("nodes", &BehaviourGraph::m_Nodes)
        .Field("entry", &BehaviourGraph::m_Entry)
        .Method("IsGraph", &BehaviourGraph::IsGraph, kStatic);
    using P = BehaviourGraphPlayer;
    // Restart exists both as a member and as a static function, so each registration needs a cast
    // to pick its overload.
    image.Class<P>("", "BehaviourGraphPlayer")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("graph", &P::m_Graph)
        .Method(ZZ_MEMBER(P, Awake))
        .Method(ZZ_MEMBER(P, Start))
        .Method(ZZ_MEMBER(P, Update))
        .Method(ZZ_MEMBER(P, OnDestroy))
        .Method("Advance", &P::Advance)
        .Method("Restart", static_cast<void (P::*)()>(&P::Restart))
        .Method("Trigger", &P::Trigger, kStatic)
        .Method("Restart", static_cast<void (*)(ZazavEngine::Component*)>(&P::Restart), kStatic);
    // ResolveComponent looks this interface up by the same name for its cast error, so the two
    // must stay in step.
    image.Interface<IBehaviourComponent>("", "IBehaviourComponent")
        .AbstractMethod<void(BehaviourGraphPlayer*)>("SetupBehaviour");
}
} // namespace zz::game
