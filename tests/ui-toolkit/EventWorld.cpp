#include "tests/ui-toolkit/EventWorld.h"

#include "engine-api/Behaviour.h"
#include "engine-api/Physics.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/RealTime.h"

namespace ui_test
{
namespace
{
// Recorded, then delivered as the engine does: to every live component
// of the object with a method of that name (none required).
void FakeSendMessage(ZazavEngine::GameObject* go, script::String* name, script::Object* value,
                     ZazavEngine::SendMessageOptions)
{
    const std::string text = game_test::Utf8(name);
    // Recorded before the deliver check, so a test that turns delivery off can still see what was
    // sent.
    EventFakes::sent.push_back({go, text, value});
    if (!EventFakes::deliver)
        return;
    // A copy, because a handler may add components to the object and so change the stored vector
    // during the loop.
    const std::vector<script::Object*> components = game_test::FakeUnitScene::components[go];
    for (script::Object* c : components)
    {
        if (static_cast<ZazavEngine::Object*>(c)->m_NativePtr == nullptr)
            continue;
        // Starts at the component's own class and climbs to its parents, so an override is found
        // before the method it replaces.
        for (script::Class* k = script::ObjectGetClass(c); k != nullptr; k = script::ClassGetParent(k))
        {
            script::Method* m = script::ClassGetMethodFromName(k, text.c_str(), value != nullptr ? 1 : 0);
            // A message with a value prefers the one-parameter method but accepts one without
            // parameters, and the value is then dropped. A message without a value looks only for
            // the latter.
            if (m == nullptr && value != nullptr)
                m = script::ClassGetMethodFromName(k, text.c_str(), 0);
            if (m == nullptr)
                continue;
            void* args[1] = {nullptr};
            if (script::MethodGetArgumentCount(m) == 1 && value != nullptr)
            {
                script::Class* argClass = script::ClassFromType(script::MethodGetArgumentType(m, 0));
                // Invoking needs a pointer to the raw data for a value type such as bool, but the
                // object itself for a reference type.
                args[0] = script::ClassIsValueType(argClass) ? script::Unbox(value) : static_cast<void*>(value);
            }
            script::Object* exception = nullptr;
            script::MethodInvokeOnObject(m, c, args, &exception);
            // An exception in a handler fails the test, yet the remaining components still get the
            // message.
            EXPECT_EQ(exception, nullptr) << text;
            // One call per component: without this the parent classes would be searched too and
            // could run the method again.
            break;
        }
    }
}
// A behaviour with no entry counts as enabled, so tests record only what they switch off. Using
// find keeps a read from adding an entry.
int32_t FakeGetEnabled(ZazavEngine::Behaviour* b)
{
    auto it = EventFakes::enabled.find(b);
    return it == EventFakes::enabled.end() || it->second ? 1 : 0;
}
void FakeSetEnabled(ZazavEngine::Behaviour* b, int32_t value)
{
    EventFakes::enabled[b] = value != 0;
}
// One fake for every suite: the engine binds an internal call once per process.
int32_t FakeColliderEnabled(ZazavEngine::Collider* c)
{
    auto it = EventFakes::colliders.find(c);
    return it == EventFakes::colliders.end() || it->second ? 1 : 0;
}
void FakeSetColliderEnabled(ZazavEngine::Collider* c, int32_t value)
{
    EventFakes::colliders[c] = value != 0;
}
// A transform with no recorded parent is a root and gives null, which ends any walk up the
// hierarchy.
ZazavEngine::Transform* FakeParent(ZazavEngine::Transform* t)
{
    auto it = game_test::FakeUnitScene::parents.find(t);
    return it != game_test::FakeUnitScene::parents.end() ? it->second : nullptr;
}
ZazavEngine::Component* FakeGetComponent(ZazavEngine::GameObject* go, script::Object* type)
{
    return static_cast<ZazavEngine::Component*>(game_test::FakeUnitScene::FindIn(go, type));
}
ZazavEngine::Component* FakeInChildren(ZazavEngine::GameObject* go, script::Object* type, int32_t includeInactive)
{
    std::vector<script::Object*> found;
    game_test::FakeUnitScene::Collect(go, type, true, found);
    // Returns the first match in the order Collect found them. Unless inactive ones are wanted, a
    // component is passed over when its owner's active flag is off.
    for (script::Object* c : found)
    {
        auto* owner = game_test::FakeUnitScene::objectOf[c];
        if (includeInactive != 0 || game_test::FakeUnitScene::active[owner])
            return static_cast<ZazavEngine::Component*>(c);
    }
    return nullptr;
}
// The order is that of the scene's map. Count and index lookup both go through here, so they agree
// on which child has which index.
std::vector<ZazavEngine::Transform*> ChildrenOf(ZazavEngine::Transform* t)
{
    std::vector<ZazavEngine::Transform*> out;
    for (auto& [key, child] : game_test::FakeUnitScene::children)
        if (key.first == t)
            out.push_back(child);
    return out;
}
int32_t FakeChildCount(ZazavEngine::Transform* t)
{
    return int32_t(ChildrenOf(t).size());
}
ZazavEngine::Transform* FakeGetChild(ZazavEngine::Transform* t, int32_t i)
{
    const auto all = ChildrenOf(t);
    // An index outside the range gives null: with two children, 0 and 1 are valid and 2 is not.
    return i >= 0 && size_t(i) < all.size() ? all[size_t(i)] : nullptr;
}
float FakeTime()
{
    return EventFakes::scaledTime;
}
float FakeDelta()
{
    return EventFakes::scaledDelta;
}

// Delegates and messages find methods by these names, so a new probe method can't be reached until
// it is listed here. WithResult is listed so that a lookup finds it and must turn it down for its
// signature.
void RegisterProbes(script::ImageBuilder& image)
{
    using P = DelegateProbe;
    image.Class<DelegateProbe>("", "DelegateProbe")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Ping", &P::Ping)
        .Method("Pong", &P::Pong)
        .Method("AppendPong", &P::AppendPong)
        .Method("Fail", &P::Fail)
        .Method("WithResult", &P::WithResult);
    image.Class<ProbeTween>("", "ProbeTween").Parent<zz::ui::UITweener>();
}
} // namespace

std::string EventFakes::Calls()
{
    std::string out;
    // Puts a space before each word but the first: "ping" and "raw" become "ping raw", and an
    // empty record gives an empty string.
    for (const std::string& c : calls)
        out += (out.empty() ? "" : " ") + c;
    return out;
}

// Needs appendList to be set by the fixture. Run a second time on the same list, it records
// "append" again, but Add drops the duplicate Pong.
void DelegateProbe::AppendPong()
{
    EventFakes::calls.push_back("append");
    zz::ui::EventDelegate::Add(EventFakes::appendList, zz::ui::EventDelegate::New(this, script::StringNew("Pong")));
}

void DelegateProbe::Fail()
{
    // Recorded before raising, so the log proves that the callback was entered even though it
    // never finishes.
    EventFakes::calls.push_back("fail");
    script::RaiseCorlib("System", "InvalidOperationException", "probe failed");
}

void EventWorld::SetUpTestSuite()
{
    UseTestImage(&RegisterProbes);
}

void EventWorld::SetUp()
{
    ToolkitWorld::SetUp();
    FakeUnitScene::Install(&keep);
    script::AddInternalCall(
        "ZazavEngine.GameObject::SendMessage(System.String,System.Object,ZazavEngine.SendMessageOptions)",
        &FakeSendMessage);
    script::AddInternalCall("ZazavEngine.Behaviour::get_enabled()", &FakeGetEnabled);
    script::AddInternalCall("ZazavEngine.Behaviour::set_enabled(System.Boolean)", &FakeSetEnabled);
    script::AddInternalCall("ZazavEngine.Transform::get_parentInternal()", &FakeParent);
    script::AddInternalCall("ZazavEngine.GameObject::GetComponent(System.Type)", &FakeGetComponent);
    script::AddInternalCall("ZazavEngine.Transform::get_childCount()", &FakeChildCount);
    script::AddInternalCall("ZazavEngine.GameObject::get_activeSelf()", &FakeUnitScene::GetActive);
    script::AddInternalCall("ZazavEngine.Transform::GetChild(System.Int32)", &FakeGetChild);
    script::AddInternalCall("ZazavEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)",
                            &FakeInChildren);
    script::AddInternalCall("ZazavEngine.Collider::get_enabled()", &FakeColliderEnabled);
    script::AddInternalCall("ZazavEngine.Collider::set_enabled(System.Boolean)", &FakeSetColliderEnabled);
    script::AddInternalCall("ZazavEngine.Time::get_time()", &FakeTime);
    script::AddInternalCall("ZazavEngine.Time::get_deltaTime()", &FakeDelta);
    // These statics outlive a test; left alone, the calls and switched-off components of one test
    // would show up in the next.
    EventFakes::calls.clear();
    EventFakes::sent.clear();
    EventFakes::enabled.clear();
    EventFakes::colliders.clear();
    EventFakes::scaledTime = EventFakes::scaledDelta = 0.0f;
    EventFakes::appendList = nullptr;
    // The toolkit's clock on an object of its own, sampled by Advance.
    auto* clock = FakeUnitScene::Add<zz::ui::RealTime>(FakeUnitScene::NewObject("_KiteRealTime"));
    zz::ui::RealTime::sharedInstance = clock;
    // Takes the current real time as the starting point. The delta is then zeroed, so a test
    // begins with no time elapsed whatever the sample left there.
    clock->Sample(EngineFakes::realTime);
    clock->realDelta = 0.0f;
}

void EventWorld::TearDown()
{
    // Cleared before the base tears down, so the static pointer doesn't outlast the test's list.
    EventFakes::appendList = nullptr;
    ToolkitWorld::TearDown();
}

// Moves real and scaled time by the same step. realTime must grow before Sample reads it, or the
// toolkit's clock would lag one step. Two calls with 0.5 leave scaledTime at 1.0 and scaledDelta
// at 0.5. SetUp must have run, since sharedInstance is used without a check.
void EventWorld::Advance(float dt)
{
    EngineFakes::realTime += dt;
    zz::ui::RealTime::sharedInstance->Sample(EngineFakes::realTime);
    EventFakes::scaledDelta = dt;
    EventFakes::scaledTime += dt;
}

// Follows the same rule as FakeGetEnabled, so a test and the toolkit get the same answer for a
// behaviour never touched: enabled.
bool EventWorld::Enabled(script::Object* behaviour) const
{
    auto it = EventFakes::enabled.find(behaviour);
    return it == EventFakes::enabled.end() || it->second;
}
} // namespace ui_test
